#pragma once

#include <QString>
#include <QStringList>

#include <random>

namespace kelvaro::sqlite {
class Statement;
}

namespace kelvaro::bench {

// How the generated waybill numbers (运单号) look.
enum class WaybillStyle {
    Lettered, // "YT" and ten digits
    Digits,   // 12 to 15 digits, as most couriers number their waybills
};

// Realistic recipients, one row at a time in the book's column order (姓名 城市 收件单位 邮编
// 地址 手机 电话 内件品名 数量 运单号 备注): Chinese names, cities, companies, addresses,
// 11-digit mobile numbers, waybill numbers. The same seed gives the same rows.
class RecipientGenerator {
public:
    explicit RecipientGenerator(unsigned seed = 20261211, WaybillStyle waybills = WaybillStyle::Lettered);
    QStringList next();

    // The book's column names, in the order next() gives the cells.
    static QStringList columns();

private:
    std::mt19937 random_;
    WaybillStyle waybills_;
    int index_ = 0;
};

// Fills the recipient book (inr, or the import book excel, which has the same columns) of
// an existing data.mdb with `rows` rows of RecipientGenerator(seed).
void fillRecipients(const QString& databasePath, int rows, unsigned seed = 20261211,
                    const QString& table = QStringLiteral("inr"));

// Creates data.mdb at path from the repository's schema.
bool createDatabase(const QString& path);

// Binds a cell of a row: a null one (as the generator leaves some) as NULL, as a text otherwise.
void bindCell(sqlite::Statement& statement, int index, const QString& cell);

} // namespace kelvaro::bench
