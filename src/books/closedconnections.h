#pragma once

#include <QStringList>

namespace kelvaro {

// Closes every open database connection of the program (the main window's and the batch
// windows' own) for as long as it lives, so that the database file can be replaced, and
// opens them again when it goes, unless keepClosed() was called because the program ends.
// A connection is used by one thread at a time: none may be in use on another thread meanwhile.
class ClosedConnections {
public:
    ClosedConnections();
    ~ClosedConnections();
    ClosedConnections(const ClosedConnections&) = delete;
    ClosedConnections& operator=(const ClosedConnections&) = delete;

    void keepClosed() { m_reopen = false; }
    const QStringList& names() const { return m_names; }

private:
    QStringList m_names;
    bool m_reopen = true;
};

} // namespace kelvaro
