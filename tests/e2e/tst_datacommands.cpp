// kelvaro export, backup and restore run as a user runs them, on a temporary data.mdb: the
// workbook judged by xlrd and ssconvert, the database files by the sqlite3 program; kills,
// full disks and read-only places included.
#include "support/process.h"
#include "support/testdatabase.h"
#include "support/workbookreaders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The eleven inr columns in table order: the title row every exported sheet must start with.
const QStringList kTitles = {"姓名", "城市", "收件单位", "邮编", "地址", "手机", "电话", "内件品名", "数量", "运单号", "备注"};

using Result = kelvaro::test::ProcessResult;

Result run(const QStringList& arguments, const QString& folder)
{
    // Allows 120 seconds per run, as exports and restores of the large books below take a while.
    return kelvaro::test::runProgram(qEnvironmentVariable("KELVARO_EXECUTABLE"), arguments, folder, 120000);
}

// The sqlite3 program's answer to statements on a file.
QString sqlite(const QString& path, const QString& sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {path, sql});
    // On a timeout the text "timed out" stands in for the answer, so comparisons fail visibly
    // rather than hang.
    if (!process.waitForFinished(120000))
        return QStringLiteral("timed out");
    // Standard error is appended, so an error from sqlite3 shows up in the comparison instead of
    // an empty string.
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

// The SHA-256 of the file, or empty when it cannot be opened; compared before and after a run to
// show data.mdb was not changed.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

QStringList listing(const QString& folder)
{
    // Hidden entries are included, so temporary files and journals left by a run are seen; the
    // names are sorted so two listings compare equal.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// The sqlite3 program, kept running with a script on its input: a writer of another program.
class SqliteShell {
public:
    explicit SqliteShell(const QString& path)
    {
        // Starts sqlite3 on the file with no script, so it reads statements from its input for as
        // long as it runs.
        m_process.start(QStringLiteral("sqlite3"), {path});
    }
    ~SqliteShell()
    {
        // Killed at scope exit, so a test that returns early does not leave a shell holding a lock
        // or a transaction.
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    // Sends statements and waits until the shell prints the marker the last one selects.
    bool runUntil(const QByteArray& statements, const QByteArray& marker)
    {
        // Waits for the start here, as the constructor does not.
        if (!m_process.waitForStarted(10000))
            return false;
        // The marker is printed only once every statement before it has run, so seeing it means
        // the work is done.
        m_process.write(statements + "\nSELECT '" + marker + "';\n");
        QByteArray out;
        // Gathers output until the marker appears, giving up after 60 seconds without output.
        while (!out.contains(marker) && m_process.waitForReadyRead(60000))
            out += m_process.readAllStandardOutput();
        return out.contains(marker);
    }
    void kill()
    {
        // SIGKILL: an open transaction is cut off where it stands, leaving its journal behind.
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    void finish(const QByteArray& statements)
    {
        // .quit and closing input let the shell end by itself after the statements, e.g. after a
        // COMMIT.
        m_process.write(statements + "\n.quit\n");
        m_process.closeWriteChannel();
        m_process.waitForFinished(30000);
    }

private:
    QProcess m_process;
};

// Waits until a file whose name starts with prefix appears in folder; its name, or empty.
QString waitForFile(const QString& folder, const QString& prefix, QProcess& running)
{
    // QProcess learns that the program ended only in its own calls.
    while (running.state() != QProcess::NotRunning && !running.waitForFinished(0)) {
        // The prefix itself is skipped, as it ends in a dot and is never the full name of a file.
        for (const QString& name : listing(folder))
            if (name.startsWith(prefix) && name != prefix)
                return name;
        // Polls every 200 microseconds, so a short-lived temporary file is still caught.
        QThread::usleep(200);
    }
    // Empty when the run ended without such a file appearing.
    return {};
}

// A small file system of its own (a tmpfs) that can fill up or be read-only; needs root.
class SmallDisk {
public:
    SmallDisk(const QString& options)
    {
        // The mount point lies inside a temporary folder that goes away with the object.
        m_path = m_base.filePath(QStringLiteral("disk"));
        QDir().mkpath(m_path);
        QProcess mount;
        mount.start(QStringLiteral("mount"), {"-t", "tmpfs", "-o", options, "tmpfs", m_path});
        // Mounted only when mount exited normally with code 0; otherwise its error text is kept,
        // so the test can say why it skips.
        m_mounted = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
        if (!m_mounted)
            m_error = QString::fromUtf8(mount.readAllStandardError()).trimmed();
    }
    ~SmallDisk()
    {
        // Unmounts before m_base's destructor removes the folder, since members are destroyed
        // after the destructor body runs.
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_path});
    }
    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }

private:
    QTemporaryDir m_base;
    QString m_path;
    bool m_mounted = false;
    QString m_error;
};

} // namespace

class TestDataCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void exportWritesTheListedRows_data();
    void exportWritesTheListedRows();
    void exportOfMoreRowsThanASheetReadsBackWhole();
    void exportThenImportGivesTheSameRows();
    void exportAndBackupRefuse_data();
    void exportAndBackupRefuse();
    void badUsage_data();
    void badUsage();
    void backupHoldsTheCommittedDatabaseWhileAnotherWrites();
    void backupWaitsForAWriterThatHoldsTheFile_data();
    void backupWaitsForAWriterThatHoldsTheFile();
    void restoreRefusesAnythingButAGoodBackup_data();
    void restoreRefusesAnythingButAGoodBackup();
    void restoreInstallsTheBackupAndKeepsTheOldFile();
    void killedRestoreLeavesTheOldOrTheNewDatabase();
    void restoreWhileAnotherProgramWritesInstallsOneOfItsCommits_data();
    void restoreWhileAnotherProgramWritesInstallsOneOfItsCommits();
    void restoreReadsTheWalBesideTheFile();
    void restoreAfterAWriteThatWasKilled_data();
    void restoreAfterAWriteThatWasKilled();
    void leftoversOfAKilledRunGoAtTheNextRun_data();
    void leftoversOfAKilledRunGoAtTheNextRun();
    void fullDisk_data();
    void fullDisk();

private:
    kelvaro::test::TestDatabase m_db;
    QTemporaryDir m_out;
};

// The rows hold values that must stay text in a workbook: 000123 with leading zeros, a 手机 with a
// dash, a 19-digit 运单号 (beyond the 16 digits a double holds exactly), a tab, and an address with a
// comma, quotes and a newline.
void TestDataCommands::initTestCase()
{
    QVERIFY(m_db.isValid());
    m_db.insert(QStringLiteral("inr"), {
        {{"姓名", "张三"}, {"城市", "北京"}, {"手机", "13812345678"}, {"邮编", "000123"}, {"备注", "含\t制表符"}},
        {{"姓名", "王\"五\""}, {"城市", "上海"}, {"手机", "0571-88888888"}, {"地址", "逗号,引号\"换行\n"}},
        {{"姓名", "张六"}, {"城市", "广州"}, {"运单号", "1234567890123456789"}},
    });
    QVERIFY(m_out.isValid());
}

void TestDataCommands::exportWritesTheListedRows_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("every row") << QStringList{"export", "all"} << "all.xls" << QStringList{"张三", "王\"五\"", "张六"};
    QTest::newRow("a name ending in .xls") << QStringList{"export", "list.xls"} << "list.xls" << QStringList{"张三", "王\"五\"", "张六"};
    // A name already ending in .Xls, in any case, gets no second extension.
    QTest::newRow("a name ending in .Xls") << QStringList{"export", "名单.Xls"} << "名单.Xls" << QStringList{"张三", "王\"五\"", "张六"};
    QTest::newRow("a search") << QStringList{"export", "found", "--search", "姓名", "张"} << "found.xls" << QStringList{"张三", "张六"};
    // A search that finds nothing still writes a workbook with the title row alone.
    QTest::newRow("a search finding nothing") << QStringList{"export", "none", "--search", "手机", "999"} << "none.xls"
                                              << QStringList{};
}

