// The program's one way into SQLite (books/sqlite): a statement runs again after each use, a
// busy file and SQLite's errors come back with SQLite's code and words, a transaction undoes
// what it did unless committed, and the names of the files SQLite keeps beside a database are
// the ones it uses. The files are made and read back on SQLite's C interface, apart from the
// module.
#include "support/testdatabase.h"

#include "books/sqlite/companionfiles.h"
#include "books/sqlite/connection.h"
#include "books/sqlite/error.h"
#include "books/sqlite/onlinebackup.h"
#include "books/sqlite/statement.h"
#include "books/sqlite/transaction.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace kelvaro;
using sqlite::Connection;

namespace {

// Compared with code() in statementPastItsStepsIsInterrupted, so an interrupt raised by the step
// limit must come back as this bare primary code, with no extended part.
constexpr int kInterrupted = 9;    // SQLITE_INTERRUPT
// An extended code keeps the primary code in its low byte and the detail above it: 19 | (5 << 8)
// is 19 + 1280 = 1299, so code() must report the whole extended value, not the primary 19 alone.
constexpr int kNotNull = 19 | (5 << 8); // SQLITE_CONSTRAINT_NOTNULL

// The error a call throws, or nothing.
std::optional<sqlite::Error> errorOf(const std::function<void()>& call)
{
    // Only sqlite::Error is caught; any other exception propagates out of the test function, so a
    // wrong exception type fails the test instead of reading as no error.
    try {
        call();
    } catch (const sqlite::Error& e) {
        // The Error is copied into the optional, so callers can read its code and texts after the
        // Connection or Statement that threw has gone.
        return e;
    }
    // Callers turn this into a failure with QVERIFY(error) wherever a call was expected to throw.
    return std::nullopt;
}

} // namespace

// QtTest runs init() before each slot, so every test starts from its own freshly created file.
class TestSqlite : public QObject {
    Q_OBJECT
private slots:
    void init();
    void statementRunsAgainAfterEachUse();
    void statementLeftEarlyLetsGoOfTheFileOnReset();
    void textsBindAsGiven();
    void busyFileIsToldAsBusy();
    void errorsCarrySqlitesCodeAndWords();
    void failedStepLeavesTheStatementReady();
    void neverCreatesTheFile();
    void readOnlyConnectionRefusesWrites();
    void statementPastItsStepsIsInterrupted();
    void transactionUndoesUnlessCommitted();
    void failedCommitRollsBack();
    void foreignFileCannotBeCorruptedBySql();
    void companionFilesAreTheOnesSqliteWrites();
    void onlineBackupCopiesTheWholeFile();

private:
    // One directory for the whole run, removed with the test object, so each test's file stays
    // until the end.
    QTemporaryDir m_dir;
    // Named after the running test function, so no test sees rows another left behind.
    QString m_path;
    // Plays the other program: it holds locks and open transactions on the same file while the
    // module's Connection tries to use it.
    std::unique_ptr<test::PlainConnection> m_plain;
};

void TestSqlite::init()
{
    QVERIFY(m_dir.isValid());
    // The previous test's connection is closed before the next one opens.
    m_plain.reset();
    m_path = m_dir.filePath(QStringLiteral("%1.db").arg(QTest::currentTestFunction()));
    m_plain = std::make_unique<test::PlainConnection>(m_path, test::PlainConnection::Mode::Create);
    // Table t has two nullable texts and serves most tests; the NOT NULL column of n gives a
    // constraint failure on demand.
    QVERIFY(m_plain->exec(QStringLiteral("CREATE TABLE t (a TEXT, b TEXT); CREATE TABLE n (a TEXT NOT NULL)")));
    // The result is not checked. With a zero timeout, the helper's own COMMIT fails at once on a
    // lock instead of waiting, which the tests that expect a refused commit rely on.
    m_plain->exec(QStringLiteral("PRAGMA busy_timeout = 0"));
}

