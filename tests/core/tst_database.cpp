// Opening data.mdb: what start-up refuses, and that the program never creates the file.
#include "support/testdatabase.h"

#include "books/bookquery.h"
#include "books/database.h"
#include "books/mainbooks.h"
#include "books/sqlite/connection.h"
#include "books/sqlite/error.h"
#include "books/sqlite/statement.h"
#include "books/sqlite/transaction.h"
#include "books/statements.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>

#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace kelvaro;

namespace {
// File permissions bind every user but root: a test run by root looks at the file as the
// unprivileged user "nobody" while it opens it.
struct AsUnprivilegedUser {
    bool root = geteuid() == 0;
    // True only when both the group change and the user change returned 0. If the group change
    // fails, the user change is not attempted.
    bool switched = false;
    // The constructor sets the group ids before the user ids: once the user ids are no longer
    // root, the process may no longer set its group ids to values it does not already hold. When
    // the effective id is not root, no id is touched, because permissions already bind that user.
    AsUnprivilegedUser()
    {
        // Real and effective ids both: access() asks with the real one. The saved id stays
        // root, so the test can become root again.
        if (root)
            switched = setresgid(65534, 65534, 0) == 0 && setresuid(65534, 65534, 0) == 0;
    }
    // The destructor reverses the constructor's order. The user id comes back first, which the
    // saved root id allows, and only as root may the group ids return to 0. The results go into
    // unused locals and are not checked.
    ~AsUnprivilegedUser()
    {
        if (root) {
            [[maybe_unused]] const int u = setresuid(0, 0, 0);
            [[maybe_unused]] const int g = setresgid(0, 0, 0);
        }
    }
    // Tests ask this before relying on permissions. A run by any other user is always bound; a
    // root run is bound only if the switch worked.
    bool bound() const { return !root || switched; }
};

// Returns the whole file, or an empty array when it cannot be opened, a missing file included.
// Tests compare these bytes before and after an open to show nothing was written.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sends the script to the sqlite3 shell's standard input, and closing the write channel ends the
// input so the shell exits. Success needs all of these: a start, an exit within 30 seconds, exit
// code 0 and nothing on standard error, so a failing statement reported only on standard error
// also counts as failure.
bool runSqlite(const QString& path, const QString& script)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {path});
    if (!sqlite.waitForStarted())
        return false;
    sqlite.write(script.toUtf8());
    sqlite.closeWriteChannel();
    return sqlite.waitForFinished(30000) && sqlite.exitCode() == 0 && sqlite.readAllStandardError().isEmpty();
}

// The error text of opening path, empty when it opened.
QString openingError(const QString& path, DatabaseConnection::Access access)
{
    // The connection is built and destroyed inside the try. Only StartupError is turned into a
    // message, so any other exception propagates and fails the calling test.
    try {
        DatabaseConnection connection(path, QStringLiteral("probe"), access);
    } catch (const StartupError& e) {
        return e.message();
    }
    return {};
}

// A writer that dies in the middle of a transaction, after part of it reached the file:
// data.mdb is half rewritten and its hot journal holds the pages as they were.
bool killWriterMidTransaction(const QString& path)
{
    // The shell is given no COMMIT and its input is never closed, so the transaction is still open
    // when it is killed.
    QProcess writer;
    writer.start(QStringLiteral("sqlite3"), {path});
    if (!writer.waitForStarted())
        return false;
    // A one-page cache makes SQLite write changed pages to the file before the commit.
    writer.write("PRAGMA cache_size=1;\nBEGIN;\n"
                 "UPDATE inr SET \"姓名\" = '改写' || rowid, \"地址\" = hex(randomblob(300));\n"
                 "SELECT 'spilled';\n");
    QByteArray out;
    // The marker is printed only after the UPDATE has run, so once it is seen the spilled pages
    // are already in the file. The loop also ends if 30 seconds pass with no new output.
    while (!out.contains("spilled") && writer.waitForReadyRead(30000))
        out += writer.readAllStandardOutput();
    writer.kill();
    writer.waitForFinished(10000);
    // Success needs both the marker and a journal left beside the file; the later opens in the
    // tests must deal with that leftover journal.
    return out.contains("spilled") && QFileInfo::exists(path + QStringLiteral("-journal"));
}