void TestDataCommands::exportWritesTheListedRows()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, written);
    QFETCH(QStringList, names);
    // The name becomes a path in m_out, so the workbook is written outside the database's folder.
    arguments[1] = m_out.filePath(arguments[1]);
    const QByteArray database = fileHash(m_db.path());
    const Result r = run(arguments, m_db.folder());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("数据导出成功！\n"));
    QVERIFY(r.err.isEmpty());
    // An export only reads: data.mdb must hash the same afterwards.
    QCOMPARE(fileHash(m_db.path()), database);

    // Each row as the book holds it: every column, in table order.
    QList<QStringList> expected;
    // Builds the expected sheet rows from the table itself, keeping only the names this case
    // lists.
    for (const QStringList& row : m_db.rows(QStringLiteral("inr"))) {
        if (!names.contains(row.first()))
            continue;
        QStringList cells = row;
        for (QString& cell : cells)
            cell = cell.isNull() ? QString() : cell;
        // Trailing empty cells are dropped, so the expected rows match how the readers return
        // them.
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        expected << cells;
    }
    // Two independent readers must agree with the table: one through xlrd, one through ssconvert.
    for (const auto& book : {kelvaro::test::readWithXlrd(m_out.filePath(written)),
                             kelvaro::test::readWithSsconvert(m_out.filePath(written))}) {
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        // No cell may come back as a number or formula; every value was written as text.
        QVERIFY(book.nonTextCells.isEmpty());
        QCOMPARE(book.sheetNames, QStringList{"Sheet1"});
        QCOMPARE(book.sheets[0].value(0), kTitles);
        QCOMPARE(book.sheets[0].mid(1), expected);
    }
}

void TestDataCommands::exportOfMoreRowsThanASheetReadsBackWhole()
{
    kelvaro::test::TestDatabase db;
    // 65,537 rows: Chinese, quotes, commas and line breaks, numbers that must stay text,
    // and now and then a text longer than one record of the workbook.
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65537) "
                           "INSERT INTO inr(姓名, 城市, 地址, 手机, 邮编, 备注) SELECT '收件人“' || i || '”', "
                           "CASE i % 3 WHEN 0 THEN '北京' WHEN 1 THEN '上海,浦东' ELSE '' END, "
                           "'路' || i || '号\"B座\"' || char(10) || '3楼', '138' || substr('0000000' || i, -8), "
                           "substr('00000' || (i % 1000), -6), "
                           "CASE WHEN i % 20000 = 7 THEN replace(hex(zeroblob(3000)), '0', '长') ELSE NULL END FROM n"));
    const QString target = m_out.filePath(QStringLiteral("全部"));
    const Result r = run({"export", target}, db.folder());
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.startsWith(QStringLiteral("数据导出成功！\n")) && r.out.contains(QStringLiteral("共写入2个工作表")),
             qPrintable(r.out));

    // The workbook is read with FreeXL here, a third reader.
    const kelvaro::test::ReadWorkbook book = kelvaro::test::readWithFreeXL(target + ".xls");
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QCOMPARE(book.sheetNames, (QStringList{"Sheet1", "Sheet2"}));
    QVERIFY(book.nonTextCells.isEmpty());
    QCOMPARE(book.sheets[1].value(0), kTitles);
    QList<QStringList> expected;
    for (QStringList row : db.rows(QStringLiteral("inr"))) {
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
        expected << row;
    }
    QCOMPARE(expected.size(), 65537);
    // Three lines on Sheet2: its title row and the last two data rows.
    QCOMPARE(book.sheets[1].size(), 3);
    // The rows of both sheets below their title rows, compared one by one with the table in order.
    const QList<QStringList> got = book.rowsBelowTitles();
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i)
        QVERIFY2(got[i] == expected[i], qPrintable(QStringLiteral("row %1: %2").arg(i + 2).arg(got[i].join('|').left(100))));
}

void TestDataCommands::exportThenImportGivesTheSameRows()
{
    // What 数据导出 writes, 开始导入 takes back: the import book then lists what the recipient
    // book lists. (The import reads Sheet1, so this stays within one sheet.)
    kelvaro::test::TestDatabase db;
    // 5,000 rows, with 备注 holding 1e5 and =1+1 on some rows, which must come back as text rather
    // than a number or formula; every thousandth row holds a long text, and 电话 is NULL on three
    // rows out of four.
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                           "INSERT INTO inr SELECT '收件人“' || i || '”', CASE i % 2 WHEN 0 THEN '北京' ELSE 'Paris, 7e' END, "
                           "CASE WHEN i % 3 = 0 THEN '公司' || (i % 50) ELSE '' END, substr('00000' || (i % 1000), -6), "
                           "'路' || i || '号\"B座\"' || char(10) || '3楼', '138' || substr('0000000' || i, -8), "
                           "CASE WHEN i % 4 = 0 THEN '0571-' || (88880000 + i) ELSE NULL END, '衣服', '' || (i % 5 + 1), "
                           "'YT' || substr('0000000000' || i, -10), "
                           "CASE WHEN i % 1000 = 1 THEN replace(hex(zeroblob(3000)), '0', '长') WHEN i % 7 = 0 THEN '1e5' "
                           "WHEN i % 11 = 0 THEN '=1+1' ELSE '' END FROM n"));
    const Result exported = run({"export", m_out.filePath(QStringLiteral("往返"))}, db.folder());
    QCOMPARE(exported.code, 0);
    // The workbook just written is imported into the excel book.
    const Result imported = run({"import", m_out.filePath(QStringLiteral("往返.xls"))}, db.folder());
    QVERIFY2(imported.code == 0, qPrintable(imported.err));
    const QString recipients = run({"list", "inr"}, db.folder()).out;
    const QString imports = run({"list", "excel"}, db.folder()).out;
    // 5,001 lines: the header plus 5,000 rows.
    QCOMPARE(recipients.count(QLatin1Char('\n')), 5001);
    QVERIFY(recipients.contains(QStringLiteral("长长长长")));
    // The whole listing must match, so every value survived the round trip.
    QVERIFY(recipients == imports);
}

void TestDataCommands::exportAndBackupRefuse_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("target"); // prepared by the test, see below
    QTest::addColumn<QString>("why");
    // Each case is run for both commands; the target names carry the extension the command would
    // add, so the program meets the prepared object under its final name.
    for (const char* command : {"export", "backup"}) {
        const QString c = QString::fromLatin1(command);
        const QString ext = c == QLatin1String("export") ? ".xls" : ".bak";
        QTest::addRow("%s: a link to data.mdb", command) << c << "link" + ext << "就是正在使用的数据库文件，不能写在它上面";
        QTest::addRow("%s: a hard link to data.mdb", command) << c << "hard" + ext << "就是正在使用的数据库文件，不能写在它上面";
        QTest::addRow("%s: a link to data.mdb's journal", command) << c << "journal" + ext << "就是正在使用的数据库文件，不能写在它上面";
        // DB reaches data.mdb itself through a path that leaves the folder and comes back.
        QTest::addRow("%s: data.mdb by a path through ..", command) << c << "DB" << "就是正在使用的数据库文件，不能写在它上面";
        QTest::addRow("%s: a folder", command) << c << "folder" + ext << "是一个文件夹，请换一个文件名";
        QTest::addRow("%s: a folder that does not exist", command) << c << "nowhere/x" << "文件夹不存在";
        // A place that does not take writes: a read-only tmpfs.
        QTest::addRow("%s: a read-only place", command) << c << "READONLY/x" << "磁盘是只读的";
    }
}

