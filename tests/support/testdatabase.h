#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>


namespace kelvaro::sqlite {
class Connection;
}

namespace kelvaro::test {

// A connection of the test's own, apart from the program's DatabaseConnection and book
// queries: for making files, changing them behind the program's back and reading back what
// it wrote.
class PlainConnection {
public:
    enum class Mode { ReadWrite, ReadOnly, Create };
    PlainConnection(const QString& path, Mode mode = Mode::ReadWrite);
    ~PlainConnection();
    PlainConnection(const PlainConnection&) = delete;
    PlainConnection& operator=(const PlainConnection&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    sqlite::Connection& connection() const { return *m_db; }
    // Runs SQL that returns no rows; false (with a warning) on failure.
    bool exec(const QString& sql);
    // Every row, each column as text (NULL as a null QString), and the column names if asked.
    QList<QStringList> rows(const QString& sql, QStringList* columns = nullptr) const;

private:
    std::unique_ptr<sqlite::Connection> m_db;
};

// A data.mdb made from the repository's schema in a temporary folder, with plain SQLite
// access (independent of the program's book queries) for filling it and reading it back.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();

    QString path() const;
    QString folder() const { return m_dir.path(); }
    bool isValid() const { return m_valid; }

    // Inserts rows: each row lists column=value pairs in any order.
    void insert(const QString& table, const QList<QHash<QString, QString>>& rows);
    // All rows of a table in stored order, every column as text (NULL as a null QString).
    QList<QStringList> rows(const QString& table) const;
    QList<QHash<QString, QString>> rowMaps(const QString& table) const;
    int count(const QString& table) const;
    void exec(const QString& sql) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PlainConnection> m_db;
    bool m_valid = false;
};

// Creates a database file from the schema file at path; returns false on failure.
bool createFromSchema(const QString& path);

} // namespace kelvaro::test
