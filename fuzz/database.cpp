// Fuzz target: a data.mdb made of arbitrary bytes, opened as the command line opens it
// (read-only, every book read, a search) and as the desktop program does (read-write on a
// copy: read, add, change and delete a row); and the same bytes chosen for 数据恢复, which
// copies and checks them with the start-up's check and its own. Refusals are fine; a crash,
// a sanitizer report, a leak or a hang is a finding, and so is a file the restore accepts
// that the program then cannot open, or that changes or refuses a row the program adds.
#include "books/bookquery.h"
#include "books/database.h"
#include "books/databaserestore.h"
#include "books/fileerror.h"
#include "books/sqlite/companionfiles.h"
#include "books/sqlite/statement.h"
#include "books/statements.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    QFile::remove(path);
    for (const sqlite::Companion companion : sqlite::kCompanions)
        QFile::remove(sqlite::companionOf(path, companion));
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

void removeFolderContents(const QString& folder)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}

[[noreturn]] void finding(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "restore accepted a file the program cannot use: %s %s\n", what, qPrintable(detail));
    std::abort();
}

// A book's rows, every column as text (NULL apart from an empty text), in rowid order.
QString contents(sqlite::Connection& db, BookTable table)
{
    QString all;
    for (const QStringList& row : sqlite::textRows(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(tableName(table)))) {
        for (const QString& cell : row)
            all += (cell.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + cell + QLatin1Char('\'')) + QLatin1Char('|');
        all += QLatin1Char('\n');
    }
    return all;
}

// What the restore installs, the program must open, and a row it adds must read back as
// written (text stays text, "010000" stays "010000") and leave every other row as it was.
void restoreAndUse(const std::uint8_t* data, std::size_t size)
{
    const QString folder = workFolder()->filePath(QStringLiteral("restore"));
    QDir().mkpath(folder);
    removeFolderContents(folder);
    const QString chosen = workFolder()->filePath(QStringLiteral("chosen.bak"));
    writeFile(chosen, data, size);
    const QString database = folder + QStringLiteral("/data.mdb");
    try {
        RestoreCandidate candidate(chosen, database);
        candidate.install();
    } catch (const FileError&) {
        return;
    }
    std::unique_ptr<DatabaseConnection> connection;
    try {
        connection = std::make_unique<DatabaseConnection>(database, QStringLiteral("fuzz-restored"),
                                                          DatabaseConnection::Access::ReadWrite, kStepLimit);
    } catch (const DatabaseError& e) {
        finding("start-up refuses it:", e.message());
    }
    const QHash<QString, QString> added = {{QStringLiteral("姓名"), QStringLiteral("收件人")},
                                           {QStringLiteral("邮编"), QStringLiteral("010000")},
                                           {QStringLiteral("手机"), QStringLiteral("13800000000000000000")}};
    for (BookTable table : {BookTable::Senders, BookTable::Recipients, BookTable::Imports}) {
        try {
            sqlite::Connection& db = connection->sqlite();
            QString before[3];
            for (BookTable book : {BookTable::Senders, BookTable::Recipients, BookTable::Imports})
                before[static_cast<int>(book)] = contents(db, book);
            // The row as the program means it: the values given, every other column NULL.
            QString expected;
            for (const QStringList& column :
                 sqlite::textRows(db, QStringLiteral("PRAGMA main.table_info(\"%1\")").arg(tableName(table)))) {
                const auto value = added.constFind(column.value(1));
                expected += (value == added.constEnd() ? QStringLiteral("NULL") : QLatin1Char('\'') + *value + QLatin1Char('\'')) +
                    QLatin1Char('|');
            }
            expected += QLatin1Char('\n');
            BookQuery query(*connection, table);
            query.reopen(statements::selectAll(table));
            query.append(added);
            for (BookTable book : {BookTable::Senders, BookTable::Recipients, BookTable::Imports}) {
                const QString now = contents(db, book);
                if (book == table && now != before[static_cast<int>(book)] + expected)
                    finding("the book does not hold the added row as written:", now.right(400));
                if (book != table && now != before[static_cast<int>(book)])
                    finding("adding a row changed another book");
            }
            const QList<QStringList> types = sqlite::textRows(
                db, QStringLiteral("SELECT typeof(姓名), typeof(邮编), typeof(手机) FROM \"%1\" ORDER BY rowid DESC LIMIT 1")
                        .arg(tableName(table)));
            if (types != QList<QStringList>{{"text", "text", "text"}})
                finding("the added row is not stored as text:", types.value(0).join(QLatin1Char(' ')));
        } catch (const DatabaseError& e) {
            finding("adding a row fails:", e.message());
        }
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
    restoreAndUse(data, size);
    return 0;
}
