// Fuzz target: labels of any text, painted as 直接打印 of a thermal window paints them (the
// label layout and painter into the program's own PDF device) and judged by qpdf's library.
// The texts are written into a data.mdb as the program writes a book and read back from it,
// so that what SQLite makes of them (a lone surrogate, malformed UTF-8 another program
// stored) is what gets printed. Any outcome but a whole, sound PDF is a finding.
//
// Input: a byte of options, then rows of texts as fuzztext.h reads them: the sender first,
// then up to four recipients; each row's columns are those the label prints.
#include "fuzztext.h"
#include "pdfcheck.h"

#include "books/bookquery.h"
#include "books/database.h"
#include "books/sqlite/connection.h"
#include "books/sqlite/error.h"
#include "books/sqlite/statement.h"
#include "books/statements.h"
#include "printing/fontmap.h"
#include "printing/pageoutput.h"
#include "printing/printstate.h"
#include "printing/windowpages.h"
#include "templates/thermallabel.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace kelvaro;

constexpr qsizetype kMaxRecipients = 4;

// Options, bit by bit: a batch window; the import book; the texts stored as raw bytes (as
// another program may have written them); the rest a shift of the label.
enum Option : quint8 { Batch = 1, ImportBook = 2, RawBytes = 4 };

const QStringList& columnsOf(BookTable table)
{
    static const QStringList sender = {"姓名", "手机", "地址", "签名"};
    static const QStringList recipient = {"姓名", "城市", "手机", "地址", "内件品名", "数量", "备注", "运单号"};
    return table == BookTable::Senders ? sender : recipient;
}

[[noreturn]] void finding(const QString& what)
{
    std::fprintf(stderr, "label PDF fuzz finding: %s\n", qPrintable(what));
    std::abort();
}

// The books' file, made once from the repository's schema, on tmpfs when there is one.
QString booksFile()
{
    static QTemporaryDir* folder = nullptr;
    if (folder)
        return folder->filePath(QString::fromLatin1(kDatabaseFileName));
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir made(base + QStringLiteral("/kelvaro-fuzz-labels-XXXXXX"));
    folder = &made;
    const QString path = folder->filePath(QString::fromLatin1(kDatabaseFileName));
    {
        QFile schema(QStringLiteral(KELVARO_SCHEMA_FILE));
        if (!folder->isValid() || !schema.open(QIODevice::ReadOnly))
            finding(QStringLiteral("no schema or folder"));
        // An empty file is an empty database to SQLite, which the program never asks to create one.
        if (QFile empty(path); !empty.open(QIODevice::WriteOnly))
            finding(QStringLiteral("cannot create ") + path);
        try {
            sqlite::Connection db(path, sqlite::Connection::Access::ReadWrite);
            QString statement;
            for (const QString& line : QString::fromUtf8(schema.readAll()).split(QLatin1Char('\n'))) {
                if (line.trimmed().startsWith(QLatin1String("--")))
                    continue;
                statement += line + QLatin1Char('\n');
                if (line.trimmed().endsWith(QLatin1Char(';'))) {
                    db.execute(statement);
                    statement.clear();
                }
            }
        } catch (const sqlite::Error& e) {
            finding(e.message());
        }
    }
    return path;
}

void exec(DatabaseConnection& db, const QString& sql)
{
    try {
        db.sqlite().execute(sql);
    } catch (const DatabaseError& e) {
        finding(sql + QStringLiteral(": ") + e.message());
    }
}

// A row stored as the program stores it (its own statement, the texts bound), or as raw
// bytes cast to text, as a file written by another program may hold them.
void store(DatabaseConnection& db, BookTable table, const QList<QByteArray>& cells, bool raw)
{
    const QStringList& columns = columnsOf(table);
    const qsizetype n = std::min(cells.size(), columns.size());
    if (!raw) {
        QHash<QString, QString> values;
        for (qsizetype i = 0; i < n; ++i)
            values[columns[i]] = fuzz::textOf(cells[i]);
        BookQuery book(db, table);
        book.reopen(statements::selectAll(table));
        book.append(values);
        return;
    }
    QStringList names, marks;
    for (qsizetype i = 0; i < n; ++i) {
        names << QLatin1Char('"') + columns[i] + QLatin1Char('"');
        marks << QStringLiteral("CAST(? AS TEXT)");
    }
    try {
        sqlite::Statement insert(db.sqlite(), n ? QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                      .arg(tableName(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                                                : QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(tableName(table)));
        // The bytes as they are; a null cell stays unbound, which is NULL.
        for (qsizetype i = 0; i < n; ++i)
            if (!cells[i].isNull())
                insert.bindBlob(static_cast<int>(i) + 1, cells[i]);
        insert.step();
    } catch (const DatabaseError& e) {
        finding(e.message());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const quint8 options = data[0];
    const QList<QList<QByteArray>> rows =
        fuzz::splitRows(QByteArray(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1)));
    const BookTable recipientsBook = options & ImportBook ? BookTable::Imports : BookTable::Recipients;

    // A connection per input, as the database target opens one: none outlives Qt's own
    // statics at exit.
    DatabaseConnection db(booksFile(), QStringLiteral("fuzz-labels"));
    exec(db, QStringLiteral("DELETE FROM outr"));
    exec(db, QStringLiteral("DELETE FROM %1").arg(tableName(recipientsBook)));
    store(db, BookTable::Senders, rows[0], options & RawBytes);
    for (qsizetype r = 1; r < rows.size() && r <= kMaxRecipients; ++r)
        store(db, recipientsBook, rows[r], options & RawBytes);

    // Read back as the thermal window reads its books: the first sender and recipient current.
    BookQuery senders(db, BookTable::Senders);
    senders.reopen(statements::selectAll(BookTable::Senders));
    senders.setCurrentRow(senders.rowCount() ? 0 : -1);
    BookQuery recipients(db, recipientsBook);
    recipients.reopen(statements::selectAll(recipientsBook));
    recipients.setCurrentRow(recipients.rowCount() ? 0 : -1);
    const RecipientRows book(recipients, options & Batch);

    LabelState state;
    state.shift = layoutShift((options >> 3 & 3) * 5 - 7, (options >> 5) * 3 - 9);
    state.date = QStringLiteral("2026-03-05");
    const PrintSource labels = labelPages(thermalLabel(), senders.currentValues(), book, state);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const PrintOutcome outcome = writeLabelPdf(out, labels, {});
    if (outcome != PrintOutcome::Printed)
        finding(QStringLiteral("the job did not finish (outcome %1)").arg(int(outcome)));
    const QString faults = fuzz::pdfFaults(out.data(), labels.pageCount);
    if (!faults.isEmpty())
        finding(faults);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_labelpdf";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    fonts::installSubstitutions();
    booksFile();
    // The application must end before the statics Qt makes when it first lays out and draws
    // text, or its fonts' teardown meets them gone: one label made first, then the handler
    // that ends it, which exit runs before theirs.
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>("\x01"), 1);
    std::atexit([] { delete app; });
    return 0;
}
