#pragma once

#include <QtGlobal>

struct sqlite3;

namespace kelvaro {

// A limit on the work of any one statement on a connection, so that nothing a database
// file holds (a trigger that never ends, say) can hang the program: past the limit the
// statement stops with SQLITE_INTERRUPT, which the action reports as too long.
// The count starts again with each statement. Must outlive the connection's use.
class StatementBudget {
public:
    // Virtual machine steps one statement may take: a full read of a 100,000-row book takes
    // about 1.4 million, so this is some 200 times any real book, and a few seconds here.
    static constexpr qint64 kDefaultSteps = 300'000'000;

    explicit StatementBudget(qint64 steps = kDefaultSteps) : m_steps(steps) {}
    StatementBudget(const StatementBudget&) = delete;
    StatementBudget& operator=(const StatementBudget&) = delete;

    // Installs the limit on a connection (SQLite's progress handler and statement trace).
    void install(sqlite3* db);

private:
    static int onProgress(void* self);
    static int onTrace(unsigned type, void* self, void* statement, void* sql);

    qint64 m_steps;
    qint64 m_used = 0;
};

} // namespace kelvaro
