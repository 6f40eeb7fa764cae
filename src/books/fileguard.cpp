#include "fileguard.h"

#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace kelvaro {

bool isSameFile(const QString& target, const QString& databasePath)
{
    // The file system decides: both names resolve (links followed) to the same file.
    std::error_code error;
    return std::filesystem::equivalent(target.toStdU16String(), databasePath.toStdU16String(), error) && !error;
}

bool isDatabaseFile(const QString& target, const QString& databasePath)
{
    const QString linked = QFileInfo(target).isSymLink() ? QFileInfo(target).symLinkTarget() : QString();
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        const QString file = databasePath + QLatin1String(suffix);
        if (isSameFile(target, file) ||
            (!linked.isEmpty() && QFileInfo(linked).absoluteFilePath() == QFileInfo(file).absoluteFilePath()))
            return true;
    }
    return false;
}

} // namespace kelvaro
