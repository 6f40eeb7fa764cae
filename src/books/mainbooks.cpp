/*
 * Builds the main connection and the sender, recipient and import BookQuery objects on it, then
 * opens each query on all its rows. A database failure during that opening becomes a StartupError
 * that names the database path.
 */
#include "mainbooks.h"

namespace kelvaro {

// The connection member is declared before the queries, so it is constructed first and
// *m_connection is valid when each query is made.
MainBooks::MainBooks(const QString& databasePath, const QString& connectionName)
    : m_connection(std::make_unique<DatabaseConnection>(databasePath, connectionName)),
      m_senders(std::make_unique<BookQuery>(*m_connection, BookTable::Senders)),
      m_recipients(std::make_unique<BookQuery>(*m_connection, BookTable::Recipients)),
      m_imports(std::make_unique<BookQuery>(*m_connection, BookTable::Imports))
{
    // The names the rest of the program and its tests know the three books by.
    m_senders->setObjectName(QStringLiteral("ADOQuery1"));
    m_recipients->setObjectName(QStringLiteral("ADOQuery2"));
    m_imports->setObjectName(QStringLiteral("ADOQuery3"));
    try {
        for (BookTable table : {BookTable::Senders, BookTable::Recipients, BookTable::Imports})
            query(table).reopen(statements::selectAll(table));
    } catch (const StartupError&) {
        throw;
    } catch (const DatabaseError& e) {
        throw startupError(databasePath, e);
    }
}

BookQuery& MainBooks::query(BookTable table)
{
    switch (table) {
    case BookTable::Senders: return *m_senders;
    case BookTable::Recipients: return *m_recipients;
    case BookTable::Imports: return *m_imports;
    }
    // Reached only for a value outside the three enumerators.
    return *m_senders;
}

} // namespace kelvaro
