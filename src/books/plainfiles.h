#pragma once

class QFile;
class QString;

namespace kelvaro {

// Opens a file from outside (a workbook to import, a backup to restore) for reading, if it
// is a regular file: a pipe would make the open or the reading wait for ever (with the
// book's write lock held), a device would never end. The test is made on the opened
// descriptor, which a swap of the name cannot change, and the open does not wait on a pipe.
enum class PlainOpen { Opened, NotPlainFile, Failed };
// Failed leaves errno set.
PlainOpen openPlainFile(const QString& path, QFile& file);

} // namespace kelvaro
