#pragma once

#include <QString>

#include <memory>

class QFile;

namespace kelvaro {

// A temporary file beside the file it is about to become: export, backup and the copy of a
// restore write into one and rename it into place once it is whole. Its name is a prefix of
// the caller's (for instance "名单.xls.kelvaro-") and six random letters or digits.
//
// While it lives, the process holds a lock on it (flock): that is how removeLeftovers() tells
// the file of a run that is still going, in this or another process, from one a killed run
// left. Not by its age: a restore's long check of a large copy writes nothing for a while.
// Not by a process id in its name: ids are reused, and another machine sharing the folder
// cannot look them up. The lock goes with the process, however it ends.
class TempFile {
public:
    // Readable by its owner alone unless shared, which leaves it to the user's umask.
    enum class Access { OwnerOnly, Shared };
    explicit TempFile(const QString& prefix, Access access = Access::OwnerOnly);
    // Removes the file and what SQLite kept beside it (-journal, -wal, -shm), unless it has
    // replaced its target.
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates and locks the file. false with errno set when it cannot be created.
    bool open();
    QString fileName() const;
    // The open file, for writing into it (SQLite opens it by name on its own).
    QFile& file();

    // Flushes what was written, by this process or by SQLite, onto the disk. false with
    // errno set when the disk refused.
    bool sync();
    // Renames the file over target (in the same folder) and lets go of it; errno-like 0 on
    // success. Every SQLite connection to the file must be closed first: closing the lock's
    // handle would end SQLite's own locks on it too.
    int replace(const QString& target);

private:
    struct Held;
    QString m_prefix;
    Access m_access;
    std::unique_ptr<Held> m_held;
    bool m_kept = false;
};

// Removes the temporary files under prefix that earlier runs left when they were killed or
// their machine went down: only regular files named prefix plus six letters or digits that
// no process holds, and SQLite's -journal, -wal and -shm beside them. Anything else, and
// the file of a run that is still going, stays.
void removeLeftovers(const QString& prefix);

// The prefix of the temporary files of an export or a backup to target.
QString tempPrefix(const QString& target);
// The prefix of a restore's copies beside the database.
QString restoreTempPrefix(const QString& databasePath);

} // namespace kelvaro
