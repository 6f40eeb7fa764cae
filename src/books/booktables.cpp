/*
 * Maps the three books to their stored table names and back, and gives the fixed column lists that
 * the pages use.
 */
#include "booktables.h"

namespace kelvaro {

QString tableName(BookTable table)
{
    switch (table) {
    case BookTable::Senders: return QStringLiteral("outr");
    case BookTable::Recipients: return QStringLiteral("inr");
    case BookTable::Imports: return QStringLiteral("excel");
    }
    // Reached only for a value outside the three enumerators, which gets an empty name.
    return {};
}

std::optional<BookTable> tableFromName(const QString& name)
{
    // The comparison is exact and case-sensitive, and any other name gives std::nullopt.
    for (BookTable t : {BookTable::Senders, BookTable::Recipients, BookTable::Imports})
        if (tableName(t) == name)
            return t;
    return std::nullopt;
}

const QStringList& bookColumns(BookTable table)
{
    static const QStringList senders = {
        QStringLiteral("姓名"), QStringLiteral("城市"), QStringLiteral("寄件单位"), QStringLiteral("邮编"),
        QStringLiteral("地址"), QStringLiteral("手机"), QStringLiteral("电话"), QStringLiteral("签名"),
        QStringLiteral("备注"), QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日"),
    };
    static const QStringList recipients = {
        QStringLiteral("姓名"), QStringLiteral("城市"), QStringLiteral("收件单位"), QStringLiteral("邮编"),
        QStringLiteral("地址"), QStringLiteral("手机"), QStringLiteral("电话"), QStringLiteral("内件品名"),
        QStringLiteral("数量"), QStringLiteral("运单号"), QStringLiteral("备注"),
    };
    // The lists are built once, on the first call, and live until the program ends, so the
    // returned reference stays valid. Senders gets twelve columns; every other table, Imports
    // included, gets the eleven recipient columns.
    return table == BookTable::Senders ? senders : recipients;
}

} // namespace kelvaro