void TestSqlite::statementRunsAgainAfterEachUse()
{
    Connection db(m_path, Connection::Access::ReadWrite);
    sqlite::Statement insert(db, QStringLiteral("INSERT INTO t VALUES (?, ?)"));
    // Three runs of one prepared statement. step() returning false means it finished without a
    // row, and each later bind must work without a reset by the caller.
    for (const char* a : {"一", "二", "三"}) {
        insert.bind(1, QString::fromUtf8(a));
        insert.bind(2, QStringLiteral("同"));
        QVERIFY(!insert.step());
        // Both connections must agree on the new rowid: 1, 2 and 3 on the fresh table.
        QCOMPARE(db.lastInsertRowid(), m_plain->rows(QStringLiteral("SELECT max(rowid) FROM t")).value(0).value(0).toLongLong());
    }
    // The bindings stay from one run to the next until bound again.
    insert.bind(1, QStringLiteral("四"));
    // Only parameter 1 changed; parameter 2 still holds the earlier text, giving the row (四, 同).
    QVERIFY(!insert.step());
    QCOMPARE(m_plain->rows(QStringLiteral("SELECT a, b FROM t ORDER BY rowid")),
             (QList<QStringList>{{"一", "同"}, {"二", "同"}, {"三", "同"}, {"四", "同"}}));

    // A query read to its end reads the same rows on its next run.
    sqlite::Statement select(db, QStringLiteral("SELECT a FROM t WHERE b = ? ORDER BY rowid"));
    select.bind(1, QStringLiteral("同"));
    // Two full runs: once step() has returned false, the statement starts over by itself, so the
    // second run reads all four rows again rather than none.
    for (int run = 0; run < 2; ++run) {
        QStringList read;
        while (select.step())
            read << select.columnText(0);
        QCOMPARE(read, (QStringList{"一", "二", "三", "四"}));
    }
}

