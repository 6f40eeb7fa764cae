#include "tempfile.h"
#include "filesync.h"
#include "sqlite/companionfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvaro {

namespace {

constexpr qsizetype kRandomLength = 6;

bool isRandomPart(QStringView text)
{
    if (text.size() != kRandomLength)
        return false;
    for (QChar c : text)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
              (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return false;
    return true;
}

QString randomName(const QString& prefix)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = prefix;
    for (qsizetype i = 0; i < kRandomLength; ++i)
        name += QLatin1Char(letters[QRandomGenerator::system()->bounded(static_cast<int>(sizeof letters - 1))]);
    return name;
}

#ifdef Q_OS_UNIX
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes a regular file (never a link, folder or anything else by that name).
void removePlainFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0 && S_ISREG(info.st_mode))
        ::unlink(name.constData());
}

// A leftover that no process holds goes, with SQLite's files beside it; the file of a run
// still going is locked and stays. The lock is taken on the file found by the name, and the
// name must still lead to it when it is removed.
void removeIfStale(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat byName {};
    if (::lstat(name.constData(), &byName) != 0 || !S_ISREG(byName.st_mode))
        return;
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && sameFile(opened, byName) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(name.constData(), &byName) == 0 && sameFile(opened, byName)) {
        for (const sqlite::Companion kind : sqlite::kCompanions)
            removePlainFile(sqlite::companionOf(path, kind));
        ::unlink(name.constData());
    }
    ::close(fd);
}
#else
void removePlainFile(const QString& path)
{
    if (QFileInfo(path).isFile() && !QFileInfo(path).isSymLink())
        QFile::remove(path);
}

// Windows does not remove a file another process holds open: the live run's file stays.
void removeIfStale(const QString& path)
{
    if (!QFileInfo(path).isFile() || QFileInfo(path).isSymLink() || !QFile::remove(path))
        return;
    for (const sqlite::Companion kind : sqlite::kCompanions)
        removePlainFile(sqlite::companionOf(path, kind));
}
#endif

} // namespace

struct TempFile::Held {
    QFile file;
    QString name; // a file opened by its descriptor has no name in QFile
};

TempFile::TempFile(const QString& prefix, Access access) : m_prefix(prefix), m_access(access) {}

TempFile::~TempFile()
{
    if (!m_held)
        return;
    const QString name = m_held->name;
    for (const sqlite::Companion kind : sqlite::kCompanions)
        removePlainFile(sqlite::companionOf(name, kind));
    // Removed while still locked, so no other run takes it for a leftover in between.
    QFile::remove(name);
    m_held->file.close();
}

bool TempFile::open()
{
    auto held = std::make_unique<Held>();
    // A name another run took, or one that a cleaner removed before the lock was on it:
    // another name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = randomName(m_prefix);
#ifdef Q_OS_UNIX
        const QByteArray path = QFile::encodeName(name);
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              m_access == Access::OwnerOnly ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        struct stat opened {};
        struct stat byName {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0 || ::lstat(path.constData(), &byName) != 0 ||
            !sameFile(opened, byName)) {
            ::close(fd);
            continue;
        }
        held->name = name;
        if (!held->file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::unlink(path.constData());
            ::close(fd);
            errno = EIO;
            return false;
        }
#else
        held->name = name;
        held->file.setFileName(name);
        if (!held->file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            if (QFileInfo::exists(name))
                continue;
            return false;
        }
        if (m_access == Access::OwnerOnly)
            held->file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
        m_held = std::move(held);
        return true;
    }
    errno = EEXIST;
    return false;
}

QString TempFile::fileName() const
{
    return m_held ? m_held->name : QString();
}

QFile& TempFile::file()
{
    return m_held->file;
}

bool TempFile::sync()
{
    return m_held && syncFile(m_held->file);
}

int TempFile::replace(const QString& target)
{
    if (!m_held)
        return EBADF;
#ifdef Q_OS_WIN
    m_held->file.close(); // Windows renames only a file that no handle holds
#endif
    if (const int error = replaceFile(m_held->name, target))
        return error;
    m_held->file.close();
    m_held.reset();
    syncFolder(QFileInfo(target).absolutePath());
    return 0;
}

void removeLeftovers(const QString& prefix)
{
    const QFileInfo place(prefix);
    const QString namePrefix = place.fileName();
    const QDir folder(place.absolutePath());
    if (namePrefix.isEmpty())
        return;
    QStringList stale;
    QStringList orphans;
    // Compared here rather than by a name filter, to which a [ or * in the user's name means more.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!name.startsWith(namePrefix))
            continue;
        QStringView rest = QStringView(name).mid(namePrefix.size());
        if (isRandomPart(rest)) {
            stale << folder.filePath(name);
            continue;
        }
        for (const sqlite::Companion kind : sqlite::kCompanions) {
            const QLatin1String companion = sqlite::suffixOf(kind);
            if (rest.endsWith(companion) && isRandomPart(rest.chopped(companion.size())) &&
                !names.contains(name.chopped(companion.size())))
                orphans << folder.filePath(name);
        }
    }
    for (const QString& path : stale)
        removeIfStale(path);
    // SQLite's files of a temporary file that is gone: no run can be using them.
    for (const QString& path : orphans)
        removePlainFile(path);
}

QString tempPrefix(const QString& target)
{
    // The target's own name first, so that a user who finds one knows what it was; cut so
    // that the whole name stays within the 255 bytes file systems allow.
    const QFileInfo info(target);
    QString name = info.fileName();
    while (name.toUtf8().size() > 200)
        name.chop(1);
    return QDir(info.absolutePath()).filePath(name) + QLatin1String(".kelvaro-");
}

QString restoreTempPrefix(const QString& databasePath)
{
    return QFileInfo(databasePath).absoluteFilePath() + QLatin1String(".kelvaro-restore-");
}

} // namespace kelvaro