// Collects the 姓名 column of every recipient row in row order. The cut-off-write and WAL tests
// compare these lists to show a book reads back whole.
QStringList namesOf(DatabaseConnection& connection)
{
    BookQuery query(connection, BookTable::Recipients);
    query.reopen(statements::selectAll(BookTable::Recipients));
    QStringList names;
    for (int row = 0; row < query.rowCount(); ++row)
        names << query.value(row, query.columnIndex(QStringLiteral("姓名")));
    return names;
}

// How many of the process's open files are the file at path.
int descriptorsOn(const QString& path)
{
    // The path is made canonical because the links under /proc/self/fd point at resolved absolute
    // paths. A relative or linked path would otherwise never match.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    int count = 0;
    // On Linux each entry here is a link named by a descriptor number, pointing at what that
    // descriptor has open.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // System is included so that entries whose targets are not ordinary files, such as pipes or
    // sockets, are listed as well.
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        count += QFileInfo(fds.filePath(fd)).symLinkTarget() == wanted ? 1 : 0;
    return count;
}

// Many rows over many pages, so that a damaged page or a cut-off write hits rows.
void fillRecipients(test::TestDatabase& db, int rows)
{
    // Each row gets a distinct name and a 60-character address. At the 400 rows the tests use, the
    // rows spread over several pages.
    QList<QHash<QString, QString>> list;
    for (int i = 0; i < rows; ++i)
        list << QHash<QString, QString>{{"姓名", QStringLiteral("收件人%1").arg(i)}, {"地址", QString(60, QLatin1Char('x'))}};
    db.insert(QStringLiteral("inr"), list);
}
} // namespace

// Each `_data` slot supplies rows to the slot of the same name without the suffix. QTest runs that
// slot once per row.
class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void startupFailures_data();
    void startupFailures();
    void fileLockedByAnotherProgram();
    void fileThatCannotBeUsed_data();
    void fileThatCannotBeUsed();
    void goodFileOpensAllThreeBooks();
    void journalModeIsDelete();
    void somethingElseThanAFile_data();
    void somethingElseThanAFile();
    void engineNeverWaitsOnAPipe();
    void booksMustBePlainTables_data();
    void booksMustBePlainTables();
    void runawayStatementIsStopped();
    void cutOffWriteIsRolledBack();
    void cutOffWriteInAReadOnlyPlace();
    void walFileIsNotReadInPlace();
    void engineErrorsComeAfterOurSentence();
    void failedOpenLeavesNoConnectionBehind();
    void anotherConnectionWorksOnAnotherThread_data();
    void anotherConnectionWorksOnAnotherThread();
};

void TestDatabase::startupFailures_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("expected");
    // Each row pairs a setup keyword, read by startupFailures, with a fragment the start-up
    // message must contain. "none" leaves the folder empty.
    QTest::newRow("missing file") << "none" << "找不到数据库文件“data.mdb”";
    QTest::newRow("not a database") << "text" << "不是可用的数据库文件";
    QTest::newRow("empty sqlite without tables") << "drop-all" << "缺少数据表“outr”";
    QTest::newRow("table missing") << "drop-excel" << "缺少数据表“excel”";
    QTest::newRow("column missing") << "drop-column" << "缺少列“运单号”";
    QTest::newRow("damaged rows") << "damage-rows" << "不是可用的数据库文件";
}

