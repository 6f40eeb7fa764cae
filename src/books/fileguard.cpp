#include "fileguard.h"

#include <filesystem>
#include <system_error>

namespace kelvaro {

bool isSameFile(const QString& target, const QString& databasePath)
{
    // The file system decides: both names resolve (links followed) to the same file.
    std::error_code error;
    return std::filesystem::equivalent(target.toStdU16String(), databasePath.toStdU16String(), error) && !error;
}

} // namespace kelvaro
