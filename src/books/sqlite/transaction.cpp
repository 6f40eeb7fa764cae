#include "transaction.h"
#include "connection.h"
#include "error.h"

namespace kelvaro::sqlite {

Transaction::Transaction(Connection& connection, Kind kind) : m_connection(connection)
{
    m_connection.execute(kind == Kind::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

Transaction::~Transaction()
{
    rollback();
}

void Transaction::commit()
{
    try {
        m_connection.execute(QStringLiteral("COMMIT"));
        m_open = false;
    } catch (const Error&) {
        rollback();
        throw;
    }
}

void Transaction::rollback() noexcept
{
    // A failed statement or COMMIT may have ended the transaction already: nothing to undo then.
    if (m_open && m_connection.inTransaction()) {
        try {
            m_connection.execute(QStringLiteral("ROLLBACK"));
        } catch (const Error&) {
            // The connection's end rolls back what is left.
        }
    }
    m_open = false;
}

} // namespace kelvaro::sqlite