void TestDatabase::startupFailures()
{
    QFETCH(QString, setup);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // The file inside the temporary folder is named data.mdb so the message can be checked for
    // that name and for the folder.
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    if (setup == QLatin1String("text")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Fifty copies of a CSV-like line give a file that is not empty but is not a SQLite file
        // either.
        f.write(QByteArray("姓名,城市\n这不是数据库\n").repeated(50));
    } else if (setup != QLatin1String("none")) {
        QVERIFY(test::createFromSchema(path));
        {
            // The inner scope closes this plain connection before the bytes are overwritten and
            // before MainBooks opens the file.
            test::PlainConnection db(path);
            QVERIFY(db.isOpen());
            if (setup == QLatin1String("damage-rows")) {
                // Enough rows to fill pages beyond the schema's, which are then overwritten.
                QVERIFY(db.exec("BEGIN"));
                // Four hundred rows with 60-character addresses push the file past the pages the
                // schema alone needs. The damage below then lands on row pages.
                for (int i = 0; i < 400; ++i)
                    QVERIFY(db.exec(QStringLiteral("INSERT INTO inr (\"姓名\", \"地址\") VALUES ('收件人%1', '%2')")
                                        .arg(i)
                                        .arg(QString(60, QLatin1Char('x')))));
                QVERIFY(db.exec("COMMIT"));
            } else if (setup == QLatin1String("drop-all"))
                QVERIFY(db.exec("DROP TABLE outr") && db.exec("DROP TABLE inr") && db.exec("DROP TABLE excel"));
            else if (setup == QLatin1String("drop-excel"))
                QVERIFY(db.exec("DROP TABLE excel"));
            else
                QVERIFY(db.exec("ALTER TABLE inr DROP COLUMN \"运单号\""));
        }
        if (setup == QLatin1String("damage-rows")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The overwrite covers three 4096-byte blocks from offset 16384 to 28672. The size
            // check ensures the file reaches past 20480, so at least part of that range is
            // existing content.
            QVERIFY(f.size() > 5 * 4096);
            f.seek(4 * 4096);
            f.write(QByteArray(3 * 4096, '\xA5'));
        }
    }
    // This snapshot is empty in the "none" case, because contents returns an empty array for a
    // missing file.
    const QByteArray before = contents(path);

    try {
        // Constructing MainBooks is the start-up itself; returning normally from it fails the
        // test.
        MainBooks books(path);
        QFAIL("start-up accepted a database it cannot use");
    } catch (const StartupError& e) {
        QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        // The folder is matched in native separators, the form the message is expected to show.
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(dir.path())), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("data.mdb")), qPrintable(e.message()));
        // Chinese first: the engine's own English words, if any, only after our sentence
        // (names the message quotes, the folder, are not words of it).
        QString words = e.message();
        // Removing the folder and every “…” quoted name leaves only the message's own words. For
        // example, 缺少数据表“excel” keeps no Latin letters at all.
        words.remove(QDir::toNativeSeparators(dir.path())).remove(QRegularExpression(QStringLiteral("“[^”]*”")));
        const qsizetype english = words.indexOf(QRegularExpression(QStringLiteral("[A-Za-z]{3,}")));
        const qsizetype details = words.indexOf(QStringLiteral("\n详细信息："));
        // This passes when no run of three Latin letters is left. Otherwise it passes only if the
        // "\n详细信息：" separator comes after the start and before that run, as in 不是可用的数据库文件 followed
        // by the separator and the engine's English text.
        QVERIFY2(english < 0 || (details > 0 && details < english), qPrintable(e.message()));
    }
    // Nothing was created or changed.
    if (setup == QLatin1String("none"))
        QVERIFY(!QFile::exists(path));
    else
        QCOMPARE(contents(path), before);
}

void TestDatabase::fileLockedByAnotherProgram()
{
    test::TestDatabase db;
    db.insert(QStringLiteral("inr"), {{{"姓名", "收件人"}}});
    // The sqlite3 shell holds an exclusive lock until its input ends.
    QProcess holder;
    holder.start(QStringLiteral("sqlite3"), {db.path()});
    QVERIFY(holder.waitForStarted());
    // Input stays open after the SELECT, so the shell stays inside the exclusive transaction. The
    // 'held' output shows the lock has been taken.
    holder.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
    while (!holder.readAllStandardOutput().contains("held"))
        QVERIFY(holder.waitForReadyRead(10000));
    try {
        MainBooks books(db.path());
        QFAIL("start-up opened a file another program holds locked");
    } catch (const StartupError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("正被其他程序占用")), qPrintable(e.message()));
        // A lock must be reported as the file being in use, never as a file that is not a
        // database.
        QVERIFY2(!e.message().contains(QStringLiteral("不是可用的数据库文件")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(db.folder())), qPrintable(e.message()));
    }
    holder.closeWriteChannel();
    // The shell is waited for so that the lock is surely gone before the second open.
    QVERIFY(holder.waitForFinished(10000));
    // Once the other program lets go, the same file opens with its rows.
    MainBooks books(db.path());
    // The single row inserted above shows the same file opened fully this time.
    QCOMPARE(books.recipients().rowCount(), 1);
}

