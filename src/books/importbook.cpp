#include "importbook.h"
#include "booktables.h"
#include "database.h"
#include "databaseerror.h"
#include "importtexts.h"
#include "plainfiles.h"
#include "sqlite/connection.h"
#include "sqlite/error.h"
#include "sqlite/statement.h"
#include "sqlite/transaction.h"
#include "sqltext.h"
#include "threads/channel.h"
#include "workbook/workbookreader.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QThread>

#include <memory>
#include <optional>

namespace kelvaro {

namespace {

using workbook::Failure;
using workbook::WorkbookError;

// The text kept for one import, all cells together: a bound on memory whatever the file.
constexpr qint64 kMaxImportCharacters = 256LL << 20;

QString reasonFor(const WorkbookError& error, const QString& path)
{
    switch (error.failure()) {
    case Failure::Unreadable: return importtexts::unreadable(QDir::toNativeSeparators(path));
    case Failure::NotWorkbook: return importtexts::notWorkbook();
    case Failure::BadEncoding: return importtexts::badEncoding(error.row(), error.detail());
    case Failure::Damaged: return importtexts::damaged();
    case Failure::Encrypted: return importtexts::encrypted();
    case Failure::NoSheet: return importtexts::noSheet(QString::fromLatin1(kImportSheet));
    case Failure::TooManyRows: return importtexts::tooManyRows(error.detail());
    case Failure::TooManyColumns: return importtexts::tooManyColumns(error.detail());
    case Failure::CellTooLong:
        return error.row() > 0 ? importtexts::cellTooLong(error.row()) : importtexts::cellTooLong();
    case Failure::RowTooLong: return importtexts::rowTooLong(error.row(), error.detail());
    case Failure::TooLarge: return importtexts::tooLarge();
    case Failure::ReaderStopped: return importtexts::readerStopped();
    case Failure::MarkupTooLong: return importtexts::markupTooLong(error.detail());
    case Failure::Cancelled: return importtexts::cancelled();
    }
    return importtexts::damaged();
}

// What the reading thread hands the writing one: runs of rows, reports and the end of a
// reading, in order.
struct ReadItem {
    enum class Kind { Rows, Report, Failed, Done } kind = Kind::Done;
    RowTexts rows;
    qint64 done = 0;
    qint64 total = 0;
    QString reason; // why the reading failed
};
using ReadChannel = Channel<ReadItem>;
// Items on their way at most: the reader waits while the writer is behind, so memory stays small
// whatever the file.
constexpr std::size_t kItemsWaiting = 16;

// Rows handed to the writer at a time: so many, or fewer when their text reaches the
// characters (the channel holds a few runs, whatever their cells' length).
constexpr int kBatchRows = 2048;
constexpr qint64 kBatchCharacters = 1LL << 20;

// The first row with any text holds the titles; every later row is one recipient. The rows
// go to the channel in runs, with the reports of the reading between them.
class ImportSink : public workbook::SheetSink {
public:
    explicit ImportSink(ReadChannel& channel)
        : m_channel(channel), m_columns(bookColumns(BookTable::Imports)), m_rows(width())
    {
    }

    void row(qint64 number, const QList<QString>& cells) override
    {
        Q_UNUSED(number);
        if (m_sourceOf.empty()) {
            takeTitles(cells);
            return;
        }
        bool filled = false;
        for (qsizetype source : m_sourceOf)
            filled = filled || (source < cells.size() && !cells[source].isEmpty());
        if (!filled)
            return;
        qsizetype length = 0;
        for (qsizetype source : m_sourceOf)
            length += source < cells.size() ? cells[source].size() : 0;
        m_rows.beginRow(length);
        for (qsizetype source : m_sourceOf) {
            const QString& text = source < cells.size() ? cells[source] : m_empty;
            m_characters += text.size();
            m_rows.addCell(text.constData(), text.size());
        }
        if (m_characters > kMaxImportCharacters)
            throw WorkbookError(Failure::TooLarge);
        m_batchCharacters += length;
        if (m_rows.count() == kBatchRows || m_batchCharacters >= kBatchCharacters)
            handOver();
    }

