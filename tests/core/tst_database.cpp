// Opening data.mdb: what start-up refuses, and that the program never creates the file.
#include "support/testdatabase.h"

#include "books/database.h"
#include "books/mainbooks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace kelvaro;

namespace {
// File permissions bind every user but root: a test run by root looks at the file as the
// unprivileged user "nobody" while it opens it.
struct AsUnprivilegedUser {
    bool root = geteuid() == 0;
    bool switched = false;
    AsUnprivilegedUser()
    {
        // Real and effective ids both: access() asks with the real one. The saved id stays
        // root, so the test can become root again.
        if (root)
            switched = setresgid(65534, 65534, 0) == 0 && setresuid(65534, 65534, 0) == 0;
    }
    ~AsUnprivilegedUser()
    {
        if (root) {
            [[maybe_unused]] const int u = setresuid(0, 0, 0);
            [[maybe_unused]] const int g = setresgid(0, 0, 0);
        }
    }
    bool bound() const { return !root || switched; }
};

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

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
};

void TestDatabase::startupFailures_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("expected");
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
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    if (setup == QLatin1String("text")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("姓名,城市\n这不是数据库\n").repeated(50));
    } else if (setup != QLatin1String("none")) {
        QVERIFY(test::createFromSchema(path));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        if (setup == QLatin1String("damage-rows")) {
            // Enough rows to fill pages beyond the schema's, which are then overwritten.
            QVERIFY(q.exec("BEGIN"));
            for (int i = 0; i < 400; ++i)
                QVERIFY(q.exec(QStringLiteral("INSERT INTO inr (\"姓名\", \"地址\") VALUES ('收件人%1', '%2')")
                                   .arg(i)
                                   .arg(QString(60, QLatin1Char('x')))));
            QVERIFY(q.exec("COMMIT"));
        } else if (setup == QLatin1String("drop-all"))
            QVERIFY(q.exec("DROP TABLE outr") && q.exec("DROP TABLE inr") && q.exec("DROP TABLE excel"));
        else if (setup == QLatin1String("drop-excel"))
            QVERIFY(q.exec("DROP TABLE excel"));
        else
            QVERIFY(q.exec("ALTER TABLE inr DROP COLUMN \"运单号\""));
        q.finish();
        db.close();
        db = {};
        QSqlDatabase::removeDatabase(QStringLiteral("damage"));
        if (setup == QLatin1String("damage-rows")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.size() > 5 * 4096);
            f.seek(4 * 4096);
            f.write(QByteArray(3 * 4096, '\xA5'));
        }
    }
    const QByteArray before = contents(path);

    try {
        MainBooks books(path);
        QFAIL("start-up accepted a database it cannot use");
    } catch (const StartupError& e) {
        QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(dir.path())), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("data.mdb")), qPrintable(e.message()));
        // Chinese first: the engine's own English words, if any, only after our sentence
        // (names the message quotes, the folder, are not words of it).
        QString words = e.message();
        words.remove(QDir::toNativeSeparators(dir.path())).remove(QRegularExpression(QStringLiteral("“[^”]*”")));
        const qsizetype english = words.indexOf(QRegularExpression(QStringLiteral("[A-Za-z]{3,}")));
        const qsizetype details = words.indexOf(QStringLiteral("\n详细信息："));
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
    holder.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
    while (!holder.readAllStandardOutput().contains("held"))
        QVERIFY(holder.waitForReadyRead(10000));
    try {
        MainBooks books(db.path());
        QFAIL("start-up opened a file another program holds locked");
    } catch (const StartupError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("正被其他程序占用")), qPrintable(e.message()));
        QVERIFY2(!e.message().contains(QStringLiteral("不是可用的数据库文件")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(db.folder())), qPrintable(e.message()));
    }
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
    // Once the other program lets go, the same file opens with its rows.
    MainBooks books(db.path());
    QCOMPARE(books.recipients().rowCount(), 1);
}

void TestDatabase::goodFileOpensAllThreeBooks()
{
    test::TestDatabase db;
    db.insert(QStringLiteral("outr"), {{{"姓名", "寄件人"}}});
    db.insert(QStringLiteral("excel"), {{{"姓名", "导入一"}}, {{"姓名", "导入二"}}});
    MainBooks books(db.path());
    QCOMPARE(books.senders().rowCount(), 1);
    QCOMPARE(books.recipients().rowCount(), 0);
    QCOMPARE(books.imports().rowCount(), 2);
    QCOMPARE(books.senders().value(QStringLiteral("姓名")), QStringLiteral("寄件人"));
}

void TestDatabase::journalModeIsDelete()
{
    test::TestDatabase db;
    db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    {
        DatabaseConnection connection(db.path(), QStringLiteral("journal"));
        QSqlQuery q(connection.database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("delete"));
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
    const QByteArray folderPath = QFile::encodeName(dir.path());
    const QByteArray filePath = QFile::encodeName(path);
    QVERIFY(::chmod(folderPath.constData(), 0755) == 0); // others may enter, as a program folder
    if (setup == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data.mdb")));
    } else {
        QVERIFY(test::createFromSchema(path));
        const mode_t mode = setup == QLatin1String("unreadable") ? 0000 : setup == QLatin1String("read-only") ? 0444 : 0666;
        QVERIFY(::chmod(filePath.constData(), mode) == 0);
        if (setup == QLatin1String("read-only folder")) // the file itself writable by all
            QVERIFY(::chmod(folderPath.constData(), 0555) == 0);
    }
    struct GiveBack {
        QByteArray folder, file;
        ~GiveBack()
        {
            ::chmod(folder.constData(), 0755);
            ::chmod(file.constData(), 0644);
        }
    } giveBack{folderPath, filePath};
    QString message;
    {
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
    QVERIFY(!message.contains(QStringLiteral("不是可用的数据库文件")));
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