void TestDatabase::goodFileOpensAllThreeBooks()
{
    test::TestDatabase db;
    db.insert(QStringLiteral("outr"), {{{"姓名", "寄件人"}}});
    db.insert(QStringLiteral("excel"), {{{"姓名", "导入一"}}, {{"姓名", "导入二"}}});
    // The counts show the mapping: outr holds senders (one), inr recipients (none), excel imports
    // (two).
    MainBooks books(db.path());
    QCOMPARE(books.senders().rowCount(), 1);
    QCOMPARE(books.recipients().rowCount(), 0);
    QCOMPARE(books.imports().rowCount(), 2);
    QCOMPARE(books.senders().value(QStringLiteral("姓名")), QStringLiteral("寄件人"));
}

void TestDatabase::journalModeIsDelete()
{
    test::TestDatabase db;
    // The file is switched to WAL first. A default connection reporting delete shows that opening
    // switches it back.
    db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    {
        DatabaseConnection connection(db.path(), QStringLiteral("journal"));
        QCOMPARE(sqlite::textRows(connection.sqlite(), QStringLiteral("PRAGMA journal_mode")),
                 QList<QStringList>{{QStringLiteral("delete")}});
    }
}

void TestDatabase::fileThatCannotBeUsed_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a folder named data.mdb") << "folder" << "“data.mdb”是一个文件夹，不是数据库文件";
    QTest::newRow("no permission to read") << "unreadable" << "没有权限读取数据库文件“data.mdb”";
    QTest::newRow("read-only file") << "read-only" << "数据库文件“data.mdb”是只读的";
    QTest::newRow("read-only folder") << "read-only folder" << "所在的文件夹不允许写入";
}

void TestDatabase::fileThatCannotBeUsed()
{
    QFETCH(QString, setup);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    // chmod takes paths in the file system's encoding, hence the encoded forms.
    const QByteArray folderPath = QFile::encodeName(dir.path());
    const QByteArray filePath = QFile::encodeName(path);
    // Without search permission on the folder, the unprivileged user would fail on the folder in
    // every row instead of on the cause each row names.
    QVERIFY(::chmod(folderPath.constData(), 0755) == 0); // others may enter, as a program folder
    if (setup == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data.mdb")));
    } else {
        QVERIFY(test::createFromSchema(path));
        // Unreadable gets 0000 and read-only gets 0444. Any other setup gets 0666, so in the
        // read-only folder case only the folder stops writing.
        const mode_t mode = setup == QLatin1String("unreadable") ? 0000 : setup == QLatin1String("read-only") ? 0444 : 0666;
        QVERIFY(::chmod(filePath.constData(), mode) == 0);
        if (setup == QLatin1String("read-only folder")) // the file itself writable by all
            QVERIFY(::chmod(folderPath.constData(), 0555) == 0);
    }
    // The guard is declared after dir, so it is destroyed first. Permissions are restored before
    // QTemporaryDir removes the folder, even after a failure or a skip.
    struct GiveBack {
        QByteArray folder, file;
        ~GiveBack()
        {
            ::chmod(folder.constData(), 0755);
            ::chmod(file.constData(), 0644);
        }
    } giveBack{folderPath, filePath};
    // Stays empty if start-up succeeds, and then the contains check below fails.
    QString message;
    {
        // Scoped so that root is regained right after the attempt; QSKIP also leaves through this
        // scope, so the destructor still runs.
        AsUnprivilegedUser user;
        if (!user.bound())
            QSKIP("running as root and cannot act as an unprivileged user");
        try {
            MainBooks books(path);
        } catch (const StartupError& e) {
            message = e.message();
        }
    }
    QVERIFY2(message.contains(expected), qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(dir.path())), qPrintable(message));
    // None of these causes may be reported as a damaged database.
    QVERIFY(!message.contains(QStringLiteral("不是可用的数据库文件")));
}

void TestDatabase::somethingElseThanAFile_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a pipe named data.mdb") << "fifo" << "“data.mdb”不是普通文件";
    QTest::newRow("a link to a pipe") << "link to fifo" << "“data.mdb”不是普通文件";
    QTest::newRow("a pipe named like its journal") << "fifo journal" << "旁边的“data.mdb-journal”不是普通文件";
    QTest::newRow("a folder named like its journal") << "folder journal" << "旁边的“data.mdb-journal”不是普通文件";
}