void TestSqlite::statementLeftEarlyLetsGoOfTheFileOnReset()
{
    // The rows go in before the read-only connection opens.
    QVERIFY(m_plain->exec(QStringLiteral("INSERT INTO t VALUES ('一', ''), ('二', '')")));
    Connection db(m_path, Connection::Access::ReadOnly);
    sqlite::Statement select(db, QStringLiteral("SELECT a FROM t ORDER BY rowid"));
    // A single step leaves the read open, so this connection keeps its shared lock on the file.
    QVERIFY(select.step());
    QCOMPARE(select.columnText(0), QStringLiteral("一"));
    // The unfinished read holds the file: another program's commit cannot get through.
    QVERIFY(m_plain->exec(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO t VALUES ('三', '')")));
    // Refused while the open read holds its shared lock; with the zero busy timeout it fails at
    // once.
    QVERIFY(!m_plain->exec(QStringLiteral("COMMIT")));
    // reset() must release the lock even though the rows were not all read.
    select.reset();
    // The same pending transaction now commits.
    QVERIFY(m_plain->exec(QStringLiteral("COMMIT")));
    // And the statement starts over, seeing the new row.
    QStringList read;
    // Stepping after the reset starts a new read, which sees the committed third row.
    while (select.step())
        read << select.columnText(0);
    QCOMPARE(read, (QStringList{"一", "二", "三"}));
}

void TestSqlite::textsBindAsGiven()
{
    Connection db(m_path, Connection::Access::ReadWrite);
    sqlite::Statement insert(db, QStringLiteral("INSERT INTO t VALUES (?, ?)"));
    // An empty text is a text, never NULL, however it comes; NULL only when asked.
    insert.bind(1, QString());
    insert.bindNull(2);
    QVERIFY(!insert.step());
    insert.bind(1, QStringLiteral(""));
    // A named local that lives past the step that stores it; the emoji, quotes and % _ must come
    // back unchanged.
    const QString uncopied = QStringLiteral("😀 'x' \"y\" %_");
    insert.bindUncopied(2, uncopied);
    QVERIFY(!insert.step());
    // An empty QStringView bound without a copy must also give an empty text, not NULL.
    insert.bindUncopied(1, QStringView());
    // The leading zero must survive, with the value stored and read back as text.
    insert.bind(2, QStringLiteral("010000"));
    QVERIFY(!insert.step());
    // typeof() reports the storage class, so an empty text and NULL cannot be confused; the
    // expected QString() is how rows() must report that NULL.
    QCOMPARE(m_plain->rows(QStringLiteral("SELECT typeof(a), a, typeof(b), b FROM t ORDER BY rowid")),
             (QList<QStringList>{{"text", "", "null", QString()},
                                 {"text", "", "text", uncopied},
                                 {"text", "", "text", "010000"}}));
    sqlite::Statement select(db, QStringLiteral("SELECT b FROM t ORDER BY rowid"));
    QVERIFY(select.step());
    // columnText marks NULL with a null QString; columnUtf8 only has to be empty.
    QVERIFY(select.columnText(0).isNull());
    QVERIFY(select.columnUtf8(0).isEmpty());
    QVERIFY(select.step());
    // The text bound without a copy comes back as the same UTF-8 bytes.
    QCOMPARE(select.columnUtf8(0), uncopied.toUtf8());
}

void TestSqlite::busyFileIsToldAsBusy()
{
    Connection db(m_path, Connection::Access::ReadWrite);
    // With a zero timeout the module's step gives up at once on the lock, so the test neither
    // hangs nor depends on timing.
    db.setBusyTimeout(0);
    sqlite::Statement insert(db, QStringLiteral("INSERT INTO t VALUES ('一', '')"));
    // An exclusive transaction on the other connection shuts out this one entirely, so the insert
    // cannot start.
    QVERIFY(m_plain->exec(QStringLiteral("BEGIN EXCLUSIVE")));
    const std::optional<sqlite::Error> error = errorOf([&] { insert.step(); });
    QVERIFY(error);
    QCOMPARE(error->primaryCode(), sqlite::kBusy);
    QVERIFY(error->fileBusy());
    QCOMPARE(error->engineText(), QStringLiteral("database is locked"));
    // The message is a sentence of the program's own, a newline, a label, and then engineText word
    // for word.
    QCOMPARE(error->message(), QStringLiteral("数据库文件正被其他程序占用，操作没有完成。\n详细信息：database is locked"));
    // Once the other program lets go, the same statement goes through.
    QVERIFY(m_plain->exec(QStringLiteral("COMMIT")));
    // There is no reset in between: the step that threw must leave the statement able to run
    // again, and the single row shows it ran once.
    QVERIFY(!insert.step());
    QCOMPARE(m_plain->rows(QStringLiteral("SELECT a FROM t")), (QList<QStringList>{{"一"}}));
}

void TestSqlite::errorsCarrySqlitesCodeAndWords()
{
    Connection db(m_path, Connection::Access::ReadWrite);
    // Preparing alone throws for a missing table; the temporary Statement is never made.
    std::optional<sqlite::Error> error = errorOf([&] { sqlite::Statement(db, QStringLiteral("SELECT * FROM nosuch")); });
    QVERIFY(error);
    // Plain SQLITE_ERROR has no extended part, so code() is just 1.
    QCOMPARE(error->code(), 1); // SQLITE_ERROR
    QCOMPARE(error->engineText(), QStringLiteral("no such table: nosuch"));
    // The same shape as for a busy file, but the leading sentence depends on the kind of error.
    QCOMPARE(error->message(), QStringLiteral("数据库无法完成这项操作。\n详细信息：no such table: nosuch"));
    // The extended code, not only the primary one.
    sqlite::Statement insert(db, QStringLiteral("INSERT INTO n VALUES (?)"));
    insert.bindNull(1);
    error = errorOf([&] { insert.step(); });
    QVERIFY(error);
    // code() gives the full extended value of 1299, not the primary 19.
    QCOMPARE(error->code(), kNotNull);
    QCOMPARE(error->engineText(), QStringLiteral("NOT NULL constraint failed: n.a"));
    // Only the start is compared, so the SQLite text that follows is free to vary.
    QVERIFY(error->message().startsWith(QStringLiteral("数据库拒绝了这个值。\n详细信息：")));
    // execute() reports through the same Error type as Statement, carrying SQLite's text for the
    // failed statement.
    error = errorOf([&] { db.execute(QStringLiteral("INSERT INTO nosuch VALUES (1)")); });
    QVERIFY(error);
    QCOMPARE(error->engineText(), QStringLiteral("no such table: nosuch"));
}

void TestSqlite::failedStepLeavesTheStatementReady()
{
    Connection db(m_path, Connection::Access::ReadWrite);
    sqlite::Statement insert(db, QStringLiteral("INSERT INTO n VALUES (?)"));
    insert.bindNull(1);
    // The step fails on the NOT NULL column of n.
    QVERIFY(errorOf([&] { insert.step(); }));
    // Bound anew without a reset of the caller's: the failed run has ended.
    insert.bind(1, QStringLiteral("有"));
    // The single row shows that the failed run stored nothing and the retry stored its value once.
    QVERIFY(!insert.step());
    QCOMPARE(m_plain->rows(QStringLiteral("SELECT a FROM n")), (QList<QStringList>{{"有"}}));
}

void TestSqlite::neverCreatesTheFile()
{
    const QString missing = m_dir.filePath(QStringLiteral("missing.db"));
    // Both access modes must refuse a missing path; the read-write open must not create the file.
    for (const auto access : {Connection::Access::ReadWrite, Connection::Access::ReadOnly}) {
        const std::optional<sqlite::Error> error = errorOf([&] { Connection db(missing, access); });
        QVERIFY(error);
        QCOMPARE(error->primaryCode(), sqlite::kCantOpen);
        QCOMPARE(error->engineText(), QStringLiteral("unable to open database file"));
        // Checked after each attempt, so a file left by the read-write try would be caught before
        // the read-only try runs.
        QVERIFY(!QFile::exists(missing));
    }
}

void TestSqlite::readOnlyConnectionRefusesWrites()
{
    Connection db(m_path, Connection::Access::ReadOnly);
    const std::optional<sqlite::Error> error = errorOf([&] { db.execute(QStringLiteral("INSERT INTO t VALUES ('', '')")); });
    QVERIFY(error);
    // The insert reaches SQLite and is refused there with its read-only code.
    QCOMPARE(error->primaryCode(), sqlite::kReadOnly);
    // A count read on the other connection shows that nothing reached the file.
    QCOMPARE(m_plain->rows(QStringLiteral("SELECT count(*) FROM t")), (QList<QStringList>{{"0"}}));
}

void TestSqlite::statementPastItsStepsIsInterrupted()
{
    Connection db(m_path, Connection::Access::ReadOnly);
    // The step budget for statements on this connection; the recursive query below never ends by
    // itself, so only this limit stops it.
    db.limitSteps(1'000'000);
    const QString endless = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c");
    // textRows runs the statement to its end, which the budget cuts short.
    const std::optional<sqlite::Error> error = errorOf([&] { sqlite::textRows(db, endless); });
    QVERIFY(error);
    QCOMPARE(error->code(), kInterrupted);
    QVERIFY(error->message().startsWith(QStringLiteral("数据库操作耗时过长，已被中止。")));
    // The count starts again with each statement: one that stays below the limit runs whole,
    // however many ran before it.
    const QString bounded = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 20000) "
                                           "SELECT count(*) FROM c");
    // Several runs on the same connection after the interrupted one, each of which must return its
    // full count.
    for (int run = 0; run < 5; ++run)
        QCOMPARE(sqlite::textRows(db, bounded), (QList<QStringList>{{"20000"}}));
}