void TestDataCommands::exportAndBackupRefuse()
{
    QFETCH(QString, command);
    QFETCH(QString, target);
    QFETCH(QString, why);
    QTemporaryDir out;
    // The database under another name: exported or backed up "onto" it, it would be lost.
    kelvaro::test::TestDatabase db;
    db.insert(QStringLiteral("inr"), {{{"姓名", "不能丢"}}});
    const QString ext = command == QLatin1String("export") ? ".xls" : ".bak";
    // A symbolic link to data.mdb under the name the command writes to.
    QVERIFY(QFile::link(db.path(), out.filePath("link" + ext)));
    // A hard link shares the database's inode, so writing to it would overwrite data.mdb under
    // another name.
    QVERIFY(::link(QFile::encodeName(db.path()).constData(), QFile::encodeName(out.filePath("hard" + ext)).constData()) == 0);
    QVERIFY(QDir(out.path()).mkdir("folder" + ext));
    // A journal there would be played into the database at its next opening.
    QVERIFY(QFile::link(db.path() + "-journal", out.filePath("journal" + ext)));
    std::unique_ptr<SmallDisk> readOnly;
    QString chosen = out.filePath(target);
    if (target == QLatin1String("DB")) {
        // data.mdb itself can only be reached by a name that already ends in the extension:
        // a database file named so.
        QVERIFY(QFile::rename(db.path(), db.folder() + "/data" + ext));
        QVERIFY(QFile::link(db.folder() + "/data" + ext, db.path()));
        chosen = db.folder() + "/../" + QFileInfo(db.folder()).fileName() + "/data" + ext;
    } else if (target.startsWith(QLatin1String("READONLY"))) {
        // Mounting needs root; without it the case is skipped with mount's own error.
        readOnly = std::make_unique<SmallDisk>(QStringLiteral("ro,size=64k"));
        if (!readOnly->mounted())
            QSKIP(qPrintable(QStringLiteral("a read-only tmpfs cannot be mounted here: ") + readOnly->error()));
        chosen = readOnly->filePath(QStringLiteral("x"));
    }
    const QByteArray database = fileHash(db.path());
    const QStringList before = listing(out.path());
    const Result r = run({command, chosen}, db.folder());
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.isEmpty());
    const QStringList lines = r.err.split(QLatin1Char('\n'));
    // The first line of standard error is the command's failure notice, the second the reason.
    QCOMPARE(lines.first(), command == QLatin1String("export") ? QStringLiteral("数据导出失败！") : QStringLiteral("数据备份失败，请重新备份！"));
    QVERIFY2(lines.value(1).contains(why), qPrintable(r.err));
    QCOMPARE(fileHash(db.path()), database);
    // The row is still there, read by sqlite3 itself rather than through the program.
    QCOMPARE(sqlite(db.path(), QStringLiteral("SELECT 姓名 FROM inr")), QStringLiteral("不能丢"));
    // No file was created in the output folder, half written or otherwise.
    QCOMPARE(listing(out.path()), before);
    if (readOnly)
        QVERIFY(listing(readOnly->path()).isEmpty());
}

void TestDataCommands::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::newRow("export without a name") << QStringList{"export"} << 2;
    QTest::newRow("export with an empty name") << QStringList{"export", ""} << 2;
    QTest::newRow("export with two names") << QStringList{"export", "a", "b"} << 2;
    QTest::newRow("export search without text") << QStringList{"export", "a", "--search", "姓名"} << 2;
    // The column exists only in outr, so this is a failed run with exit code 1, not a usage error.
    QTest::newRow("export search on no such column") << QStringList{"export", "a", "--search", "签名", "x"} << 1;
    QTest::newRow("backup without a name") << QStringList{"backup"} << 2;
    QTest::newRow("backup with two names") << QStringList{"backup", "a", "b"} << 2;
    QTest::newRow("restore without a file") << QStringList{"restore"} << 2;
    QTest::newRow("restore with two files") << QStringList{"restore", "a", "b"} << 2;
}

void TestDataCommands::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    const QStringList before = listing(m_db.folder());
    const Result r = run(arguments, m_db.folder());
    QCOMPARE(r.code, code);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(code == 1 ? r.err.contains(QStringLiteral("没有列“签名”")) : r.err.contains(QStringLiteral("用法：kelvaro")),
             qPrintable(r.err));
    // A refused command leaves nothing new beside data.mdb.
    QCOMPARE(listing(m_db.folder()), before);
}