void TestDatabase::somethingElseThanAFile()
{
    // Opening a pipe blocks until someone writes to it: these must be refused, not waited on.
    QFETCH(QString, setup);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    // Used only by the link case. The link target is the relative name "pipe", which resolves
    // inside the same folder.
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("pipe")));
    if (setup == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
    } else if (setup == QLatin1String("link to fifo")) {
        QVERIFY(::mkfifo(pipe.constData(), 0644) == 0);
        QVERIFY(QFile::link(QStringLiteral("pipe"), path));
    } else {
        QVERIFY(test::createFromSchema(path));
        // A journal stands beside the file under its name plus "-journal". The test checks that a
        // pipe or folder there is refused too.
        const QString journal = path + QStringLiteral("-journal");
        if (setup == QLatin1String("fifo journal"))
            QVERIFY(::mkfifo(QFile::encodeName(journal).constData(), 0644) == 0);
        else
            QVERIFY(QDir().mkdir(journal));
    }
    // Both access modes must refuse at once; read-only must not wait on the pipe either.
    for (const auto access : {DatabaseConnection::Access::ReadOnly, DatabaseConnection::Access::ReadWrite}) {
        const QString message = openingError(path, access);
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY2(message.contains(QDir::toNativeSeparators(dir.path())), qPrintable(message));
    }
}

void TestDatabase::engineNeverWaitsOnAPipe()
{
    // A pipe put in the file's place after the program's own check: SQLite's open, which
    // follows, must refuse it too rather than wait for a writer.
    test::TestDatabase db;
    QTemporaryDir dir;
    // The pipe lives in its own folder under the name data.mdb. The TestDatabase is used only for
    // the plain-file check at the end.
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("data.mdb")));
    QVERIFY(::mkfifo(pipe.constData(), 0644) == 0);
    for (const auto access : {sqlite::Connection::Access::ReadOnly, sqlite::Connection::Access::ReadWrite}) {
        try {
            // Using sqlite::Connection directly bypasses DatabaseConnection's own checks, so only
            // the engine's open is tested. The SELECT makes the engine actually read the file,
            // since SQLite opens files lazily.
            sqlite::Connection raw(QFile::decodeName(pipe), access);
            sqlite::textRows(raw, QStringLiteral("SELECT count(*) FROM sqlite_schema"));
            QFAIL("a pipe was opened as a database");
        } catch (const sqlite::Error& e) {
            // The primary code alone is compared, so any extended variant of the can't-open code
            // is accepted.
            QCOMPARE(e.primaryCode(), sqlite::kCantOpen);
        }
    }
    // Plain files open as before.
    sqlite::Connection plain(db.path(), sqlite::Connection::Access::ReadOnly);
    QCOMPARE(sqlite::textRows(plain, QStringLiteral("SELECT count(*) FROM inr")), QList<QStringList>{{QStringLiteral("0")}});
}

void TestDatabase::booksMustBePlainTables_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // This recursive CTE has no stop condition. Reading a view built on it would never finish, so
    // the view must be refused by its kind before any row is read.
    const QString endless = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) ");
    QTest::newRow("a view that never ends")
        << QStringLiteral("DROP TABLE inr; CREATE VIEW inr AS ") + endless +
               QStringLiteral("SELECT x AS 姓名, '' AS 城市, '' AS 收件单位, '' AS 邮编, '' AS 地址, '' AS 手机, '' AS 电话, "
                              "'' AS 内件品名, '' AS 数量, '' AS 运单号, '' AS 备注 FROM c;")
        << "中的“inr”是视图，不是数据表";
    QTest::newRow("a virtual table")
        << "DROP TABLE excel; CREATE VIRTUAL TABLE excel USING fts5(姓名, 城市, 收件单位, 邮编, 地址, 手机, 电话, 内件品名, 数量, 运单号, 备注);"
        << "中的“excel”是虚拟表，不是数据表";
    // The table keeps the book's columns but drops the rowid, which the message must name.
    QTest::newRow("a table without rowid")
        << "DROP TABLE outr; CREATE TABLE outr (姓名 TEXT PRIMARY KEY, 城市, 寄件单位, 邮编, 地址, 手机, 电话, 签名, 备注, 年, 月, 日) WITHOUT ROWID;"
        << "数据表“outr”是没有行号（WITHOUT ROWID）的表";
}

