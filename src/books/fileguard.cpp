#include "fileguard.h"
#include "sqlite/companionfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace kelvaro {

namespace {

// Where writing `path` would really go: symbolic links followed one by one (so a chain
// whose end does not exist yet still gets as far as it can), "." and ".." removed, and
// the folder that holds the last name resolved to its real place.
QString resolvedTarget(const QString& path)
{
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The same bound on a chain of links as the system's own path lookup.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            break;
        const QString link = info.symLinkTarget();
        if (link.isEmpty())
            break;
        current = QDir::cleanPath(QFileInfo(link).isAbsolute() ? link : QDir(info.absolutePath()).filePath(link));
    }
    const QFileInfo last(current);
    const QString folder = QFileInfo(last.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? current : QDir(folder).filePath(last.fileName());
}

QString resolvedDatabase(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? resolvedTarget(path) : canonical;
}

#ifdef Q_OS_UNIX
// Same device and inode: the same file under any name, hard links and case included.
std::optional<bool> sameInode(const QString& a, const QString& b)
{
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return std::nullopt;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
#endif

} // namespace

bool isSameFile(const QString& target, const QString& databasePath)
{
    if (target.isEmpty() || databasePath.isEmpty())
        return false;
#ifdef Q_OS_UNIX
    if (const std::optional<bool> same = sameInode(target, databasePath))
        return *same;
    // One of the two does not exist (yet): compare where each name leads.
    return resolvedTarget(target) == resolvedDatabase(databasePath);
#else
    // Windows file systems ignore case; canonical paths follow links and junctions.
    return resolvedTarget(target).compare(resolvedDatabase(databasePath), Qt::CaseInsensitive) == 0;
#endif
}

bool isDatabaseFile(const QString& target, const QString& databasePath)
{
    if (isSameFile(target, databasePath))
        return true;
    // SQLite keeps its journal beside the real file when data.mdb is a link.
    const QString real = resolvedDatabase(databasePath);
    for (const sqlite::Companion kind : sqlite::kCompanions)
        if (isSameFile(target, sqlite::companionOf(databasePath, kind)) || isSameFile(target, sqlite::companionOf(real, kind)))
            return true;
    return false;
}

} // namespace kelvaro
