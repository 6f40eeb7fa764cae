/*
 * Forces written data onto the disk and replaces one file by another in a single step, using each
 * platform's own calls chosen at compile time. The intended order is to sync the new file, call
 * replaceFile() to put it over the target, then call syncFolder() so the rename itself survives.
 */
#include "filesync.h"

#include <QFile>
#include <QFileDevice>

#include <cerrno>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kelvaro {

bool syncFile(QFileDevice& file)
{
    // Qt's own buffer must reach the system before fsync; otherwise the unflushed bytes would
    // never get to the disk.
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

bool syncFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return syncFile(file);
}

bool syncFolder(const QString& folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return true;
#else
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#endif
}

int replaceFile(const QString& source, const QString& target)
{
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(source.utf16()), reinterpret_cast<const wchar_t*>(target.utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    // Windows errors are reduced to two errno values: a full disk becomes ENOSPC and anything else
    // becomes EACCES, so systemReason() can word both.
    return GetLastError() == ERROR_DISK_FULL ? ENOSPC : EACCES;
#else
    return std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0 ? 0 : errno;
#endif
}

} // namespace kelvaro
