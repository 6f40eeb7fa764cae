#include "closedconnections.h"
#include "database.h"

namespace kelvaro {

ClosedConnections::ClosedConnections()
{
    for (DatabaseConnection* connection : DatabaseConnection::all()) {
        if (connection->isOpen()) {
            connection->close();
            m_names << connection->name();
        }
    }
}

ClosedConnections::~ClosedConnections()
{
    if (!m_reopen)
        return;
    // By name: a connection that went meanwhile is not looked for.
    for (DatabaseConnection* connection : DatabaseConnection::all())
        if (m_names.contains(connection->name()))
            connection->reopen();
}

} // namespace kelvaro
