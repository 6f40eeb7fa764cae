#include "closedconnections.h"

#include <QSqlDatabase>

namespace kelvaro {

ClosedConnections::ClosedConnections()
{
    for (const QString& name : QSqlDatabase::connectionNames()) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen()) {
            db.close();
            m_names << name;
        }
    }
}

ClosedConnections::~ClosedConnections()
{
    if (!m_reopen)
        return;
    for (const QString& name : m_names)
        QSqlDatabase::database(name, true);
}

} // namespace kelvaro
