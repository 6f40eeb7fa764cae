#include "bookschema.h"
#include "booktables.h"
#include "sqlite/statement.h"
#include "sqltext.h"

#include <QList>
#include <QStringList>

namespace kelvaro {

namespace {

constexpr BookTable kBooks[] = {BookTable::Senders, BookTable::Recipients, BookTable::Imports};

// A name read from the file as an SQL string literal.
QString literal(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Whether a column stores a bound text exactly as given: SQLite's affinity rules for its
// declared type. INT, REAL, FLOA, DOUB and anything else numeric would turn "010000" into
// 10000; in a STRICT table only TEXT and ANY take text unchanged.
bool storesTextAsGiven(const QString& declared, bool strict)
{
    const QString type = declared.trimmed().toUpper();
    if (strict)
        return type == QLatin1String("TEXT") || type == QLatin1String("ANY");
    if (type.contains(QLatin1String("INT")))
        return false;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) || type.contains(QLatin1String("TEXT")))
        return true;
    return type.isEmpty() || type.contains(QLatin1String("BLOB"));
}

// The first constraint in a CREATE TABLE statement, by its keyword outside quotes and
// comments: CHECK has no pragma that shows it, and the others are found twice this way.
// Returns the constraint as SQL names it, or an empty string.
QString firstConstraint(const QString& sql)
{
    static const QList<std::pair<QLatin1String, QLatin1String>> keywords = {
        {QLatin1String("CHECK"), QLatin1String("CHECK")},
        {QLatin1String("CONSTRAINT"), QLatin1String("CONSTRAINT")},
        {QLatin1String("PRIMARY"), QLatin1String("PRIMARY KEY")},
        {QLatin1String("UNIQUE"), QLatin1String("UNIQUE")},
        {QLatin1String("NOT"), QLatin1String("NOT NULL")},
        {QLatin1String("DEFAULT"), QLatin1String("DEFAULT")},
        {QLatin1String("COLLATE"), QLatin1String("COLLATE")},
        {QLatin1String("REFERENCES"), QLatin1String("FOREIGN KEY")},
        {QLatin1String("FOREIGN"), QLatin1String("FOREIGN KEY")},
        {QLatin1String("GENERATED"), QLatin1String("GENERATED")},
        {QLatin1String("AS"), QLatin1String("GENERATED")},
    };
    const qsizetype n = sql.size();
    const auto at = [&sql, n](qsizetype i) { return i < n ? sql[i] : QChar(); };
    bool columns = false; // past the parenthesis that opens the column definitions
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('-') && at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // A doubled quote stands for itself inside.
            for (++i; i < n; ++i) {
                if (sql[i] == c) {
                    if (at(i + 1) != c)
                        break;
                    ++i;
                }
            }
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = sql.indexOf(QLatin1Char(']'), i + 1);
            i = end < 0 ? n : end + 1;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() >= 0x80) {
            const qsizetype begin = i;
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == QLatin1Char('_') || sql[i] == QLatin1Char('$') ||
                             sql[i].unicode() >= 0x80))
                ++i;
            if (columns) {
                const QStringView word = QStringView(sql).mid(begin, i - begin);
                for (const auto& [keyword, constraint] : keywords)
                    if (word.compare(keyword, Qt::CaseInsensitive) == 0)
                        return constraint;
            }
        } else {
            columns = columns || c == QLatin1Char('(');
            ++i;
        }
    }
    return {};
}

bool isBuiltInCollation(const QString& name)
{
    return name.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("RTRIM"), Qt::CaseInsensitive) == 0;
}

SchemaFault fault(SchemaFault::Kind kind, const QString& table, const QString& column = {}, const QString& name = {},
                  const QString& what = {})
{
    return SchemaFault{kind, table, column, name, what};
}

// The book as a plain table with rowids and all its columns. Returns its row of
// PRAGMA table_list (schema, name, type, ncol, wr, strict) when it is one.
std::optional<SchemaFault> checkUsable(sqlite::Connection& db, BookTable book, QStringList& listing)
{
    const QString name = tableName(book);
    // table_info answers for views too; table_list tells a plain table from a view, a
    // virtual table and a table without rowid (which the books' edits need).
    const QList<QStringList> kinds = sqlite::textRows(db, QStringLiteral("PRAGMA main.table_list(%1)").arg(sqltext::quoted(name)));
    if (kinds.isEmpty())
        return fault(SchemaFault::Kind::MissingTable, name);
    listing = kinds.front();
    const QString kind = listing.value(2);
    if (kind == QLatin1String("view"))
        return fault(SchemaFault::Kind::View, name);
    if (kind != QLatin1String("table"))
        return fault(SchemaFault::Kind::VirtualTable, name);
    if (listing.value(4) != QLatin1String("0"))
        return fault(SchemaFault::Kind::WithoutRowid, name);
    QStringList present;
    for (const QStringList& column : sqlite::textRows(db, QStringLiteral("PRAGMA main.table_info(%1)").arg(sqltext::quoted(name))))
        present << column.value(1);
    for (const QString& column : bookColumns(book))
        if (!present.contains(column))
            return fault(SchemaFault::Kind::MissingColumn, name, column);
    return std::nullopt;
}

