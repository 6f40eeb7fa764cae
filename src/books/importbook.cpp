#include "importbook.h"
#include "booktables.h"
#include "database.h"
#include "databaseerror.h"
#include "importtexts.h"
#include "sqlitehandle.h"
#include "sqltext.h"
#include "workbook/workbookreader.h"

#include <QDir>
#include <QScopeGuard>

#include <sqlite3.h>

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
    case Failure::Damaged: return importtexts::damaged();
    case Failure::Encrypted: return importtexts::encrypted();
    case Failure::NoSheet: return importtexts::noSheet(QString::fromLatin1(kImportSheet));
    case Failure::TooManyRows: return importtexts::tooManyRows(error.detail());
    case Failure::TooManyColumns: return importtexts::tooManyColumns(error.detail());
    case Failure::CellTooLong:
        return error.row() > 0 ? importtexts::cellTooLong(error.row()) : importtexts::cellTooLong();
    case Failure::TooLarge: return importtexts::tooLarge();
    case Failure::Cancelled: return importtexts::cancelled();
    }
    return importtexts::damaged();
}

// The first row with any text holds the titles; every later row is one recipient.
class ImportSink : public workbook::SheetSink {
public:
    explicit ImportSink(ImportProgress* progress)
        : m_progress(progress), m_columns(bookColumns(BookTable::Imports)), m_rows(static_cast<int>(m_columns.size()))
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
    }

    bool progress(qint64 done, qint64 total) override
    {
        return !m_progress || m_progress->report(ImportProgress::Stage::Reading, done, total);
    }

    // Called at the end: a sheet without any row has no titles either.
    void checkTitles() const
    {
        if (m_sourceOf.empty())
            throw ImportError(importtexts::missingTitles(m_columns.join(importtexts::titleSeparator())));
    }

    RowTexts takeRows() { return std::move(m_rows); }

private:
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

    ImportProgress* m_progress;
    const QStringList& m_columns;
    std::vector<qsizetype> m_sourceOf; // sheet column of each book column; empty before the titles
    RowTexts m_rows;
    qint64 m_characters = 0;
    const QString m_empty;
};

struct PreparedStatement {
    sqlite3_stmt* handle = nullptr;
    ~PreparedStatement() { sqlite3_finalize(handle); }
};

// Runs one statement without parameters; the engine's message on failure.
void execute(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw ImportError(importtexts::databaseFailed(sqliteMessage(db)));
}

int cacheSize(sqlite3* db)
{
    PreparedStatement pragma;
    if (sqlite3_prepare_v2(db, "PRAGMA cache_size", -1, &pragma.handle, nullptr) != SQLITE_OK
        || sqlite3_step(pragma.handle) != SQLITE_ROW)
        return -2000; // SQLite's default
    return sqlite3_column_int(pragma.handle, 0);
}

} // namespace

RowTexts readImportRows(const QString& path, ImportProgress* progress)
{
    ImportSink sink(progress);
    try {
        workbook::readWorkbook(path, QString::fromLatin1(kImportSheet), sink);
    } catch (const WorkbookError& e) {
        throw ImportError(reasonFor(e, path));
    } catch (const std::bad_alloc&) {
        throw ImportError(importtexts::tooLarge());
    }
    sink.checkTitles();
    return sink.takeRows();
}

void replaceImportBook(DatabaseConnection& connection, const RowTexts& rows, ImportProgress* progress)
{
    sqlite3* db = nullptr;
    try {
        db = sqliteHandle(connection);
    } catch (const DatabaseError& e) {
        throw ImportError(importtexts::databaseFailed(e.message()));
    }
    const QString table = sqltext::quoted(tableName(BookTable::Imports));
    const QStringList& columns = bookColumns(BookTable::Imports);
    QStringList names;
    QStringList marks;
    for (const QString& column : columns) {
        names << sqltext::quoted(column);
        marks << QStringLiteral("?");
    }
    const QByteArray deleteSql = QStringLiteral("DELETE FROM %1").arg(table).toUtf8();
    const QByteArray insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                                     .toUtf8();

    // A larger page cache keeps a large import from spilling to the file before the commit;
    // the connection gets its own back afterwards.
    const QByteArray cacheBefore = QByteArrayLiteral("PRAGMA cache_size = ") + QByteArray::number(cacheSize(db));
    sqlite3_exec(db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    const auto restoreCache = qScopeGuard([&] { sqlite3_exec(db, cacheBefore.constData(), nullptr, nullptr, nullptr); });
    // IMMEDIATE: the write lock is taken (or waited for) before anything changes.
    execute(db, "BEGIN IMMEDIATE");
    try {
        execute(db, deleteSql.constData());
        PreparedStatement insert;
        if (sqlite3_prepare_v2(db, insertSql.constData(), static_cast<int>(insertSql.size()), &insert.handle, nullptr)
            != SQLITE_OK)
            throw ImportError(importtexts::databaseFailed(sqliteMessage(db)));
        static const char16_t empty[] = u"";
        const int width = rows.width();
        for (int r = 0; r < rows.count(); ++r) {
            if (progress && r % 4096 == 0 && !progress->report(ImportProgress::Stage::Writing, r, rows.count()))
                throw ImportError(importtexts::cancelled());
            for (int c = 0; c < width; ++c) {
                const QStringView text = rows.cellView(r, c);
                // An empty cell stores an empty text, as an empty edit does, so searches still find the row.
                const void* data = text.isEmpty() ? static_cast<const void*>(empty) : static_cast<const void*>(text.utf16());
                if (sqlite3_bind_text16(insert.handle, c + 1, data, static_cast<int>(text.size() * 2), SQLITE_STATIC)
                    != SQLITE_OK)
                    throw ImportError(importtexts::databaseFailed(sqliteMessage(db)));
            }
            if (sqlite3_step(insert.handle) != SQLITE_DONE)
                throw ImportError(importtexts::databaseFailed(sqliteMessage(db)));
            sqlite3_reset(insert.handle);
        }
        if (progress && !progress->report(ImportProgress::Stage::Writing, rows.count(), rows.count()))
            throw ImportError(importtexts::cancelled());
        execute(db, "COMMIT");
    } catch (...) {
        // A failed COMMIT may have ended the transaction already; then there is nothing to undo.
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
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
        const RowTexts rows = readImportRows(path, progress);
        replaceImportBook(connection, rows, progress);
        return {true, importtexts::succeeded()};
    } catch (const ImportError& e) {
        return {false, importFailureMessage(e.reason())};
    }
}

} // namespace kelvaro
