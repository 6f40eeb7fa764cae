// Fuzz target: a data.mdb made of arbitrary bytes, opened as the command line opens it
// (read-only, every book read, a search) and as the desktop program does (read-write on a
// copy: read, add, change and delete a row). Refusals are fine; a crash, a sanitizer
// report, a leak or a hang is a finding.
#include "books/bookquery.h"
#include "books/database.h"
#include "books/statements.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {

using namespace kelvaro;

// Statements that run on, the way a hostile file could make them, stop early here so the
// fuzzer moves on; the same stop at the program's own limit only takes longer.
constexpr qint64 kStepLimit = 20'000'000;

QTemporaryDir* workFolder()
{
    static QTemporaryDir folder;
    return &folder;
}

void writeFile(const QString& path, const std::uint8_t* data, std::size_t size)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
}

void readEveryBook(DatabaseConnection& connection)
{
    for (BookTable table : {BookTable::Senders, BookTable::Recipients, BookTable::Imports}) {
        try {
            BookQuery query(connection, table);
            query.reopen(statements::selectAll(table));
            for (int row = 0; row < query.rowCount(); ++row)
                for (int column = 0; column < query.columns().size(); ++column)
                    query.value(row, column);
            query.reopen(statements::search(table, bookColumns(table).front(), QStringLiteral("张%_")));
        } catch (const DatabaseError&) {
        }
    }
}

void editRecipients(DatabaseConnection& connection)
{
    try {
        BookQuery query(connection, BookTable::Recipients);
        query.reopen(statements::selectAll(BookTable::Recipients));
        query.append({{QStringLiteral("姓名"), QStringLiteral("收件人")}, {QStringLiteral("手机"), QStringLiteral("13800000000")}});
        query.updateCurrent({{QStringLiteral("备注"), QStringLiteral("改过")}});
        query.deleteRows({0, query.rowCount() - 1});
    } catch (const DatabaseError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static int argc = 1;
    static char name[] = "fuzz_database";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = workFolder()->filePath(QStringLiteral("data.mdb"));
    writeFile(path, data, size);
    try {
        DatabaseConnection connection(path, QStringLiteral("fuzz-read"), DatabaseConnection::Access::ReadOnly, kStepLimit);
        readEveryBook(connection);
    } catch (const DatabaseError&) {
    }
    writeFile(path, data, size);
    try {
        DatabaseConnection connection(path, QStringLiteral("fuzz-write"), DatabaseConnection::Access::ReadWrite, kStepLimit);
        readEveryBook(connection);
        editRecipients(connection);
    } catch (const DatabaseError&) {
    }
    return 0;
}
