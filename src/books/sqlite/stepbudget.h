#pragma once

#include <QtGlobal>

struct sqlite3;

namespace kelvaro::sqlite {

// A limit on the work of any one statement on a handle, so that nothing a database file holds
// (a trigger that never ends, say) can hang the program: past the limit the statement stops
// with SQLITE_INTERRUPT. The count starts again with each statement. Must outlive the handle's
// use; Connection::limitSteps() owns one.
class StepBudget {
public:
    explicit StepBudget(qint64 steps) : m_steps(steps) {}
    StepBudget(const StepBudget&) = delete;
    StepBudget& operator=(const StepBudget&) = delete;

    // Installs the limit on a handle (SQLite's progress handler and statement trace).
    void install(sqlite3* db);

private:
    static int onProgress(void* self);
    static int onTrace(unsigned type, void* self, void* statement, void* sql);

    qint64 m_steps;
    qint64 m_used = 0;
};

} // namespace kelvaro::sqlite