void TestSqlite::transactionUndoesUnlessCommitted()
{
    Connection db(m_path, Connection::Access::ReadWrite);
    {
        // The transaction begins on construction, so inTransaction() is already true.
        sqlite::Transaction transaction(db);
        QVERIFY(db.inTransaction());
        db.execute(QStringLiteral("INSERT INTO t VALUES ('撤销', '')"));
    }
    // Leaving the scope without commit() rolled back the insert and ended the transaction.
    QVERIFY(!db.inTransaction());
    // The prepare throws after an insert, and unwinding must roll back the immediate transaction
    // as well.
    try {
        sqlite::Transaction transaction(db, sqlite::Transaction::Kind::Immediate);
        db.execute(QStringLiteral("INSERT INTO t VALUES ('也撤销', '')"));
        sqlite::Statement(db, QStringLiteral("SELECT * FROM nosuch"));
        QFAIL("a missing table was prepared");
    } catch (const sqlite::Error&) {
    }
    {
        // A new transaction can begin here only because the failed one ended during unwinding.
        sqlite::Transaction transaction(db);
        db.execute(QStringLiteral("INSERT INTO t VALUES ('留下', '')"));
        transaction.commit();
    }
    // Only the committed row is in the file; neither rolled-back insert left anything.
    QCOMPARE(m_plain->rows(QStringLiteral("SELECT a FROM t")), (QList<QStringList>{{"留下"}}));
}