// Nothing on the book that could refuse or change a row the program writes.
std::optional<SchemaFault> checkAsWritten(sqlite::Connection& db, BookTable book, const QStringList& listing)
{
    const QString name = tableName(book);
    const QString stored = listing.value(1);
    const bool strict = listing.value(5) == QLatin1String("1");
    // cid, name, type, notnull, dflt_value, pk, hidden
    for (const QStringList& column :
         sqlite::textRows(db, QStringLiteral("SELECT * FROM pragma_table_xinfo(%1, 'main')").arg(literal(stored)))) {
        const QString& columnName = column.value(1);
        if (column.value(6) != QLatin1String("0"))
            return fault(SchemaFault::Kind::Constraint, name, columnName, {}, QStringLiteral("GENERATED"));
        if (!storesTextAsGiven(column.value(2), strict))
            return fault(SchemaFault::Kind::ColumnType, name, columnName, {}, column.value(2));
        if (column.value(3) != QLatin1String("0"))
            return fault(SchemaFault::Kind::Constraint, name, columnName, {}, QStringLiteral("NOT NULL"));
        if (!column.value(4).isNull())
            return fault(SchemaFault::Kind::Constraint, name, columnName, {}, QStringLiteral("DEFAULT ") + column.value(4));
        if (column.value(5) != QLatin1String("0"))
            return fault(SchemaFault::Kind::Constraint, name, columnName, {}, QStringLiteral("PRIMARY KEY"));
    }
    const QList<QStringList> sql = sqlite::textRows(
        db, QStringLiteral("SELECT sql FROM main.sqlite_schema WHERE type = 'table' AND name = %1").arg(literal(stored)));
    if (const QString constraint = firstConstraint(sql.value(0).value(0)); !constraint.isEmpty())
        return fault(SchemaFault::Kind::Constraint, name, {}, {}, constraint);
    // id, seq, table, from, to, on_update, on_delete, match
    const QList<QStringList> keys =
        sqlite::textRows(db, QStringLiteral("SELECT * FROM pragma_foreign_key_list(%1, 'main')").arg(literal(stored)));
    if (!keys.isEmpty())
        return fault(SchemaFault::Kind::Constraint, name, keys.front().value(3), {}, QStringLiteral("FOREIGN KEY"));
    // seq, name, unique, origin, partial
    for (const QStringList& index :
         sqlite::textRows(db, QStringLiteral("SELECT * FROM pragma_index_list(%1, 'main')").arg(literal(stored)))) {
        const QString& indexName = index.value(1);
        if (index.value(2) != QLatin1String("0"))
            return fault(SchemaFault::Kind::Index, name, {}, indexName, QStringLiteral("UNIQUE"));
        if (index.value(4) != QLatin1String("0"))
            return fault(SchemaFault::Kind::Index, name, {}, indexName, QStringLiteral("WHERE"));
        // seqno, cid, name, desc, coll, key
        for (const QStringList& key :
             sqlite::textRows(db, QStringLiteral("SELECT * FROM pragma_index_xinfo(%1, 'main')").arg(literal(indexName)))) {
            if (key.value(5) != QLatin1String("1"))
                continue;
            if (key.value(1) == QLatin1String("-2"))
                return fault(SchemaFault::Kind::Index, name, {}, indexName, QStringLiteral("EXPRESSION"));
            if (!isBuiltInCollation(key.value(4)))
                return fault(SchemaFault::Kind::Index, name, {}, indexName, QStringLiteral("COLLATE ") + key.value(4));
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<SchemaFault> findSchemaFault(sqlite::Connection& db, SchemaCheck check)
{
    QList<QStringList> listings;
    for (BookTable book : kBooks) {
        QStringList listing;
        if (std::optional<SchemaFault> found = checkUsable(db, book, listing))
            return found;
        listings << listing;
    }
    if (check == SchemaCheck::Usable)
        return std::nullopt;

    // The program's own files never have one; on a book it would rewrite or delete rows
    // behind every 添加, 修改 and import.
    const QList<QStringList> triggers =
        sqlite::textRows(db, QStringLiteral("SELECT name, tbl_name FROM main.sqlite_schema WHERE type = 'trigger' ORDER BY rowid"));
    if (!triggers.isEmpty())
        return fault(SchemaFault::Kind::Trigger, triggers.front().value(1), {}, triggers.front().value(0));
    for (qsizetype i = 0; i < listings.size(); ++i)
        if (std::optional<SchemaFault> found = checkAsWritten(db, kBooks[i], listings[i]))
            return found;
    // A key of another table that points at a book would refuse or cascade its deletes.
    const QList<QStringList> references = sqlite::textRows(
        db, QStringLiteral("SELECT m.name, f.\"table\" FROM main.sqlite_schema AS m, pragma_foreign_key_list(m.name, 'main') AS f "
                           "WHERE m.type = 'table' AND m.sql NOT LIKE 'CREATE VIRTUAL%'"));
    for (const QStringList& reference : references)
        for (BookTable book : kBooks)
            if (reference.value(1).compare(tableName(book), Qt::CaseInsensitive) == 0)
                return fault(SchemaFault::Kind::Constraint, tableName(book), {}, reference.value(0),
                             QStringLiteral("FOREIGN KEY"));
    return std::nullopt;
}

} // namespace kelvaro