void TestDatabase::booksMustBePlainTables()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    QVERIFY(test::createFromSchema(path));
    // The statements go through the shell, so the file is altered before DatabaseConnection ever
    // sees it.
    QVERIFY(runSqlite(path, sql));
    for (const auto access : {DatabaseConnection::Access::ReadOnly, DatabaseConnection::Access::ReadWrite}) {
        const QString message = openingError(path, access);
        QVERIFY2(message.contains(expected), qPrintable(message));
        QVERIFY2(message.contains(QDir::toNativeSeparators(dir.path())), qPrintable(message));
    }
}

void TestDatabase::runawayStatementIsStopped()
{
    // A trigger that never ends, at the program's own statement limit.
    test::TestDatabase db;
    db.insert(QStringLiteral("inr"), {{{"姓名", "已有"}}});
    // The trigger fires on every insert into inr and counts an endless CTE. Any append therefore
    // runs until the statement limit stops it.
    db.exec(QStringLiteral("CREATE TRIGGER spin AFTER INSERT ON inr BEGIN SELECT count(*) FROM "
                           "(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); END"));
    // No limit is passed here, so the connection's default limit is the one reached.
    DatabaseConnection connection(db.path(), QStringLiteral("runaway"));
    BookQuery query(connection, BookTable::Recipients);
    query.reopen(statements::selectAll(BookTable::Recipients));
    try {
        query.append({{QStringLiteral("姓名"), QStringLiteral("新来的")}});
        QFAIL("a statement that never ends came back as done");
    } catch (const DatabaseError& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("数据库操作耗时过长，已被中止。")), qPrintable(e.message()));
    }
    // The count is still the one row inserted before the trigger existed, so the stopped insert
    // left no row behind.
    QCOMPARE(db.count(QStringLiteral("inr")), 1);
    // The connection goes on working after the stop.
    query.reopen(statements::selectAll(BookTable::Recipients));
    // Reopening after the stop shows the same connection still runs statements.
    QCOMPARE(query.rowCount(), 1);
}

void TestDatabase::cutOffWriteIsRolledBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    QByteArray before;
    QStringList names;
    {
        test::TestDatabase source;
        fillRecipients(source, 400);
        // The names are read in a lambda so that its connection is closed before the file is
        // copied.
        names = [&] {
            DatabaseConnection connection(source.path(), QStringLiteral("names"), DatabaseConnection::Access::ReadOnly);
            return namesOf(connection);
        }();
        // The copy is the file the test damages; the source is discarded when the scope ends.
        QVERIFY(QFile::copy(source.path(), path));
    }
    before = contents(path);
    QVERIFY(killWriterMidTransaction(path));
    // A changed file together with a journal means the pages in the file no longer match the
    // committed book.
    QVERIFY(contents(path) != before); // part of the transaction is in the file

    // Reading (as the command line does) rolls the write back first and reads the whole book.
    DatabaseConnection connection(path, QStringLiteral("recovered"), DatabaseConnection::Access::ReadOnly);
    QCOMPARE(namesOf(connection), names);
    // After a read-only open the journal is gone, the bytes equal the pre-transaction snapshot and
    // the integrity check passes, showing the rollback was complete.
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
    QCOMPARE(contents(path), before);
    QCOMPARE(sqlite::textRows(connection.sqlite(), QStringLiteral("PRAGMA integrity_check")),
             QList<QStringList>{{QStringLiteral("ok")}});
}

