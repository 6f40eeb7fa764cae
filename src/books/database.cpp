#include "database.h"
#include "bookschema.h"
#include "booktexts.h"
#include "plainfiles.h"
#include "sqlitehandle.h"
#include "sqltext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvaro {

namespace {

// What SQLite answers a read-only connection that meets a hot journal: the last write was
// cut off, and only a connection that may write can roll it back.
constexpr int kReadOnlyRollback = SQLITE_READONLY_ROLLBACK;

// Files SQLite keeps beside the database while it writes.
const char* const kCompanions[] = {"-journal", "-wal", "-shm"};

struct Place {
    QString fileName;
    QString folder;
};

Place placeOf(const QString& filePath)
{
    const QFileInfo file(filePath);
    return {file.fileName(), QDir::toNativeSeparators(file.absolutePath())};
}

sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

DatabaseError lastEngineError(sqlite3* db)
{
    return sqltext::engineError(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

#ifdef Q_OS_UNIX
// A pipe, device or socket named data.mdb would block SQLite's open (or read garbage), so
// only a plain file gets that far, with a message that says so. Links are followed as the
// open would follow them, and the open here does not wait. (A file swapped for a pipe after
// this check is refused by SQLite's own open: see plainfiles.h.)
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
    const QByteArray base = real.isEmpty() ? path : QFile::encodeName(real);
    for (const char* suffix : kCompanions) {
        const QByteArray companion = base + suffix;
        if (::lstat(companion.constData(), &info) == 0 &&
            (::stat(companion.constData(), &info) != 0 || !S_ISREG(info.st_mode)))
            throw StartupError(booktexts::companionNotRegular(place.fileName, place.folder,
                                                              place.fileName + QLatin1String(suffix)));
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
    : m_filePath(QFileInfo(filePath).absoluteFilePath()), m_access(access),
      m_budget(std::make_unique<StatementBudget>(stepLimit))
{
    // Each instance has a connection of its own, even when two windows share a purpose.
    static int instances = 0;
    m_name = connectionName + QLatin1Char('#') + QString::number(++instances);
    try {
        openAndCheck();
    } catch (...) {
        // A failed open leaves no connection name behind.
        drop();
        throw;
    }
}

DatabaseConnection::~DatabaseConnection()
{
    drop();
}

void DatabaseConnection::drop()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase DatabaseConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool DatabaseConnection::isOpen() const
{
    return database().isOpen();
}

void DatabaseConnection::close()
{
    QSqlDatabase db = database();
    if (db.isValid())
        db.close();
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
        if (writing || (e.engineCode() & 0xffff) != kReadOnlyRollback)
            throw;
        recoverCutOffWrite();
        openEngine(false);
        checkStructure();
    }
}

void DatabaseConnection::openEngine(bool writing)
{
    // The plain-file check above cannot see a pipe put in the file's place after it.
    keepSqliteFromWaitingOnPipes();
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.close();
    // mode=rw / ro: SQLite must never create the file, even if it vanishes between the check and the open.
    QUrl uri = QUrl::fromLocalFile(m_filePath);
    uri.setQuery(writing ? QStringLiteral("mode=rw") : QStringLiteral("mode=ro"));
    db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        throw startupError(m_filePath, sqltext::engineError(db.lastError()));
    sqlite3* handle = handleOf(db);
    if (!handle)
        throw StartupError(booktexts::unreadableDatabase(placeOf(m_filePath).fileName, placeOf(m_filePath).folder,
                                                         QStringLiteral("数据库驱动不是 SQLite。")));
    m_budget->install(handle);
}

void DatabaseConnection::checkStructure()
{
    const Place place = placeOf(m_filePath);
    sqlite3* db = handleOf(database());
    try {
        // DELETE journal keeps the whole database in the one file, so a copy is a backup.
        if (m_access == Access::ReadWrite)
            sqliteRows(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
        if (const std::optional<SchemaFault> fault = findSchemaFault(db, SchemaCheck::Usable))
            throw StartupError(describe(*fault, place));
    } catch (const StartupError&) {
        close();
        throw;
    } catch (const DatabaseError& e) {
        close();
        if ((e.engineCode() & 0xffff) == kReadOnlyRollback)
            throw;
        throw startupError(m_filePath, e);
    }
}

void DatabaseConnection::recoverCutOffWrite()
{
    const Place place = placeOf(m_filePath);
    const QString journal = place.fileName + QLatin1String("-journal");
    const QFileInfo file(m_filePath);
    if (!file.isWritable() || !QFileInfo(file.absolutePath()).isWritable())
        throw StartupError(booktexts::hotJournalReadOnly(place.fileName, place.folder, journal));
    // A connection that may write rolls the journal back on its first read; nothing else
    // is written, and the command goes on read-only.
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(m_filePath);
    const int opened = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close_v2(db); }
    } closer{db};
    try {
        if (opened != SQLITE_OK)
            throw lastEngineError(db);
        sqlite3_busy_timeout(db, 5000);
        sqliteRows(db, QStringLiteral("SELECT count(*) FROM sqlite_schema"));
    } catch (const DatabaseError& e) {
        if ((e.engineCode() & 0xff) == SQLITE_READONLY || (e.engineCode() & 0xff) == SQLITE_CANTOPEN)
            throw StartupError(booktexts::hotJournalReadOnly(place.fileName, place.folder, journal));
        throw startupError(m_filePath, e);
    }
}

} // namespace kelvaro
