#include "onlinebackup.h"
#include "connection.h"
#include "error.h"

#include <QElapsedTimer>
#include <QThread>

#include <sqlite3.h>

namespace kelvaro::sqlite {

void copyDatabase(Connection& source, Connection& destination)
{
    // Each step waits out the busy timeout first; then it is tried again until the patience is spent.
    constexpr unsigned long kPauseMs = 50;
    sqlite3_backup* backup = sqlite3_backup_init(destination.m_db, "main", source.m_db, "main");
    if (!backup)
        throw Error::ofCode(sqlite3_extended_errcode(destination.m_db));
    QElapsedTimer clock;
    clock.start();
    int step;
    while ((step = sqlite3_backup_step(backup, -1)) != SQLITE_DONE) {
        const bool busy = (step & 0xFF) == SQLITE_BUSY || (step & 0xFF) == SQLITE_LOCKED;
        if (!busy || clock.elapsed() >= kBackupPatienceMs)
            break;
        QThread::msleep(kPauseMs);
    }
    sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE)
        throw Error::ofCode(step);
}

} // namespace kelvaro::sqlite