void TestDataCommands::backupHoldsTheCommittedDatabaseWhileAnotherWrites()
{
    kelvaro::test::TestDatabase db;
    db.insert(QStringLiteral("inr"), {{{"姓名", "已保存"}}});
    // Mode 0644 on data.mdb, so the backup's permissions can be compared with it later.
    QVERIFY(QFile::setPermissions(db.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // Another program in the middle of a write: its change is not committed yet.
    QProcess writer;
    writer.start(QStringLiteral("sqlite3"), {db.path()});
    QVERIFY(writer.waitForStarted());
    // BEGIN IMMEDIATE holds the write lock but still lets others read; the INSERT is not committed
    // while the marker is printed.
    writer.write("BEGIN IMMEDIATE; INSERT INTO inr(姓名) VALUES ('未提交'); SELECT 'holding';\n");
    QVERIFY(writer.waitForReadyRead(10000));
    QCOMPARE(QString::fromUtf8(writer.readAllStandardOutput()).trimmed(), QStringLiteral("holding"));

    // The backup runs while the write is held, and is committed only afterwards.
    const Result r = run({"backup", m_out.filePath(QStringLiteral("during"))}, db.folder());
    writer.write("COMMIT;\n.quit\n");
    writer.closeWriteChannel();
    QVERIFY(writer.waitForFinished(10000));
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("数据备份成功！\n"));
    const QString backup = m_out.filePath(QStringLiteral("during.bak"));
    QCOMPARE(sqlite(backup, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // The backup has the same permissions as data.mdb.
    QCOMPARE(QFileInfo(backup).permissions(), QFileInfo(db.path()).permissions());
    // The backup holds only the committed row, not the one still pending when it ran.
    QCOMPARE(sqlite(backup, QStringLiteral("SELECT 姓名 FROM inr")), QStringLiteral("已保存"));
    // After the COMMIT data.mdb holds both rows, so the backup did not disturb the writer.
    QCOMPARE(sqlite(db.path(), QStringLiteral("SELECT count(*) FROM inr")), QStringLiteral("2"));
    // The backup is a whole database the program opens.
    QTemporaryDir other;
    // Copied under the name data.mdb, the backup opens in the program as its own database.
    QVERIFY(QFile::copy(backup, other.filePath(QStringLiteral("data.mdb"))));
    QVERIFY(run({"list", "inr"}, other.path()).out.contains(QStringLiteral("已保存")));
}

void TestDataCommands::backupWaitsForAWriterThatHoldsTheFile_data()
{
    QTest::addColumn<bool>("letsGo");
    QTest::newRow("a writer that commits after a while") << true;
    QTest::newRow("a writer that holds on") << false;
}

void TestDataCommands::backupWaitsForAWriterThatHoldsTheFile()
{
    QFETCH(bool, letsGo);
    kelvaro::test::TestDatabase db;
    db.insert(QStringLiteral("inr"), {{{"姓名", "已保存"}}});
    // Another program in the middle of a commit holds the file: no one may read it meanwhile.
    SqliteShell writer(db.path());
    // BEGIN EXCLUSIVE takes the exclusive lock at once, so readers are refused as well until the
    // writer ends.
    QVERIFY(writer.runUntil("BEGIN EXCLUSIVE; INSERT INTO inr(姓名) VALUES ('后提交的');", "holding"));
    QTemporaryDir out;
    QProcess backup;
    backup.setWorkingDirectory(db.folder());
    backup.start(qEnvironmentVariable("KELVARO_EXECUTABLE"), {"backup", out.filePath(QStringLiteral("held"))});
    QVERIFY(backup.waitForStarted());
    if (letsGo) {
        // Longer than SQLite's own wait for a lock: the backup has to try again by itself.
        backup.waitForFinished(7000);
        // The commit releases the lock; the backup must then complete by itself.
        writer.finish("COMMIT;");
    }
    if (backup.state() != QProcess::NotRunning)
        QVERIFY(backup.waitForFinished(120000));
    const QString err = QString::fromUtf8(backup.readAllStandardError());
    if (letsGo) {
        QVERIFY2(backup.exitStatus() == QProcess::NormalExit && backup.exitCode() == 0, qPrintable(err));
        QCOMPARE(listing(out.path()), QStringList{"held.bak"});
        QCOMPARE(sqlite(out.filePath(QStringLiteral("held.bak")), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QCOMPARE(sqlite(out.filePath(QStringLiteral("held.bak")), QStringLiteral("SELECT 姓名 FROM inr ORDER BY rowid")),
                 QStringLiteral("已保存\n后提交的"));
        return;
    }
    // Rolled back only after the backup gave up, so the database still has its one row.
    writer.finish("ROLLBACK;");
    QCOMPARE(backup.exitCode(), 1);
    const QStringList lines = err.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("数据备份失败，请重新备份！"));
    QVERIFY2(lines.value(1).contains(QStringLiteral("正被其他程序占用")), qPrintable(err));
    // A backup that gave up leaves no file, partial or final.
    QVERIFY(listing(out.path()).isEmpty());
    QCOMPARE(sqlite(db.path(), QStringLiteral("SELECT 姓名 FROM inr")), QStringLiteral("已保存"));
}

void TestDataCommands::restoreRefusesAnythingButAGoodBackup_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sql"); // run by the sqlite3 program on a copy of a good backup
    QTest::addColumn<QString>("why");
    // The eleven inr columns, all TEXT, as a good database declares them; the cases below change
    // one thing at a time.
    const QString recipientColumns =
        QStringLiteral("姓名 TEXT, 城市 TEXT, 收件单位 TEXT, 邮编 TEXT, 地址 TEXT, 手机 TEXT, 电话 TEXT, 内件品名 TEXT, 数量 TEXT, 运单号 TEXT, 备注 TEXT");
    // Replaces inr with a table of the given columns, for schema changes ALTER TABLE cannot make.
    const auto newRecipientBook = [](const QString& columns) {
        return QStringLiteral("DROP TABLE inr; CREATE TABLE inr(%1);").arg(columns);
    };
    QTest::newRow("a text file") << "text" << "" << "不是本程序的数据库或备份文件";
    QTest::newRow("an empty file") << "empty" << "" << "不是本程序的数据库或备份文件";
    QTest::newRow("a truncated database") << "truncated" << "" << "是已损坏的数据库";
    QTest::newRow("a damaged page") << "damaged" << "" << "是已损坏的数据库";
    // An index that no longer matches its table: every book reads, only the integrity check tells.
    QTest::newRow("an index out of step with its table")
        << "sql"
        << "CREATE INDEX 按姓名 ON inr(姓名); PRAGMA writable_schema=ON; "
           "UPDATE sqlite_schema SET sql = 'CREATE INDEX 按姓名 ON inr(城市)' WHERE name = '按姓名';"
        << "是已损坏的数据库（完整性检查未通过：";
    QTest::newRow("a database without excel") << "sql" << "DROP TABLE excel;" << "缺少数据表“excel”";
    QTest::newRow("inr is a view") << "sql" << "ALTER TABLE inr RENAME TO inr2; CREATE VIEW inr AS SELECT * FROM inr2;"
                                   << "中的“inr”不是数据表";
    QTest::newRow("a column missing") << "sql" << "ALTER TABLE outr DROP COLUMN 签名;" << "的数据表“outr”缺少列“签名”";
    // What the program cannot open: the start-up's own check.
    QTest::newRow("a book without rowid")
        << "sql"
        << "DROP TABLE outr; CREATE TABLE outr(姓名 TEXT PRIMARY KEY, 城市 TEXT, 寄件单位 TEXT, 邮编 TEXT, 地址 TEXT, 手机 TEXT, "
           "电话 TEXT, 签名 TEXT, 备注 TEXT, 年 TEXT, 月 TEXT, 日 TEXT) WITHOUT ROWID;"
        << "的数据表“outr”是没有行号（WITHOUT ROWID）的表";
    QTest::newRow("a virtual table")
        << "sql"
        << "DROP TABLE excel; CREATE VIRTUAL TABLE excel USING fts5(姓名, 城市, 收件单位, 邮编, 地址, 手机, 电话, 内件品名, 数量, 运单号, 备注);"
        << "中的“excel”不是数据表";
    // What would change or refuse the program's own writes.
    QTest::newRow("a trigger") << "sql" << "CREATE TRIGGER 清空寄件人 AFTER INSERT ON inr BEGIN DELETE FROM outr; END;"
                               << "在数据表“inr”上有触发器“清空寄件人”";
    // An INTEGER column would store text like 000123 as the number 123, losing the zeros.
    QTest::newRow("an INTEGER column") << "sql" << newRecipientBook(QString(recipientColumns).replace("邮编 TEXT", "邮编 INTEGER"))
                                       << "中列“邮编”的类型是“INTEGER”，不是文本";
    QTest::newRow("a NUMERIC column") << "sql" << newRecipientBook(QString(recipientColumns).replace("运单号 TEXT", "运单号 NUMERIC"))
                                      << "中列“运单号”的类型是“NUMERIC”，不是文本";
    QTest::newRow("an extra NOT NULL column") << "sql" << newRecipientBook(recipientColumns + ", 必填 TEXT NOT NULL")
                                              << "的数据表“inr”的列“必填”带有约束（NOT NULL）";
    QTest::newRow("a default") << "sql" << "ALTER TABLE outr ADD COLUMN 来源 TEXT DEFAULT '网店';"
                               << "的数据表“outr”的列“来源”带有约束（DEFAULT '网店'）";
    QTest::newRow("a CHECK") << "sql" << newRecipientBook(recipientColumns + ", CHECK (length(手机) = 11)")
                             << "的数据表“inr”带有约束（CHECK）";
    QTest::newRow("a primary key") << "sql" << newRecipientBook(QString(recipientColumns).replace("运单号 TEXT", "运单号 TEXT PRIMARY KEY"))
                                   << "的列“运单号”带有约束（PRIMARY KEY）";
    QTest::newRow("a collation") << "sql" << newRecipientBook(QString(recipientColumns).replace("姓名 TEXT", "姓名 TEXT COLLATE NOCASE"))
                                 << "的数据表“inr”带有约束（COLLATE）";
    QTest::newRow("a generated column") << "sql" << "ALTER TABLE inr ADD COLUMN 全称 TEXT AS (姓名 || 城市);"
                                        << "的列“全称”带有约束（GENERATED）";
    QTest::newRow("a unique index") << "sql" << "CREATE UNIQUE INDEX 手机唯一 ON inr(手机);"
                                    << "的数据表“inr”带有索引“手机唯一”（唯一索引）";
    QTest::newRow("an index on an expression") << "sql" << "CREATE INDEX 地址小写 ON inr(lower(地址));"
                                               << "的数据表“inr”带有索引“地址小写”（表达式上的索引）";
    QTest::newRow("a foreign key to a book") << "sql" << "CREATE TABLE 订单(寄件人 TEXT REFERENCES outr(姓名) ON DELETE CASCADE);"
                                             << "的数据表“订单”有外键（FOREIGN KEY）指向数据表“outr”";
    QTest::newRow("data.mdb itself") << "itself" << "" << "就是正在使用的数据库文件";
    QTest::newRow("data.mdb through a link") << "link" << "" << "就是正在使用的数据库文件";
    QTest::newRow("a folder") << "folder" << "" << "是一个文件夹";
    QTest::newRow("no such file") << "missing" << "" << "找不到所选文件";
    QTest::newRow("a named pipe") << "pipe" << "" << "不是普通文件";
    QTest::newRow("a link to a named pipe") << "link to pipe" << "" << "不是普通文件";
}

void TestDataCommands::restoreRefusesAnythingButAGoodBackup()
{
    QFETCH(QString, file);
    QFETCH(QString, sql);
    QFETCH(QString, why);
    QTemporaryDir in;
    kelvaro::test::TestDatabase db;
    db.insert(QStringLiteral("inr"), {{{"姓名", "原来的"}}});
    // A backup of a bigger book, to damage in different ways.
    kelvaro::test::TestDatabase big;
    big.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                            "INSERT INTO inr(姓名, 地址) SELECT '收件人' || i, hex(randomblob(60)) FROM n"));
    // Spaces in the case name become dashes, e.g. "link to pipe" gives link-to-pipe.bak.
    QString chosen = in.filePath(QString(file).replace(QLatin1Char(' '), QLatin1Char('-')) + ".bak");
    // True only when the whole byte array was written.
    const auto writeFile = [&chosen](const QByteArray& bytes) {
        QFile f(chosen);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QFile source(big.path());
    QVERIFY(source.open(QIODevice::ReadOnly));
    // The large database's bytes, the material for the truncated, damaged and altered files.
    const QByteArray whole = source.readAll();
    if (file == QLatin1String("text")) {
        QVERIFY(writeFile("姓名,手机\n张三,13812345678\n"));
    } else if (file == QLatin1String("empty")) {
        QVERIFY(writeFile({}));
    } else if (file == QLatin1String("truncated")) {
        // Cut to just over half, so the file begins like a database but ends before its last
        // pages.
        QVERIFY(writeFile(whole.left(whole.size() / 2 + 100)));
    } else if (file == QLatin1String("damaged")) {
        QByteArray bytes = whole;
        // Overwrites 4,096 bytes starting in the middle of the file with a pattern, leaving the
        // header intact.
        for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 4096; ++i)
            bytes[i] = static_cast<char>(i * 7);
        QVERIFY(writeFile(bytes));
    } else if (file == QLatin1String("sql")) {
        QVERIFY(writeFile(whole));
        // The statements change the copy itself; no output means sqlite3 ran them without error.
        QCOMPARE(sqlite(chosen, sql), QString());
    } else if (file == QLatin1String("pipe")) {
        QVERIFY(::mkfifo(QFile::encodeName(chosen).constData(), 0644) == 0);
    } else if (file == QLatin1String("link to pipe")) {
        QVERIFY(::mkfifo(QFile::encodeName(in.filePath("pipe")).constData(), 0644) == 0);
        QVERIFY(QFile::link(in.filePath("pipe"), chosen));
    } else if (file == QLatin1String("itself")) {
        // A relative name, which resolves against the working folder to the database itself.
        chosen = QStringLiteral("data.mdb");
    } else if (file == QLatin1String("link")) {
        QVERIFY(QFile::link(db.path(), chosen));
    } else if (file == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(chosen));
    }
    const QByteArray database = fileHash(db.path());
    const QStringList folder = listing(db.folder());
    const Result r = run({"restore", chosen}, db.folder());
    QCOMPARE(r.code, 1);
    QVERIFY(r.out.isEmpty());
    const QStringList lines = r.err.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("数据恢复失败，请重新恢复！"));
    QVERIFY2(lines.value(1).contains(why), qPrintable(r.err));
    // Nothing changed: the same file, nothing beside it.
    QCOMPARE(fileHash(db.path()), database);
    QCOMPARE(listing(db.folder()), folder);
    // The first field of the first data row is still the old name.
    QCOMPARE(run({"list", "inr"}, db.folder()).out.section(QLatin1Char('\n'), 1, 1).section(QLatin1Char('\t'), 0, 0),
             QStringLiteral("原来的"));
}