    // The report goes to the writer, which answers a cancel by stopping the channel.
    bool progress(qint64 done, qint64 total) override
    {
        ReadItem report;
        report.kind = ReadItem::Kind::Report;
        report.done = done;
        report.total = total;
        return m_channel.put(std::move(report));
    }

    // Called at the end: a sheet without any row has no titles either. Hands over the last rows.
    void finish()
    {
        if (m_sourceOf.empty())
            throw ImportError(importtexts::missingTitles(m_columns.join(importtexts::titleSeparator())));
        if (m_rows.count() > 0)
            handOver();
    }

private:
    int width() const { return static_cast<int>(m_columns.size()); }

    void handOver()
    {
        ReadItem rows;
        rows.kind = ReadItem::Kind::Rows;
        rows.rows = std::exchange(m_rows, RowTexts(width()));
        m_batchCharacters = 0;
        if (!m_channel.put(std::move(rows)))
            throw WorkbookError(Failure::Cancelled);
    }

    void takeTitles(const QList<QString>& cells)
    {
        std::vector<qsizetype> sourceOf(static_cast<size_t>(m_columns.size()), -1);
        QStringList missing;
        for (qsizetype c = 0; c < m_columns.size(); ++c) {
            for (qsizetype i = 0; i < cells.size() && sourceOf[static_cast<size_t>(c)] < 0; ++i)
                if (cells[i].trimmed() == m_columns[c])
                    sourceOf[static_cast<size_t>(c)] = i;
            if (sourceOf[static_cast<size_t>(c)] < 0)
                missing << m_columns[c];
        }
        if (!missing.isEmpty())
            throw ImportError(importtexts::missingTitles(missing.join(importtexts::titleSeparator())));
        m_sourceOf = std::move(sourceOf);
    }

