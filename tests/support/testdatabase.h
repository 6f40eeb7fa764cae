#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace kelvaro::test {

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
    QString m_connection;
    bool m_valid = false;
};

// Creates a database file from the schema file at path; returns false on failure.
bool createFromSchema(const QString& path);

} // namespace kelvaro::test
