/*
 * On Unix it opens the path non-blocking so a FIFO cannot stall the open, then checks the opened
 * descriptor with fstat. It restores blocking reads and hands the descriptor to the QFile, which
 * closes it. Elsewhere, QFileInfo screens out existing non-files before an ordinary open.
 */
#include "plainfiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifdef __unix__
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvaro {

PlainOpen openPlainFile(const QString& path, QFile& file)
{
#ifdef __unix__
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return PlainOpen::Failed;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved because close() may overwrite errno.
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
        // Only the existence check guides errno here.
        errno = info.exists() ? EACCES : ENOENT;
        return PlainOpen::Failed;
    }
    return PlainOpen::Opened;
#endif
}

} // namespace kelvaro
