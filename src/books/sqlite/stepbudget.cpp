/*
 * Stops runaway statements: the progress handler adds up steps in blocks of kStepsPerCall and
 * interrupts once past m_steps, while the trace hook zeroes the count as each statement starts.
 */
#include "stepbudget.h"

#include <sqlite3.h>

namespace kelvaro::sqlite {

namespace {
// The progress handler is called after this many steps.
constexpr int kStepsPerCall = 10'000;
} // namespace

void StepBudget::install(sqlite3* db)
{
    m_used = 0;
    sqlite3_progress_handler(db, kStepsPerCall, &StepBudget::onProgress, this);
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &StepBudget::onTrace, this);
}

int StepBudget::onProgress(void* self)
{
    auto* budget = static_cast<StepBudget*>(self);
    budget->m_used += kStepsPerCall;
    // With 25,000 steps allowed, the third call (30,000 used) interrupts.
    return budget->m_used > budget->m_steps ? 1 : 0;
}

int StepBudget::onTrace(unsigned type, void* self, void*, void*)
{
    if (type == SQLITE_TRACE_STMT)
        static_cast<StepBudget*>(self)->m_used = 0;
    return 0;
}

} // namespace kelvaro::sqlite