void TestDatabase::cutOffWriteInAReadOnlyPlace()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    {
        test::TestDatabase source;
        fillRecipients(source, 400);
        QVERIFY(QFile::copy(source.path(), path));
    }
    QVERIFY(killWriterMidTransaction(path));
    // The half-written bytes are kept so the end can show nothing was rolled back.
    const QByteArray halfWritten = contents(path);
    const QByteArray folderPath = QFile::encodeName(dir.path());
    QVERIFY(::chmod(folderPath.constData(), 0555) == 0);
    // With the folder 0555 and the file 0444, the unprivileged user can neither rewrite the file
    // nor delete the journal, so rollback is impossible.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    // Only the folder's mode is restored, because a read-only file can still be deleted from a
    // writable folder.
    struct GiveBack {
        QByteArray folder;
        ~GiveBack() { ::chmod(folder.constData(), 0755); }
    } giveBack{folderPath};
    QString message;
    {
        AsUnprivilegedUser user;
        if (!user.bound())
            QSKIP("running as root and cannot act as an unprivileged user");
        message = openingError(path, DatabaseConnection::Access::ReadOnly);
    }
    // The message must name the interruption and the journal, and say that the place is read-only
    // and cannot be recovered.
    QVERIFY2(message.contains(QStringLiteral("上次写入时被中断")) && message.contains(QStringLiteral("“data.mdb-journal”")) &&
                 message.contains(QStringLiteral("只读的，无法恢复")),
             qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(dir.path())), qPrintable(message));
    QVERIFY(!message.contains(QStringLiteral("不是可用的数据库文件")));
    QCOMPARE(contents(path), halfWritten);
    // The journal must survive, so a later open with write access can still roll back.
    QVERIFY(QFileInfo::exists(path + QStringLiteral("-journal")));
}

void TestDatabase::walFileIsNotReadInPlace()
{
    test::TestDatabase db;
    db.insert(QStringLiteral("inr"), {{{"姓名", "日志"}}});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    QVERIFY(QFile::copy(db.path(), path));
    // The shell switches the copy to WAL, a mode that stays recorded in the file itself.
    QVERIFY(runSqlite(path, QStringLiteral("PRAGMA journal_mode=WAL;")));
    const QByteArray before = contents(path);
    const QString message = openingError(path, DatabaseConnection::Access::ReadOnly);
    QVERIFY2(message.contains(QStringLiteral("处于 WAL 日志模式")) && message.contains(QStringLiteral("PRAGMA journal_mode=DELETE")),
             qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(dir.path())), qPrintable(message));
    // Only data.mdb is listed, so the read-only open created no companion files such as -wal or
    // -shm.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("data.mdb")});
    QCOMPARE(contents(path), before);
    // The desktop program, which writes, switches the file back and leaves nothing beside it.
    {
        // A default connection has write access: it reads the row and switches the file back to
        // delete mode.
        DatabaseConnection connection(path, QStringLiteral("switch"));
        QCOMPARE(namesOf(connection), QStringList{QStringLiteral("日志")});
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("data.mdb")});
    // After the switch the same read-only open succeeds, which openingError shows as an empty
    // message.
    QCOMPARE(openingError(path, DatabaseConnection::Access::ReadOnly), QString());
}

void TestDatabase::engineErrorsComeAfterOurSentence()
{
    test::TestDatabase db;
    fillRecipients(db, 400);
    DatabaseConnection connection(db.path(), QStringLiteral("engine"), DatabaseConnection::Access::ReadOnly);
    BookQuery query(connection, BookTable::Recipients);
    // Returns the DatabaseError message from reopen, or an empty string when the statement worked.
    const auto failure = [&query](const Statement& statement) {
        try {
            query.reopen(statement);
        } catch (const DatabaseError& e) {
            return e.message();
        }
        return QString();
    };
    // A 60000-character search term makes the engine reject the LIKE pattern as too complex. The
    // message starts with the program's sentence, then the separator and the engine's English
    // words.
    QString message = failure(statements::search(BookTable::Recipients, QStringLiteral("姓名"), QString(60000, QLatin1Char('x'))));
    QVERIFY2(message.startsWith(QStringLiteral("查询文字太长或通配符太多，数据库无法执行这次查询。\n详细信息：LIKE or GLOB pattern too complex")),
             qPrintable(message));

    // Pages of rows overwritten behind the connection's back.
    {
        QFile f(db.path());
        // With more than 8 × 4096 bytes in the file, the overwrite from 16384 to 28672 lies within
        // the rows. The write happens while the read-only connection is still open.
        QVERIFY(f.open(QIODevice::ReadWrite) && f.size() > 8 * 4096);
        f.seek(4 * 4096);
        f.write(QByteArray(3 * 4096, '\xA5'));
    }
    message = failure(statements::selectAll(BookTable::Recipients));
    QVERIFY2(message.startsWith(QStringLiteral("数据库文件已损坏，无法读取其中的数据。\n详细信息：database disk image is malformed")),
             qPrintable(message));
}

