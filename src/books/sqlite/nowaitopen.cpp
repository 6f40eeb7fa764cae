#include "nowaitopen.h"

#include <sqlite3.h>

#include <mutex>

#include <cerrno>

#ifdef __unix__
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvaro::sqlite {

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

} // namespace kelvaro::sqlite