void TestSqlite::failedCommitRollsBack()
{
    Connection db(m_path, Connection::Access::ReadWrite);
    db.setBusyTimeout(0);
    QVERIFY(m_plain->exec(QStringLiteral("INSERT INTO t VALUES ('原有', '')")));
    // Another program's unfinished read keeps the commit from writing the file.
    QVERIFY(m_plain->exec(QStringLiteral("BEGIN; SELECT count(*) FROM t")));
    sqlite::Transaction transaction(db);
    db.execute(QStringLiteral("DELETE FROM t"));
    // The commit fails with a busy error instead of leaving the transaction open for a retry.
    const std::optional<sqlite::Error> error = errorOf([&] { transaction.commit(); });
    QVERIFY(error);
    QVERIFY(error->fileBusy());
    // The module has rolled back, so the connection is out of its transaction.
    QVERIFY(!db.inTransaction());
    QVERIFY(m_plain->exec(QStringLiteral("COMMIT")));
    // The row is still there because the delete was rolled back.
    QCOMPARE(m_plain->rows(QStringLiteral("SELECT a FROM t")), (QList<QStringList>{{"原有"}}));
}

void TestSqlite::foreignFileCannotBeCorruptedBySql()
{
    // writable_schema lets SQL rewrite the schema table directly; the update would replace table
    // t's definition with text that is not SQL.
    const QString corrupting = QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'x' WHERE name = 't'");
    {
        // Trust::Foreign must refuse this; the test only needs an error, whichever of the two
        // statements raises it.
        Connection db(m_path, Connection::Access::ReadWrite, Connection::Trust::Foreign);
        QVERIFY(errorOf([&] { db.execute(corrupting); }));
    }
    // integrity_check on the other connection still answers ok, so the file was left intact.
    QCOMPARE(m_plain->rows(QStringLiteral("PRAGMA integrity_check")), (QList<QStringList>{{"ok"}}));
}

void TestSqlite::companionFilesAreTheOnesSqliteWrites()
{
    using sqlite::Companion;
    // A write under way keeps its rollback journal beside the file.
    Connection db(m_path, Connection::Access::ReadWrite);
    {
        // In the default rollback-journal mode, an uncommitted write keeps its journal on disk.
        sqlite::Transaction transaction(db);
        db.execute(QStringLiteral("INSERT INTO t VALUES ('', '')"));
        // companionOf must name exactly the file SQLite made.
        QVERIFY(QFile::exists(sqlite::companionOf(m_path, Companion::Journal)));
    }
    // In WAL mode, the log and its shared-memory index.
    db.execute(QStringLiteral("PRAGMA journal_mode = WAL; INSERT INTO t VALUES ('', '')"));
    QVERIFY(QFile::exists(sqlite::companionOf(m_path, Companion::Wal)));
    QVERIFY(QFile::exists(sqlite::companionOf(m_path, Companion::SharedMemory)));
    QStringList suffixes;
    // kCompanions keeps a fixed order: journal, WAL, shared memory.
    for (const Companion companion : sqlite::kCompanions)
        suffixes << sqlite::suffixOf(companion);
    QCOMPARE(suffixes, (QStringList{"-journal", "-wal", "-shm"}));
}

void TestSqlite::onlineBackupCopiesTheWholeFile()
{
    QVERIFY(m_plain->exec(QStringLiteral("INSERT INTO t VALUES ('一', '甲'), ('二', '乙')")));
    const QString copyPath = m_dir.filePath(QStringLiteral("copy.db"));
    // The empty file must exist first, since a Connection never creates one; SQLite treats a
    // zero-length file as an empty database.
    QFile(copyPath).open(QIODevice::WriteOnly);
    {
        Connection source(m_path, Connection::Access::ReadOnly, Connection::Trust::Foreign);
        Connection copy(copyPath, Connection::Access::ReadWrite, Connection::Trust::Foreign);
        sqlite::copyDatabase(source, copy);
    }
    // Opened only after the block, once both module connections have closed.
    test::PlainConnection copy(copyPath, test::PlainConnection::Mode::ReadOnly);
    QCOMPARE(copy.rows(QStringLiteral("SELECT a, b FROM t ORDER BY rowid")), (QList<QStringList>{{"一", "甲"}, {"二", "乙"}}));
    // A copy it cannot write is told with SQLite's code.
    Connection source(m_path, Connection::Access::ReadOnly);
    // The read-only target opens because the file exists; the backup fails when it tries to write
    // into it.
    Connection readOnly(copyPath, Connection::Access::ReadOnly);
    const std::optional<sqlite::Error> error = errorOf([&] { sqlite::copyDatabase(source, readOnly); });
    QVERIFY(error);
    QCOMPARE(error->primaryCode(), sqlite::kReadOnly);
    QCOMPARE(error->engineText(), QStringLiteral("attempt to write a readonly database"));
}

QTEST_GUILESS_MAIN(TestSqlite)
#include "tst_sqlite.moc"
