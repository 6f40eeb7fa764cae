#include "outputfile.h"

#include "filesync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvaro {

namespace {

// Writes go out in pieces of this size: Qt's PDF writer hands over a few bytes at a time, and
// a full disk should stop a batch soon after it fills.
constexpr qsizetype kChunk = 64 * 1024;

const QLatin1String kMarker(".kelvaro-");
const QLatin1String kSuffix(".tmp");
constexpr int kRandomLength = 6;

// The target's own name first, so a user who finds one knows what it was; cut so that the
// whole name stays within the 255 bytes file systems allow.
QString temporaryName(const QString& targetName)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString prefix = targetName;
    while (prefix.toUtf8().size() > 200)
        prefix.chop(1);
    QString random;
    for (int i = 0; i < kRandomLength; ++i)
        random += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return prefix + kMarker + random + kSuffix;
}

// The file the target's name leads to: writing "through" a symbolic link replaces the file
// it points at and keeps the link.
QString resolvedTarget(const QString& target)
{
    const QFileInfo info(target);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(info.symLinkTarget()).absoluteFilePath() : canonical;
}

#ifdef Q_OS_WIN
int createLocked(const QString& path)
{
    // Windows refuses to remove a file another handle holds open, which is the lock here.
    int handle = -1;
    if (_wsopen_s(&handle, reinterpret_cast<const wchar_t*>(path.utf16()), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _SH_DENYWR, _S_IREAD | _S_IWRITE) != 0)
        return -1;
    return handle;
}

bool removeIfLeftover(const QString& path)
{
    return QFile::remove(path);
}
#else
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Creates the file and takes its lock. A sweep of another program may take the lock of the
// new file in the instant before this does and remove it: then the name no longer leads to
// this file, and the caller tries another name.
int createLocked(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int handle = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (handle < 0)
        return -1;
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            // A sweep holds it and removes it.
            ::close(handle);
            errno = EEXIST;
            return -1;
        }
        // A file system without locks: the file is written all the same, and a sweep, which
        // cannot take its lock either, leaves it alone.
        if (error != ENOLCK && error != EINVAL && error != EOPNOTSUPP) {
            ::unlink(name.constData());
            ::close(handle);
            errno = error;
            return -1;
        }
    }
    struct stat opened{}, named{};
    if (::fstat(handle, &opened) == 0 && ::stat(name.constData(), &named) == 0 && sameFile(opened, named))
        return handle;
    ::close(handle);
    errno = EEXIST;
    return -1;
}

// A file of the pattern is a leftover when its lock can be taken: whoever wrote it has ended.
bool removeIfLeftover(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before{};
    if (::lstat(name.constData(), &before) != 0 || !S_ISREG(before.st_mode))
        return false;
    const int handle = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (handle < 0)
        return false;
    bool removed = false;
    struct stat opened{}, named{};
    if (::flock(handle, LOCK_EX | LOCK_NB) == 0 && ::fstat(handle, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::lstat(name.constData(), &named) == 0 && sameFile(opened, named))
        removed = ::unlink(name.constData()) == 0;
    ::close(handle);
    return removed;
}
#endif

} // namespace

bool isOutputTemporaryName(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^.+\\.kelvaro-[A-Za-z0-9]{%1}\\.tmp$").arg(kRandomLength));
    return pattern.match(fileName).hasMatch();
}

int removeLeftoverOutputFiles(const QString& folder)
{
    const QDir dir(folder);
    const QStringList candidates =
        dir.entryList({QStringLiteral("*") + kMarker + QStringLiteral("*") + kSuffix}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    int removed = 0;
    for (const QString& name : candidates)
        if (isOutputTemporaryName(name) && removeIfLeftover(dir.filePath(name)))
            ++removed;
    return removed;
}

OutputFile::OutputFile(const QString& target, QObject* parent) : QIODevice(parent), m_target(target) {}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::open(OpenMode mode)
{
    if (m_handle >= 0 || !m_temporary.isEmpty() || (mode & ReadOnly) || !(mode & WriteOnly))
        return false;
    m_error = 0;
    m_target = resolvedTarget(m_target);
    const QFileInfo target(m_target);
    if (target.isDir())
        return fail(EISDIR);
    const QString folder = target.absolutePath();
    removeLeftoverOutputFiles(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = QDir(folder).filePath(temporaryName(target.fileName()));
        errno = 0;
        m_handle = createLocked(path);
        if (m_handle >= 0) {
            m_temporary = path;
            break;
        }
        if (errno != EEXIST)
            return fail(errno ? errno : EIO);
    }
    if (m_handle < 0)
        return fail(EEXIST);
#ifndef Q_OS_WIN
    // A file that is replaced keeps who may read it.
    struct stat existing{};
    if (::stat(QFile::encodeName(m_target).constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        (void)::fchmod(m_handle, existing.st_mode & 07777);
#endif
    m_buffer.reserve(kChunk);
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 OutputFile::writeData(const char* data, qint64 size)
{
    if (m_error)
        return -1;
    if (m_handle < 0) {
        fail(EBADF);
        return -1;
    }
    if (m_buffer.size() + size > kChunk) {
        if (!writeOut(m_buffer.constData(), m_buffer.size()))
            return -1;
        m_buffer.clear();
    }
    if (size >= kChunk)
        return writeOut(data, size) ? size : -1;
    m_buffer.append(data, qsizetype(size));
    return size;
}

bool OutputFile::writeOut(const char* data, qint64 size)
{
    while (size > 0) {
#ifdef Q_OS_WIN
        const int written = ::_write(m_handle, data, unsigned(std::min<qint64>(size, 1 << 30)));
#else
        const ssize_t written = ::write(m_handle, data, size_t(size));
#endif
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail(written < 0 && errno ? errno : EIO);
        data += written;
        size -= written;
    }
    return true;
}

bool OutputFile::complete()
{
    if (m_error)
        return false;
    if (m_handle < 0)
        return fail(EBADF);
    if (!writeOut(m_buffer.constData(), m_buffer.size()))
        return false;
    m_buffer.clear();
    return true;
}

bool OutputFile::commit()
{
    bool done = complete();
#ifdef Q_OS_WIN
    // A file is renamed only once no handle holds it.
    if (done && ::_commit(m_handle) != 0)
        done = fail(errno ? errno : EIO);
    closeHandle();
#else
    if (done && ::fsync(m_handle) != 0)
        done = fail(errno ? errno : EIO);
#endif
    if (done) {
        if (const int error = replaceFile(m_temporary, m_target))
            done = fail(error);
    }
    if (!done) {
        discard();
        return false;
    }
    m_temporary.clear();
    syncFolder(QFileInfo(m_target).absolutePath());
    closeHandle();
    QIODevice::close();
    return true;
}

void OutputFile::discard()
{
    closeHandle();
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
    m_temporary.clear();
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
}

void OutputFile::close()
{
    if (m_handle >= 0)
        complete();
    QIODevice::close();
}

bool OutputFile::fail(int errorNumber)
{
    if (!m_error) {
        m_error = errorNumber;
        setErrorString(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
    return false;
}

void OutputFile::closeHandle()
{
    if (m_handle < 0)
        return;
#ifdef Q_OS_WIN
    ::_close(m_handle);
#else
    ::close(m_handle);
#endif
    m_handle = -1;
}

} // namespace kelvaro