void TestDatabase::failedOpenLeavesNoConnectionBehind()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    QVERIFY(test::createFromSchema(path));
    QVERIFY(runSqlite(path, QStringLiteral("DROP TABLE excel;")));
    // Snapshot of the live-connection list. After both failed opens it must be unchanged, so no
    // half-built connection stays registered.
    const std::vector<DatabaseConnection*> before = DatabaseConnection::all();
    for (const auto access : {DatabaseConnection::Access::ReadOnly, DatabaseConnection::Access::ReadWrite})
        QVERIFY(openingError(path, access).contains(QStringLiteral("缺少数据表“excel”")));
    QCOMPARE(DatabaseConnection::all(), before);
    // Nor is the file still held open by a handle left over.
    QCOMPARE(descriptorsOn(path), 0);
}

void TestDatabase::anotherConnectionWorksOnAnotherThread_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QStringList>("names"); // in the book afterwards
    // Read-write ends with both names. Read-only keeps only the one inserted before, because the
    // worker's insert fails.
    QTest::newRow("read-write") << false << QStringList{"张三", "李四"};
    QTest::newRow("read-only") << true << QStringList{"张三"};
}

void TestDatabase::anotherConnectionWorksOnAnotherThread()
{
    QFETCH(bool, readOnly);
    QFETCH(QStringList, names);
    const auto access = readOnly ? DatabaseConnection::Access::ReadOnly : DatabaseConnection::Access::ReadWrite;
    test::TestDatabase db;
    db.insert(QStringLiteral("inr"), {{{"姓名", "张三"}}});
    // The fourth argument is the statement limit that the worker is expected to inherit.
    DatabaseConnection window(db.path(), QStringLiteral("window"), access, 1'000'000);
    // The checks below show the second connection gets its own name but the same file and access.
    const std::unique_ptr<DatabaseConnection> worker = window.openAnother(QStringLiteral("worker"));
    QVERIFY(worker->name() != window.name());
    QCOMPARE(worker->filePath(), window.filePath());
    QCOMPARE(worker->access(), access);

    // A write, and a statement within the default step limit but past the one given, on a
    // thread of their own.
    int writeFailure = 0;
    int longFailure = 0;
    // The thread captures locals by reference. It is joined before any of them are read.
    std::thread thread([&] {
        try {
            // An immediate transaction takes the write lock when it begins. On a read-only
            // connection the failure is recorded as its primary code.
            sqlite::Transaction transaction(worker->sqlite(), sqlite::Transaction::Kind::Immediate);
            worker->sqlite().execute(QStringLiteral("INSERT INTO inr(姓名) VALUES ('李四')"));
            transaction.commit();
        } catch (const sqlite::Error& e) {
            writeFailure = e.primaryCode();
        }
        try {
            // Counting to one million stays within the default limit but goes past the one given
            // at 729. Its interruption therefore shows that the worker inherited that limit.
            sqlite::textRows(worker->sqlite(),
                             QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000) "
                                            "SELECT count(*) FROM c"));
        } catch (const sqlite::Error& e) {
            // The full code is recorded, so the check against 9 needs exactly the interrupt code.
            longFailure = e.code();
        }
    });
    thread.join();
    // The same access and limit as the first connection.
    QCOMPARE(writeFailure, readOnly ? sqlite::kReadOnly : 0);
    QCOMPARE(longFailure, 9); // SQLITE_INTERRUPT
    // What it committed is in the file, for the first connection too.
    QStringList read;
    // Read through the first connection, which shows the worker's commit is visible there too.
    for (const QStringList& row : sqlite::textRows(window.sqlite(), QStringLiteral("SELECT 姓名 FROM inr ORDER BY rowid")))
        read << row.value(0);
    QCOMPARE(read, names);
    // A separate plain read-only connection confirms that the committed rows are in the file
    // itself.
    QCOMPARE(test::PlainConnection(db.path(), test::PlainConnection::Mode::ReadOnly).rows(QStringLiteral("SELECT count(*) FROM inr")),
             QList<QStringList>{{QString::number(names.size())}});
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
