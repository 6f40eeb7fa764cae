#include "database.h"
#include "bookschema.h"
#include "booktexts.h"
#include "sqlite/companionfiles.h"
#include "sqlite/connection.h"
#include "sqlite/error.h"
#include "sqlite/statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>
#include <atomic>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvaro {

namespace {

// Every connection of the process, for the restore, which must close them all.
QMutex registryLock;
std::vector<DatabaseConnection*>& registry()
{
    static std::vector<DatabaseConnection*> connections;
    return connections;
}

struct Place {
    QString fileName;
    QString folder;
};

Place placeOf(const QString& filePath)
{
    const QFileInfo file(filePath);
    return {file.fileName(), QDir::toNativeSeparators(file.absolutePath())};
}

#ifdef Q_OS_UNIX
// A pipe, device or socket named data.mdb would block SQLite's open (or read garbage), so
// only a plain file gets that far, with a message that says so. Links are followed as the
// open would follow them, and the open here does not wait. (A file swapped for a pipe after
// this check is refused by SQLite's own open: see sqlite/nowaitopen.h.)
// Returns the first 100 bytes of the file (SQLite's header), as far as they exist.
QByteArray checkPlainFile(const QString& filePath)
{
    const Place place = placeOf(filePath);
    const QByteArray path = QFile::encodeName(filePath);
    struct stat info {};
    if (::stat(path.constData(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        throw StartupError(booktexts::notRegularFile(place.fileName, place.folder));
    // Beside the real file: SQLite follows a link named data.mdb to keep its journal there.
    const QString real = QFileInfo(filePath).canonicalFilePath();
    const QString base = real.isEmpty() ? filePath : real;
    for (const sqlite::Companion kind : sqlite::kCompanions) {
        const QByteArray companion = QFile::encodeName(sqlite::companionOf(base, kind));
        if (::lstat(companion.constData(), &info) == 0 &&
            (::stat(companion.constData(), &info) != 0 || !S_ISREG(info.st_mode)))
            throw StartupError(booktexts::companionNotRegular(place.fileName, place.folder,
                                                              sqlite::companionOf(place.fileName, kind)));
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray header(100, '\0');
    ssize_t got = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        got = ::read(fd, header.data(), static_cast<size_t>(header.size()));
    const bool plain = S_ISREG(info.st_mode);
    ::close(fd);
    if (!plain)
        throw StartupError(booktexts::notRegularFile(place.fileName, place.folder));
    header.resize(got > 0 ? got : 0);
    return header;
}
#else
QByteArray checkPlainFile(const QString& filePath)
{
    QFile file(filePath);
    return file.open(QIODevice::ReadOnly) ? file.read(100) : QByteArray();
}
#endif

// Bytes 18 and 19 of the header are 2 in WAL mode, 1 in the rollback-journal mode.
bool isWalHeader(const QByteArray& header)
{
    return header.size() >= 20 && header.startsWith(QByteArray("SQLite format 3", 16)) &&
        (header[18] == 2 || header[19] == 2);
}

// A fault of the books in the words of start-up, with the file and its folder.
QString describe(const SchemaFault& fault, const Place& place)
{
    switch (fault.kind) {
    case SchemaFault::Kind::MissingTable: return booktexts::missingTable(place.fileName, place.folder, fault.table);
    case SchemaFault::Kind::View:
        return booktexts::notATable(place.fileName, place.folder, fault.table, QStringLiteral("视图"));
    case SchemaFault::Kind::VirtualTable:
        return booktexts::notATable(place.fileName, place.folder, fault.table, QStringLiteral("虚拟表"));
    case SchemaFault::Kind::WithoutRowid: return booktexts::withoutRowidTable(place.fileName, place.folder, fault.table);
    case SchemaFault::Kind::MissingColumn:
        return booktexts::missingColumn(place.fileName, place.folder, fault.table, fault.column);
    default:
        // Start-up asks only whether the books are usable.
        return booktexts::unreadableDatabase(place.fileName, place.folder, fault.table);
    }
}

} // namespace

StartupError startupError(const QString& filePath, const DatabaseError& error)
{
    const Place place = placeOf(filePath);
    return StartupError(error.fileBusy() ? booktexts::busyDatabase(place.fileName, place.folder, error.message())
                                         : booktexts::unreadableDatabase(place.fileName, place.folder, error.message()));
}

DatabaseConnection::DatabaseConnection(const QString& filePath, const QString& connectionName, Access access,
                                       qint64 stepLimit)
    : m_filePath(QFileInfo(filePath).absoluteFilePath()), m_access(access), m_stepLimit(stepLimit)
{
    // Each instance has a name of its own, even when two windows share a purpose.
    static std::atomic<int> instances = 0;
    m_name = connectionName + QLatin1Char('#') + QString::number(++instances);
    // A failed open leaves nothing behind: no handle, no name in the registry.
    openAndCheck();
    const QMutexLocker locked(&registryLock);
    registry().push_back(this);
}

DatabaseConnection::~DatabaseConnection()
{
    const QMutexLocker locked(&registryLock);
    std::erase(registry(), this);
}

std::vector<DatabaseConnection*> DatabaseConnection::all()
{
    const QMutexLocker locked(&registryLock);
    return registry();
}

std::unique_ptr<DatabaseConnection> DatabaseConnection::openAnother(const QString& connectionName) const
{
    return std::make_unique<DatabaseConnection>(m_filePath, connectionName, m_access, m_stepLimit);
}

sqlite::Connection& DatabaseConnection::sqlite()
{
    if (!m_sqlite)
        throw DatabaseError(booktexts::connectionClosed());
    return *m_sqlite;
}

void DatabaseConnection::close()
{
    m_sqlite.reset();
}

bool DatabaseConnection::reopen()
{
    if (m_sqlite)
        return true;
    try {
        openEngine(m_access == Access::ReadWrite);
    } catch (const DatabaseError&) {
        return false;
    }
    return true;
}

void DatabaseConnection::openAndCheck()
{
    const QFileInfo file(m_filePath);
    const Place place = placeOf(m_filePath);
    if (!file.exists())
        throw StartupError(booktexts::missingDatabase(place.fileName, place.folder));
    if (file.isDir())
        throw StartupError(booktexts::folderNotFile(place.fileName, place.folder));
    const QByteArray header = checkPlainFile(m_filePath);
    if (!file.isReadable())
        throw StartupError(booktexts::noReadPermission(place.fileName, place.folder));
    const bool writing = m_access == Access::ReadWrite;
    // SQLite would open an unwritable file read-only without a word, and every 添加 would
    // fail later; the rollback journal is written beside the file, so its folder counts too.
    if (writing && !file.isWritable())
        throw StartupError(booktexts::readOnlyDatabase(place.fileName, place.folder));
    if (writing && !QFileInfo(file.absolutePath()).isWritable())
        throw StartupError(booktexts::readOnlyFolder(place.fileName, place.folder));
    // A read-only connection to a WAL file would leave -wal and -shm files beside it (and
    // fails where it cannot create them); the program's own connections switch it back.
    if (!writing && isWalHeader(header))
        throw StartupError(booktexts::walDatabase(place.fileName, place.folder));

    openEngine(writing);
    try {
        checkStructure();
    } catch (const DatabaseError& e) {
        if (writing || (e.engineCode() & 0xffff) != sqlite::kReadOnlyRollback)
            throw;
        recoverCutOffWrite();
        openEngine(false);
        checkStructure();
    }
}

void DatabaseConnection::openEngine(bool writing)
{
    m_sqlite.reset();
    try {
        // The plain-file check above cannot see a pipe put in the file's place after it; the
        // SQLite connection refuses one on its own.
        auto opened = std::make_unique<sqlite::Connection>(
            m_filePath, writing ? sqlite::Connection::Access::ReadWrite : sqlite::Connection::Access::ReadOnly);
        opened->limitSteps(m_stepLimit);
        m_sqlite = std::move(opened);
    } catch (const sqlite::Error& e) {
        throw startupError(m_filePath, e);
    }
}

void DatabaseConnection::checkStructure()
{
    const Place place = placeOf(m_filePath);
    try {
        // DELETE journal keeps the whole database in the one file, so a copy is a backup.
        if (m_access == Access::ReadWrite)
            sqlite::textRows(*m_sqlite, QStringLiteral("PRAGMA journal_mode=DELETE"));
        if (const std::optional<SchemaFault> fault = findSchemaFault(*m_sqlite, SchemaCheck::Usable))
            throw StartupError(describe(*fault, place));
    } catch (const StartupError&) {
        close();
        throw;
    } catch (const DatabaseError& e) {
        close();
        if ((e.engineCode() & 0xffff) == sqlite::kReadOnlyRollback)
            throw;
        throw startupError(m_filePath, e);
    }
}

void DatabaseConnection::recoverCutOffWrite()
{
    const Place place = placeOf(m_filePath);
    const QString journal = sqlite::companionOf(place.fileName, sqlite::Companion::Journal);
    const QFileInfo file(m_filePath);
    if (!file.isWritable() || !QFileInfo(file.absolutePath()).isWritable())
        throw StartupError(booktexts::hotJournalReadOnly(place.fileName, place.folder, journal));
    // A connection that may write rolls the journal back on its first read; nothing else
    // is written, and the command goes on read-only.
    try {
        sqlite::Connection writer(m_filePath, sqlite::Connection::Access::ReadWrite);
        sqlite::textRows(writer, QStringLiteral("SELECT count(*) FROM sqlite_schema"));
    } catch (const DatabaseError& e) {
        if ((e.engineCode() & 0xff) == sqlite::kReadOnly || (e.engineCode() & 0xff) == sqlite::kCantOpen)
            throw StartupError(booktexts::hotJournalReadOnly(place.fileName, place.folder, journal));
        throw startupError(m_filePath, e);
    }
}

} // namespace kelvaro