    ReadChannel& m_channel;
    const QStringList& m_columns;
    std::vector<qsizetype> m_sourceOf; // sheet column of each book column; empty before the titles
    RowTexts m_rows;
    qint64 m_characters = 0;
    qint64 m_batchCharacters = 0;
    const QString m_empty;
};

QString cacheSize(sqlite::Connection& db)
{
    try {
        return sqlite::textRows(db, QStringLiteral("PRAGMA cache_size")).value(0).value(0);
    } catch (const sqlite::Error&) {
        return QStringLiteral("-2000"); // SQLite's default
    }
}

// The import book replaced in one transaction: the old rows deleted, the new ones inserted
// run by run as they are read. Unless commit() is reached, everything is rolled back, so
// after a failure, a cancel or a crash the book is exactly as it was.
class BookWriter {
public:
    explicit BookWriter(DatabaseConnection& connection) : m_db(open(connection))
    {
        const QString table = sqltext::quoted(tableName(BookTable::Imports));
        QStringList names;
        QStringList marks;
        for (const QString& column : bookColumns(BookTable::Imports)) {
            names << sqltext::quoted(column);
            marks << QStringLiteral("?");
        }
        // A larger page cache keeps a large import from spilling to the file before the commit;
        // the connection gets its own back afterwards.
        m_cacheBefore = QStringLiteral("PRAGMA cache_size = ") + cacheSize(m_db);
        try {
            m_db.execute(QStringLiteral("PRAGMA cache_size = -65536"));
        } catch (const sqlite::Error&) {
            // Only slower without it.
        }
        try {
            // IMMEDIATE: the write lock is taken (or waited for) before anything changes.
            m_transaction.emplace(m_db, sqlite::Transaction::Kind::Immediate);
            m_db.execute(QStringLiteral("DELETE FROM %1").arg(table));
            m_insert.emplace(m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        } catch (const sqlite::Error& e) {
            end();
            throw ImportError(importtexts::databaseFailed(e.engineText()));
        }
    }

    ~BookWriter() { end(); }

    void insert(const RowTexts& rows)
    {
        const int width = rows.width();
        try {
            for (int r = 0; r < rows.count(); ++r) {
                // An empty cell stores an empty text, as an empty edit does, so searches still find the row.
                for (int c = 0; c < width; ++c)
                    m_insert->bindUncopied(c + 1, rows.cellView(r, c));
                m_insert->step();
            }
        } catch (const sqlite::Error& e) {
            throw ImportError(importtexts::databaseFailed(e.engineText()));
        }
        m_written += rows.count();
    }

    qint64 written() const { return m_written; }

    void commit()
    {
        try {
            m_transaction->commit();
        } catch (const sqlite::Error& e) {
            end();
            throw ImportError(importtexts::databaseFailed(e.engineText()));
        }
        end();
    }

private:
    static sqlite::Connection& open(DatabaseConnection& connection)
    {
        try {
            return connection.sqlite();
        } catch (const DatabaseError& e) {
            throw ImportError(importtexts::databaseFailed(e.message()));
        }
    }

    void end()
    {
        m_insert.reset();
        m_transaction.reset();
        if (!m_cacheBefore.isEmpty()) {
            try {
                m_db.execute(m_cacheBefore);
            } catch (const sqlite::Error&) {
            }
        }
        m_cacheBefore.clear();
    }

    sqlite::Connection& m_db;
    std::optional<sqlite::Transaction> m_transaction;
    std::optional<sqlite::Statement> m_insert;
    QString m_cacheBefore;
    qint64 m_written = 0;
};

// The reading thread: the whole sheet into the channel, then Done, or Failed with the reason.
void readInto(const QString& path, ReadChannel& channel)
{
    ReadItem last;
    try {
        ImportSink sink(channel);
        workbook::readWorkbook(path, QString::fromLatin1(kImportSheet), sink);
        sink.finish();
        last.kind = ReadItem::Kind::Done;
    } catch (const WorkbookError& e) {
        last.kind = ReadItem::Kind::Failed;
        last.reason = reasonFor(e, path);
    } catch (const ImportError& e) {
        last.kind = ReadItem::Kind::Failed;
        last.reason = e.reason();
    } catch (const std::bad_alloc&) {
        last.kind = ReadItem::Kind::Failed;
        last.reason = importtexts::tooLarge();
    } catch (const std::exception&) {
        // Nothing may leave the thread: that would end the program.
        last.kind = ReadItem::Kind::Failed;
        last.reason = importtexts::damaged();
    }
    channel.put(std::move(last));
}

} // namespace

void importRows(DatabaseConnection& connection, const QString& path, ImportProgress* progress)
{
    // A pipe or a device is refused before the book's write lock is taken: reading one would
    // wait for ever or never end, with the lock held. (The reader checks what it opens too.)
    {
        QFile probe;
        if (openPlainFile(path, probe) == PlainOpen::NotPlainFile)
            throw ImportError(importtexts::notPlainFile(QDir::toNativeSeparators(path)));
    }
    // The file is read on a second thread while the rows read so far are written here, inside
    // the transaction that a failure anywhere rolls back.
    BookWriter writer(connection);
    ReadChannel channel(kItemsWaiting);
    std::unique_ptr<QThread> reader(QThread::create([&] { readInto(path, channel); }));
    reader->start();
    const auto join = qScopeGuard([&] {
        channel.close();
        reader->wait();
    });
    for (;;) {
        std::optional<ReadItem> next = channel.take();
        if (!next)
            throw ImportError(importtexts::damaged());
        ReadItem& item = *next;
        switch (item.kind) {
        case ReadItem::Kind::Rows:
            writer.insert(item.rows);
            break;
        case ReadItem::Kind::Report:
            if (progress && !progress->report(ImportProgress::Stage::Reading, item.done, item.total))
                throw ImportError(importtexts::cancelled());
            break;
        case ReadItem::Kind::Failed:
            throw ImportError(item.reason);
        case ReadItem::Kind::Done:
            if (progress && !progress->report(ImportProgress::Stage::Writing, writer.written(), writer.written()))
                throw ImportError(importtexts::cancelled());
            writer.commit();
            return;
        }
    }
}

QString trimmedImportPath(const QString& text)
{
    const auto blank = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString importFailureMessage(const QString& reason)
{
    return importtexts::failed() + QLatin1Char('\n') + reason;
}

ImportOutcome importWorkbook(DatabaseConnection& connection, const QString& path, ImportProgress* progress)
{
    try {
        importRows(connection, path, progress);
        return {true, importtexts::succeeded()};
    } catch (const ImportError& e) {
        return {false, importFailureMessage(e.reason())};
    }
}

} // namespace kelvaro
