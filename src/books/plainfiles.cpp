#include "plainfiles.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <mutex>

#include <cerrno>

#ifdef __unix__
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvaro {

#ifdef __unix__
namespace {

using OpenCall = int (*)(const char*, int, int);
OpenCall systemOpen = nullptr;

bool allowedDevice(const char* path)
{
    return std::strcmp(path, "/dev/null") == 0 || std::strcmp(path, "/dev/urandom") == 0;
}

// SQLite's open(), made not to wait: O_NONBLOCK makes opening a pipe return at once (it has
// no effect on a plain file), and whatever is not a plain file or folder is closed again.
int openWithoutWaiting(const char* path, int flags, int mode)
{
    const int fd = systemOpen(path, flags | O_NONBLOCK, mode);
    if (fd < 0)
        return fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0 ||
        !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) || (S_ISCHR(info.st_mode) && allowedDevice(path)))) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    if (!(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace
#endif

void keepSqliteFromWaitingOnPipes()
{
#ifdef __unix__
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            return;
        systemOpen = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
        if (systemOpen)
            vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openWithoutWaiting));
    });
#endif
}

PlainOpen openPlainFile(const QString& path, QFile& file)
{
#ifdef __unix__
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return PlainOpen::Failed;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return PlainOpen::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return PlainOpen::NotPlainFile;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        errno = EIO;
        return PlainOpen::Failed;
    }
    return PlainOpen::Opened;
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return PlainOpen::NotPlainFile;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errno = info.exists() ? EACCES : ENOENT;
        return PlainOpen::Failed;
    }
    return PlainOpen::Opened;
#endif
}

} // namespace kelvaro
