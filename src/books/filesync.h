#pragma once

#include <QString>

class QFileDevice;

namespace kelvaro {

// Flushes what was written to an open file onto the disk; false when the disk refused.
bool syncFile(QFileDevice& file);
// Same for a file by name.
bool syncFile(const QString& path);
// Makes a rename or a new file in a folder survive a power loss (a no-op where folders
// cannot be opened, as on Windows, whose renames are durable by themselves).
bool syncFolder(const QString& folder);

// Replaces (or creates) target by source in one step: at every moment target is either the
// old file or the new one. Both lie in the same folder. Returns errno-like 0 on success.
int replaceFile(const QString& source, const QString& target);

} // namespace kelvaro