void TestDataCommands::restoreInstallsTheBackupAndKeepsTheOldFile()
{
    kelvaro::test::TestDatabase db;
    db.insert(QStringLiteral("inr"), {{{"姓名", "原来的"}}});
    kelvaro::test::TestDatabase backup;
    backup.insert(QStringLiteral("inr"), {{{"姓名", "备份里的"}, {"手机", "13812345678"}}});
    // A backup another tool left in WAL mode comes back in the program's own journal mode.
    QCOMPARE(sqlite(backup.path(), QStringLiteral("PRAGMA journal_mode=WAL")), QStringLiteral("wal"));
    // A name with a space, so the path is passed on whole.
    const QString chosen = m_out.filePath(QStringLiteral("备份 文件.bak"));
    QVERIFY(QFile::copy(backup.path(), chosen));
    const QByteArray old = fileHash(db.path());
    // Mode 0640 on data.mdb, whose group and other bits the restored file must carry over.
    QVERIFY(QFile::setPermissions(db.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

    const Result r = run({"restore", chosen}, db.folder());
    QCOMPARE(r.code, 0);
    QVERIFY(r.err.isEmpty());
    // Two lines: the success notice and the path of the kept old file, written between “ and ”.
    const QStringList lines = r.out.trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("数据恢复成功！"));
    // The path taken from between the curly quotes.
    const QString kept = lines[1].section(QStringLiteral("“"), 1).section(QStringLiteral("”"), 0, 0);
    QCOMPARE(QFileInfo(kept).absolutePath(), db.folder());
    QVERIFY2(QFileInfo(kept).fileName().startsWith(QLatin1String("data-")) && kept.endsWith(QLatin1String(".bak")), qPrintable(kept));
    // The kept file is the old data.mdb byte for byte.
    QCOMPARE(fileHash(kept), old);
    // Only the kept file and data.mdb: no journal, -wal or temporary file remains.
    QCOMPARE(listing(db.folder()), QStringList({QFileInfo(kept).fileName(), "data.mdb"}));
    QCOMPARE(sqlite(db.path(), QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
    QCOMPARE(sqlite(db.path(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // Of the group and other bits, only group read is set, as on the old file.
    QCOMPARE(QFileInfo(db.path()).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther),
             QFileDevice::Permissions(QFile::ReadGroup));
    const Result listed = run({"list", "inr"}, db.folder());
    QCOMPARE(listed.out.section(QLatin1Char('\n'), 1, 1).section(QLatin1Char('\t'), 0, 0), QStringLiteral("备份里的"));

    // The kept copy restores the old book again, keeping the restored one in its turn. The
    // copy is SQLite's: the same schema and rows, with the file's own counters in its header.
    const Result back = run({"restore", kept}, db.folder());
    QCOMPARE(back.code, 0);
    // The dumps match: the same schema and rows, even where the header counters differ.
    QCOMPARE(sqlite(db.path(), QStringLiteral(".dump")), sqlite(kept, QStringLiteral(".dump")));
    QVERIFY(sqlite(db.path(), QStringLiteral(".dump")).contains(QStringLiteral("原来的")));
    // Three files: the two kept files and data.mdb.
    QCOMPARE(listing(db.folder()).size(), 3);
}

void TestDataCommands::killedRestoreLeavesTheOldOrTheNewDatabase()
{
    kelvaro::test::TestDatabase db;
    db.insert(QStringLiteral("inr"), {{{"姓名", "旧的"}}});
    QFile oldFile(db.path());
    QVERIFY(oldFile.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = oldFile.readAll();
    oldFile.close();
    // A large backup, so that copying, checking and flushing it take a while.
    kelvaro::test::TestDatabase big;
    // 150,000 rows with 300 hex characters each, so that a run lasts long enough to be killed at
    // many points.
    big.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150000) "
                            "INSERT INTO inr(姓名, 地址, 备注) SELECT '新的' || i, hex(randomblob(100)), hex(randomblob(50)) FROM n"));
    const QString chosen = m_out.filePath(QStringLiteral("big.bak"));
    QVERIFY(QFile::copy(big.path(), chosen));
    const QByteArray oldHash = fileHash(db.path());

    // Empties the folder, removing kept files and journals too, and writes the old database back
    // for the next try.
    const auto reset = [&] {
        for (const QString& name : listing(db.folder()))
            QFile::remove(db.folder() + QLatin1Char('/') + name);
        QFile f(db.path());
        return f.open(QIODevice::WriteOnly) && f.write(oldBytes) == oldBytes.size();
    };
    QElapsedTimer timer;
    QVERIFY(reset());
    // An undisturbed run is timed first, so the kill moments can be set in proportion to it.
    timer.start();
    QCOMPARE(run({"restore", chosen}, db.folder()).code, 0);
    const qint64 whole = timer.elapsed();
    // The restored file is SQLite's copy of the backup: its rows, its own header counters.
    const QByteArray newHash = fileHash(db.path());
    QCOMPARE(sqlite(db.path(), QStringLiteral(".dump")), sqlite(chosen, QStringLiteral(".dump")));

    // Fixed early moments plus fractions of the full run; e.g. a 2,000 ms run gives kills at 400,
    // 800, 1200 ms up to 2,200 ms.
    QList<qint64> moments = {0, 2, 10, 30};
    for (int percent : {20, 40, 60, 75, 85, 90, 95, 98, 100, 103, 110})
        moments << whole * percent / 100;
    int sawOld = 0;
    int sawNew = 0;
    for (qint64 moment : moments) {
        QVERIFY(reset());
        QProcess restore;
        restore.setWorkingDirectory(db.folder());
        restore.start(qEnvironmentVariable("KELVARO_EXECUTABLE"), {"restore", chosen});
        QVERIFY(restore.waitForStarted());
        // Waits the chosen time, then kills with SIGKILL, so the program gets no chance to clean
        // up.
        QThread::msleep(static_cast<unsigned long>(moment));
        restore.kill(); // SIGKILL
        QVERIFY(restore.waitForFinished(30000));
        const QByteArray now = fileHash(db.path());
        // Never anything between: data.mdb is the old file or the new one, whole.
        QVERIFY2(now == oldHash || now == newHash, qPrintable(QStringLiteral("killed after %1 ms: data.mdb is neither").arg(moment)));
        QCOMPARE(sqlite(db.path(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        // No hot journal is left that would change the file at its next opening.
        QVERIFY(!QFile::exists(db.path() + "-journal"));
        (now == oldHash ? sawOld : sawNew) += 1;
    }
    qInfo("restore of %lld bytes took %lld ms; killed %lld times: old file %d, new file %d",
          static_cast<long long>(QFileInfo(chosen).size()), static_cast<long long>(whole),
          static_cast<long long>(moments.size()), sawOld, sawNew);
    // At least one kill must have come before the install, showing that the old file survives a
    // restore cut short.
    QVERIFY(sawOld > 0);
}

void TestDataCommands::restoreWhileAnotherProgramWritesInstallsOneOfItsCommits_data()
{
    QTest::addColumn<QString>("journalMode");
    QTest::newRow("a writer with a rollback journal") << "delete";
    QTest::newRow("a writer in WAL mode") << "wal";
}

void TestDataCommands::restoreWhileAnotherProgramWritesInstallsOneOfItsCommits()
{
    QFETCH(QString, journalMode);
    kelvaro::test::TestDatabase db;
    db.insert(QStringLiteral("inr"), {{{"姓名", "原来的"}}});
    // Rows per book; the check counts on each of the 20,000 inr rows holding the same number.
    constexpr int kRows = 20000;
    QTemporaryDir other;
    const QString source = other.filePath(QStringLiteral("live.mdb"));
    {
        kelvaro::test::TestDatabase seed;
        // A single outr row that holds the writer's commit number.
        seed.insert(QStringLiteral("outr"), {{{"姓名", "计数"}, {"备注", "0"}}});
        seed.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                 "INSERT INTO inr(姓名, 地址, 备注) SELECT '收件人' || i, hex(randomblob(60)), '0' FROM n")
                      .arg(kRows));
        QVERIFY(QFile::copy(seed.path(), source));
    }
    // Another program commits again and again: each commit writes its number into every row
    // of both books, so a copy that mixes pages of two commits shows two numbers.
    QProcess writer;
    // isolation_level=None leaves the transactions to the explicit BEGIN and COMMIT; timeout=60
    // makes the writer wait for locks instead of failing. The journal mode comes from the row.
    writer.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3, sys\n"
                                 "db = sqlite3.connect(sys.argv[1], timeout=60, isolation_level=None)\n"
                                 "db.execute('PRAGMA journal_mode=' + sys.argv[2]).fetchall()\n"
                                 "print('ready', flush=True)\n"
                                 "n = 0\n"
                                 "while True:\n"
                                 "    n += 1\n"
                                 "    db.execute('BEGIN IMMEDIATE')\n"
                                 "    db.execute('UPDATE inr SET 备注 = ?', (str(n),))\n"
                                 "    db.execute('UPDATE outr SET 备注 = ?', (str(n),))\n"
                                 "    db.execute('COMMIT')\n"),
                  source, journalMode});
    // "ready" is printed only after the journal mode is set, so the first restore meets a writer
    // in that mode.
    QVERIFY(writer.waitForReadyRead(30000));
    QCOMPARE(writer.readAllStandardOutput().trimmed(), QByteArray("ready"));
    // Kills the writer at scope exit, also when a failed check returns early.
    struct Stop {
        QProcess& process;
        ~Stop()
        {
            process.kill();
            process.waitForFinished(10000);
        }
    } stop{writer};

    // The writer's last commit as SQLite reads it from the file, with the writer's lock waited for.
    const auto committed = [&source] {
        QProcess reader;
        reader.start(QStringLiteral("sqlite3"), {"-cmd", ".timeout 30000", source, "SELECT 备注 FROM outr"});
        reader.waitForFinished(60000);
        bool number = false;
        const qint64 last = QString::fromUtf8(reader.readAllStandardOutput()).trimmed().toLongLong(&number);
        return number ? last : -1;
    };
    QStringList installed;
    for (int run = 0; run < 5; ++run) {
        const qint64 before = committed();
        QVERIFY(before >= 0);
        // The global run, since the loop variable named run hides it here.
        const Result r = ::run({"restore", source}, db.folder());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(sqlite(db.path(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QCOMPARE(sqlite(db.path(), QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
        // One commit whole: one number in every row of both books.
        QCOMPARE(sqlite(db.path(), QStringLiteral("SELECT count(*), count(DISTINCT 备注) FROM inr")),
                 QStringLiteral("%1|1").arg(kRows));
        const QString number = sqlite(db.path(), QStringLiteral("SELECT 备注 FROM outr"));
        // outr carries the same number as inr, so both books come from one commit.
        QCOMPARE(sqlite(db.path(), QStringLiteral("SELECT DISTINCT 备注 FROM inr")), number);
        // A commit the file held when the restore began, or a later one: not a stale picture.
        QVERIFY2(number.toLongLong() >= before, qPrintable(QStringLiteral("%1 < %2").arg(number).arg(before)));
        installed << number;
    }
    // The restores did not stop the writer.
    QCOMPARE(writer.state(), QProcess::Running);
    // The writer did write meanwhile.
    QVERIFY2(installed.last().toLongLong() > 0, qPrintable(installed.join(' ')));
    QVERIFY(!QFileInfo::exists(db.path() + "-wal") && !QFileInfo::exists(db.path() + "-journal"));
}

void TestDataCommands::restoreReadsTheWalBesideTheFile()
{
    kelvaro::test::TestDatabase db;
    db.insert(QStringLiteral("inr"), {{{"姓名", "原来的"}}});
    QTemporaryDir other;
    const QString chosen = other.filePath(QStringLiteral("wal.bak"));
    {
        kelvaro::test::TestDatabase source;
        // Four rows in the main file before the switch to WAL.
        source.insert(QStringLiteral("inr"), {{{"姓名", "主文件1"}}, {{"姓名", "主文件2"}}, {{"姓名", "主文件3"}}, {{"姓名", "主文件4"}}});
        QVERIFY(QFile::copy(source.path(), chosen));
    }
    // A program that wrote in WAL mode and was killed: 46 of the 50 rows are in the -wal alone.
    SqliteShell writer(chosen);
    // With automatic checkpoints off, the 46 new rows stay in the -wal and never reach the main
    // file; 4 plus 46 gives the 50 counted below.
    QVERIFY(writer.runUntil("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 46) "
                            "INSERT INTO inr(姓名) SELECT '日志' || i FROM n;",
                            "written"));
    // Killed, the shell leaves the -wal behind instead of checkpointing it on close.
    writer.kill();
    QVERIFY(QFileInfo(chosen + "-wal").size() > 0);

    const Result r = run({"restore", chosen}, db.folder());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // All 50 rows: the restore read the -wal, not only the main file.
    QCOMPARE(sqlite(db.path(), QStringLiteral("SELECT count(*) FROM inr")), QStringLiteral("50"));
    QCOMPARE(sqlite(db.path(), QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
    QCOMPARE(sqlite(db.path(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    const QStringList files = listing(db.folder());
    // Two files: data.mdb and the kept old file.
    QCOMPARE(files.size(), 2);
    QVERIFY(files.contains(QStringLiteral("data.mdb")));
    // What SQLite itself reads from the chosen file.
    QCOMPARE(sqlite(chosen, QStringLiteral("SELECT count(*) FROM inr")), QStringLiteral("50"));
}

void TestDataCommands::restoreAfterAWriteThatWasKilled_data()
{
    QTest::addColumn<QString>("writer");
    QTest::newRow("an import killed before its rows reached the file") << "import";
    QTest::newRow("a write killed after part of it reached the file") << "spilled";
}

void TestDataCommands::restoreAfterAWriteThatWasKilled()
{
    QFETCH(QString, writer);
    kelvaro::test::TestDatabase db;
    // 400 excel rows in the database, the state the kept file must show later.
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                           "INSERT INTO excel(姓名, 地址) SELECT '旧' || i, hex(randomblob(60)) FROM n"));
    kelvaro::test::TestDatabase backup;
    backup.insert(QStringLiteral("inr"), {{{"姓名", "备份里的"}}});
    const QString journal = db.path() + "-journal";
    if (writer == QLatin1String("import")) {
        const QString workbook = m_out.filePath(QStringLiteral("killed-import.csv"));
        QFile csv(workbook);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write(kTitles.join(',').toUtf8() + '\n');
        // 100,000 rows, so the import is still writing when it is killed.
        for (int i = 0; i < 100000; ++i)
            csv.write(QStringLiteral("收件人%1,杭州,某某公司,310000,西湖区文三路%1号,138%2,,茶叶,1,YT%1,\n")
                          .arg(i)
                          .arg(i, 8, 10, QLatin1Char('0'))
                          .toUtf8());
        csv.close();
        QProcess import;
        import.setWorkingDirectory(db.folder());
        import.start(qEnvironmentVariable("KELVARO_EXECUTABLE"), {"import", workbook});
        QVERIFY(import.waitForStarted());
        // The journal appears once the import starts writing; it is killed at that moment, or the
        // loop ends if it finished first.
        while (!QFileInfo::exists(journal) && import.state() != QProcess::NotRunning)
            QThread::usleep(200);
        import.kill();
        QVERIFY(import.waitForFinished(30000));
    } else {
        // A one-page cache makes SQLite write changed pages to the file before the commit.
        SqliteShell shell(db.path());
        QVERIFY(shell.runUntil("PRAGMA cache_size=1; BEGIN; UPDATE excel SET 姓名 = '改写' || rowid, 地址 = hex(randomblob(300));",
                               "spilled"));
        shell.kill();
    }
    // In both cases a hot journal lies beside data.mdb when the restore starts.
    QVERIFY(QFileInfo::exists(journal));

    const Result r = run({"restore", backup.path()}, db.folder());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString kept = r.out.section(QStringLiteral("“"), 1).section(QStringLiteral("”"), 0, 0);
    // The journal is gone: only the kept file and data.mdb remain.
    QCOMPARE(listing(db.folder()), QStringList({QFileInfo(kept).fileName(), "data.mdb"}));
    // The kept file is the book as it was before the write that was cut off.
    QCOMPARE(sqlite(kept, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // All 400 rows of the kept file still start with 旧: the cut-off write was rolled back before
    // the file was kept.
    QCOMPARE(sqlite(kept, QStringLiteral("SELECT count(*), sum(姓名 LIKE '旧%') FROM excel")), QStringLiteral("400|400"));
    QCOMPARE(sqlite(db.path(), QStringLiteral("SELECT 姓名 FROM inr")), QStringLiteral("备份里的"));
    // data.mdb is now the backup, whose excel book is empty.
    QCOMPARE(sqlite(db.path(), QStringLiteral("SELECT count(*) FROM excel")), QStringLiteral("0"));
}

void TestDataCommands::leftoversOfAKilledRunGoAtTheNextRun_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name"); // chosen for export and backup
    QTest::newRow("backup") << "backup" << "copy";
    // Brackets and an asterisk in the name must be taken literally when the next run looks for
    // leftovers.
    QTest::newRow("backup to a name with wildcards") << "backup" << "备份[1]*";
    QTest::newRow("export") << "export" << "list";
    QTest::newRow("restore") << "restore" << "";
}

void TestDataCommands::leftoversOfAKilledRunGoAtTheNextRun()
{
    QFETCH(QString, command);
    QFETCH(QString, name);
    // A large book, so that a run lasts long enough to be killed while it writes.
    kelvaro::test::TestDatabase big;
    // 120,000 rows, so each run lasts long enough to be caught writing.
    big.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120000) "
                            "INSERT INTO inr(姓名, 地址, 备注) SELECT '收件人' || i, hex(randomblob(100)), hex(randomblob(50)) FROM n"));
    kelvaro::test::TestDatabase small;
    small.insert(QStringLiteral("inr"), {{{"姓名", "小的"}}});
    QTemporaryDir out;
    // The folder where a run's temporary files appear: the output folder, or for a restore the
    // folder of data.mdb.
    QString folder = out.path(); // where the temporary files are written
    QString workingFolder = big.folder();
    QString argument;
    QString prefix;
    QString written;
    if (command != QLatin1String("restore")) {
        argument = out.filePath(name);
        written = name + (command == QLatin1String("backup") ? ".bak" : ".xls");
        // A temporary file's name is the final name followed by a dot, e.g. copy.bak. for a backup
        // to copy.
        prefix = written + '.';
    } else {
        argument = out.filePath(QStringLiteral("big.bak"));
        QVERIFY(QFile::copy(big.path(), argument));
        folder = small.folder();
        workingFolder = small.folder();
        prefix = QStringLiteral("data.mdb.");
    }

    // A run killed while it writes leaves its temporary file behind.
    QString leftover;
    // Up to five tries; a try counts only if its temporary file was seen and still existed after
    // the kill.
    for (int attempt = 0; attempt < 5 && leftover.isEmpty(); ++attempt) {
        QProcess killed;
        killed.setWorkingDirectory(workingFolder);
        killed.start(qEnvironmentVariable("KELVARO_EXECUTABLE"), {command, argument});
        QVERIFY(killed.waitForStarted());
        leftover = waitForFile(folder, prefix, killed);
        killed.kill();
        killed.waitForFinished(30000);
        // A file seen while the run was going may have been renamed or removed before the kill
        // landed.
        if (!leftover.isEmpty() && !QFileInfo::exists(QDir(folder).filePath(leftover)))
            leftover.clear();
        // A run that finished before the kill wrote its final file; removing it keeps the next
        // check's listing exact.
        if (!written.isEmpty())
            QFile::remove(QDir(folder).filePath(written));
    }
    QVERIFY2(!leftover.isEmpty(), "no run was caught writing");
    // What SQLite would keep beside it.
    const QString companion = leftover + "-journal";
    {
        // A journal of 512 zero bytes beside the leftover, which the next run must remove as well.
        QFile journal(QDir(folder).filePath(companion));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write(QByteArray(512, '\0'));
    }
    // Names that only look alike stay; so does the temporary file of a run still going,
    // which holds it locked as every run holds its own (here flock(1) holds it).
    const QString stem = leftover.chopped(6);
    // Names that share the start but differ in length or ending from the leftover's name, so they
    // must not be taken for leftovers.
    const QStringList alike = {prefix + "backup", stem + "abc", stem + "abcdef.txt", stem + "abcdefg"};
    for (const QString& name : alike) {
        QFile file(QDir(folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    QVERIFY(QDir(folder).mkdir(stem + "Folder"));
    // A symbolic link to the large database, which must stay.
    QVERIFY(QFile::link(big.path(), QDir(folder).filePath(stem + "Linked")));
    const QString live = stem + "Live00";
    QProcess holder;
    // flock takes the exclusive lock and only then prints "locked", so the name is held before the
    // next run starts.
    holder.start(QStringLiteral("flock"), {QStringLiteral("--exclusive"), QDir(folder).filePath(live), QStringLiteral("-c"),
                                           QStringLiteral("echo locked; sleep 600")});
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("locked"));
    struct Stop {
        QProcess& process;
        ~Stop()
        {
            process.kill();
            process.waitForFinished(10000);
        }
    } stop{holder};

    // The next run of the same command must clear the leftover and its journal.
    const Result r = run({command, argument}, workingFolder);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList files = listing(folder);
    QVERIFY2(!files.contains(leftover) && !files.contains(companion), qPrintable(files.join(' ')));
    // Every look-alike, the folder, the link and the locked file are still there.
    for (const QString& name : alike + QStringList{stem + "Folder", stem + "Linked", live})
        QVERIFY2(files.contains(name), qPrintable(name));
    // Nothing else beside them but what the run wrote (a restore: data.mdb and the kept files).
    const QStringList kept = alike + QStringList{stem + "Folder", stem + "Linked", live};
    for (const QString& name : files) {
        // For a restore, data.mdb and the kept data-*.bak files are also allowed.
        const bool restored = written.isEmpty() && (name == QLatin1String("data.mdb") ||
                                                    (name.startsWith(QLatin1String("data-")) && name.endsWith(QLatin1String(".bak"))));
        QVERIFY2(kept.contains(name) || name == written || restored, qPrintable(name));
    }
    if (written.isEmpty())
        QCOMPARE(sqlite(QDir(folder).filePath(QStringLiteral("data.mdb")), QStringLiteral("SELECT count(*) FROM inr")),
                 QStringLiteral("120000"));
    else
        QVERIFY(files.contains(written));
}

void TestDataCommands::fullDisk_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("pageSize"); // of the large book; 0: SQLite's own
    QTest::newRow("export") << "export" << 0;
    QTest::newRow("backup") << "backup" << 0;
    QTest::newRow("restore") << "restore" << 0;
    // A copy to pages of another size goes through a journal of the copy's own.
    QTest::newRow("backup of a database on 512-byte pages") << "backup" << 512;
    QTest::newRow("restore of a backup on 512-byte pages") << "restore" << 512;
}

void TestDataCommands::fullDisk()
{
    QFETCH(QString, command);
    QFETCH(int, pageSize);
    // 128 KiB of disk: room for a small data.mdb, not for the large book's export, backup or copy.
    SmallDisk disk(QStringLiteral("size=128k"));
    if (!disk.mounted())
        QSKIP(qPrintable(QStringLiteral("a tmpfs cannot be mounted here: ") + disk.error()));
    kelvaro::test::TestDatabase big;
    // 4,000 rows with 80 hex characters each, far more than the 128 KiB the tmpfs allows.
    big.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                            "INSERT INTO inr(姓名, 地址) SELECT '收件人' || i, hex(randomblob(40)) FROM n"));
    if (pageSize > 0) {
        // The new page size only takes effect when VACUUM rebuilds the file, which the check then
        // confirms.
        big.exec(QStringLiteral("PRAGMA page_size=%1").arg(pageSize));
        big.exec(QStringLiteral("VACUUM"));
        QCOMPARE(sqlite(big.path(), QStringLiteral("PRAGMA page_size")), QString::number(pageSize));
    }
    QString folder = big.folder();
    QString target = disk.filePath(QStringLiteral("out"));
    const QString watched = command == QLatin1String("restore") ? disk.path() : big.folder();
    // For a restore the roles swap: a small data.mdb sits on the full disk and the large book is
    // the backup.
    if (command == QLatin1String("restore")) {
        // data.mdb on the full disk; the large book is the backup to restore.
        kelvaro::test::TestDatabase small;
        small.insert(QStringLiteral("inr"), {{{"姓名", "小的"}}});
        QVERIFY(QFile::copy(small.path(), disk.filePath(QStringLiteral("data.mdb"))));
        folder = disk.path();
        target = big.path();
    }
    const QString database = folder + QStringLiteral("/data.mdb");
    const QByteArray before = fileHash(database);
    const QStringList files = listing(disk.path());
    // Run in the folder of data.mdb, with the target on the small disk, or for a restore the large
    // book.
    const Result r = run({command, target}, folder);
    QCOMPARE(r.code, 1);
    const QString first = command == QLatin1String("export") ? QStringLiteral("数据导出失败！")
                          : command == QLatin1String("backup") ? QStringLiteral("数据备份失败，请重新备份！")
                                                                : QStringLiteral("数据恢复失败，请重新恢复！");
    const QStringList lines = r.err.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), first);
    // The reason names the full disk.
    QVERIFY2(lines.value(1).contains(QStringLiteral("磁盘已满")), qPrintable(r.err));
    // Nothing under the name, nothing half written beside it, data.mdb untouched.
    QCOMPARE(listing(disk.path()), files);
    // A failure from a full disk leaves data.mdb as it was.
    QCOMPARE(fileHash(database), before);
    // The database is still whole afterwards.
    QCOMPARE(sqlite(database, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    Q_UNUSED(watched);
}

QTEST_GUILESS_MAIN(TestDataCommands)
#include "tst_datacommands.moc"
