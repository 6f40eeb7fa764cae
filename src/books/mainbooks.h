#pragma once

#include "bookquery.h"
#include "database.h"

#include <memory>

namespace kelvaro {

// The main connection to data.mdb with the three book queries on it: the sender book
// (outr), the recipient book (inr) and the import book (excel), each opened on all its rows
// (which reads none of them yet: see BookQuery).
class MainBooks {
public:
    // Throws StartupError when data.mdb cannot be used.
    explicit MainBooks(const QString& databasePath, const QString& connectionName = QStringLiteral("main"));

    DatabaseConnection& connection() { return *m_connection; }
    BookQuery& query(BookTable table);
    BookQuery& senders() { return *m_senders; }
    BookQuery& recipients() { return *m_recipients; }
    BookQuery& imports() { return *m_imports; }

private:
    std::unique_ptr<DatabaseConnection> m_connection;
    std::unique_ptr<BookQuery> m_senders;
    std::unique_ptr<BookQuery> m_recipients;
    std::unique_ptr<BookQuery> m_imports;
};

} // namespace kelvaro
