/*
 * Implements OutputFile. open() follows a symbolic link, clears leftovers and makes a TempFile
 * beside the target. writeData() gathers small writes into a 64 KiB buffer, and writeOut() hands
 * each chunk to the descriptor, retrying interrupted and partial writes. commit() flushes, syncs
 * and replaces the target, while discard() and the destructor drop the temporary file. fail()
 * keeps only the first errno, which every later write checks first.
 */
#include "outputfile.h"

#include "filesync.h"
#include "tempfile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvaro {

namespace {

// Writes go out in pieces of this size: Qt's PDF writer hands over a few bytes at a time, and
// a full disk should stop a batch soon after it fills.
constexpr qsizetype kChunk = 64 * 1024;

// The file the target's name leads to: writing "through" a symbolic link replaces the file
// it points at and keeps the link.
QString resolvedTarget(const QString& target)
{
    const QFileInfo info(target);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    // canonicalFilePath() is empty when the link points at nothing, so a dangling link's own
    // target path is used and the new file is made there.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(info.symLinkTarget()).absoluteFilePath() : canonical;
}

} // namespace

OutputFile::OutputFile(const QString& target, QObject* parent) : QIODevice(parent), m_target(target) {}

OutputFile::~OutputFile()
{
    discard();
}

QString OutputFile::temporaryPath() const
{
    return m_temporary ? m_temporary->fileName() : QString();
}

bool OutputFile::open(OpenMode mode)
{
    // A second open while a temporary file exists, or any open for reading, is refused.
    if (m_temporary || (mode & ReadOnly) || !(mode & WriteOnly))
        return false;
    m_error = 0;
    m_target = resolvedTarget(m_target);
    const QFileInfo target(m_target);
    if (target.isDir())
        return fail(EISDIR);
    const QString prefix = tempPrefix(m_target);
    removeLeftovers(prefix);
    auto temporary = std::make_unique<TempFile>(prefix, TempFile::Access::Shared);
    // Cleared first so a stale errno is not reported; EIO stands in when open() leaves none.
    errno = 0;
    if (!temporary->open())
        return fail(errno ? errno : EIO);
    m_handle = temporary->file().handle();
    m_temporary = std::move(temporary);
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
    if (!m_temporary) {
        fail(EBADF);
        return -1;
    }
    // A write that would overflow the chunk flushes the buffer first: with 60 KiB buffered, an 8
    // KiB write sends the 60 KiB out and then buffers the 8.
    if (m_buffer.size() + size > kChunk) {
        if (!writeOut(m_buffer.constData(), m_buffer.size()))
            return -1;
        m_buffer.clear();
    }
    // Reaching here with size >= kChunk means the buffer is empty, so a large write goes straight
    // out without reordering bytes.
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
        // A zero-byte write would loop for ever, so it fails as EIO.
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
    if (!m_temporary)
        return fail(EBADF);
    if (!writeOut(m_buffer.constData(), m_buffer.size()))
        return false;
    m_buffer.clear();
    return true;
}

bool OutputFile::commit()
{
    bool done = complete();
    errno = 0;
    // The data is synced before the rename, so the target is never replaced by a file whose bytes
    // are not yet on disk.
    if (done && !m_temporary->sync())
        done = fail(errno ? errno : EIO);
    if (done) {
        if (const int error = m_temporary->replace(m_target))
            done = fail(error);
    }
    if (!done) {
        discard();
        return false;
    }
    m_temporary.reset();
    m_handle = -1;
    QIODevice::close();
    return true;
}

void OutputFile::discard()
{
    m_temporary.reset(); // removes the file
    m_handle = -1;
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
}

void OutputFile::close()
{
    if (m_temporary)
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

} // namespace kelvaro
