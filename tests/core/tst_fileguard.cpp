// The output guard: every name that leads to data.mdb is recognised, and nothing else is.
#include "books/fileguard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace kelvaro;

// Each row starts from a fresh temporary tree built by init, so links made by one data row never
// reach the next.
class TestFileGuard : public QObject {
    Q_OBJECT
private slots:
    void init();
    void namesOfTheDatabase_data();
    void namesOfTheDatabase();
    void otherCaseOnAFileSystemThatIgnoresCase();

private:
    // Recreated in init before every row; replacing the pointer destroys the previous
    // QTemporaryDir, which removes its tree by default.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFileGuard::init()
{
    // <dir>/program/data.mdb, <dir>/program/-journal beside it, <dir>/other/ for targets elsewhere.
    m_dir = std::make_unique<QTemporaryDir>();
    // mkpath of program/sub also creates program; sub gives names like program/sub/../data.mdb a
    // real folder to pass through.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("program/sub")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("other")));
    // All three files hold the same bytes, so rows such as "a copy" can only be told apart by
    // where the name leads, not by content.
    for (const char* name : {"program/data.mdb", "program/data.mdb-journal", "other/copy.mdb"}) {
        QFile f(m_dir->filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("SQLite format 3");
    }
}

void TestFileGuard::namesOfTheDatabase_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("target");
    // same is the expected result of isSameFile for the target, databaseFile that of
    // isDatabaseFile, which the rows also expect to accept journal and wal names beside the
    // database.
    QTest::addColumn<bool>("same");
    QTest::addColumn<bool>("databaseFile");
    // setup: "link NAME -> WHERE" makes a symbolic link, "hard NAME" a hard link to data.mdb,
    // "gone" removes data.mdb (a name that does not exist yet but leads to where it lives),
    // "use NAME" names the database by NAME (a link to it).
    QTest::newRow("the file itself") << "" << "program/data.mdb" << true << true;
    QTest::newRow("with ./") << "" << "program/./data.mdb" << true << true;
    QTest::newRow("with ..") << "" << "other/../program/sub/../data.mdb" << true << true;
    QTest::newRow("symbolic link") << "link other/out.pdf -> ../program/data.mdb" << "other/out.pdf" << true << true;
    QTest::newRow("chain of links") << "link other/a.pdf -> b.pdf;link other/b.pdf -> ../program/data.mdb"
                                    << "other/a.pdf" << true << true;
    QTest::newRow("link to the folder") << "link other/dir -> ../program" << "other/dir/data.mdb" << true << true;
    QTest::newRow("hard link") << "hard other/out.pdf" << "other/out.pdf" << true << true;
    // same false but databaseFile true: a name leading to the journal counts as a database file
    // without being the database.
    QTest::newRow("link to the journal") << "link other/out.pdf -> ../program/data.mdb-journal" << "other/out.pdf" << false << true;
    QTest::newRow("dangling link to where it belongs") << "gone;link other/out.pdf -> ../program/data.mdb" << "other/out.pdf"
                                                       << true << true;
    // "gone" removes data.mdb first, so this name leads to a file that does not exist and must
    // still match by where it points.
    QTest::newRow("new name with .. to where it belongs") << "gone" << "program/sub/../data.mdb" << true << true;
    // Here database is the link other/data.mdb; the journal expected to count lies beside the real
    // file, not beside the link.
    QTest::newRow("journal of a linked database")
        << "link other/data.mdb -> ../program/data.mdb;use other/data.mdb;link other/out.pdf -> ../program/data.mdb-journal"
        << "other/out.pdf" << false << true;
    QTest::newRow("a new file beside it") << "" << "program/out.pdf" << false << false;
    QTest::newRow("a copy") << "" << "other/copy.mdb" << false << false;
    // A different file with the same name in another folder: the file name alone must not match.
    QTest::newRow("another data.mdb") << "" << "other/data.mdb" << false << false;
    QTest::newRow("dangling link elsewhere") << "link other/out.pdf -> nowhere/x.pdf" << "other/out.pdf" << false << false;
    // No wal file was ever created, so this link dangles, yet a target beside data.mdb is still
    // expected to count.
    QTest::newRow("dangling link to the wal file") << "link other/out.pdf -> ../program/data.mdb-wal" << "other/out.pdf" << false << true;
}

void TestFileGuard::namesOfTheDatabase()
{
    QFETCH(QString, setup);
    QFETCH(QString, target);
    QFETCH(bool, same);
    QFETCH(bool, databaseFile);
    const QString realDatabase = m_dir->filePath(QStringLiteral("program/data.mdb"));
    QString database = realDatabase;
    // Steps run in the order written; with an empty setup, SkipEmptyParts makes none run.
    for (const QString& step : setup.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("gone")) {
            // Removes whatever database names at this point; no row puts "gone" after a "use", so
            // it is the real file.
            QVERIFY(QFile::remove(database));
        } else if (step.startsWith(QLatin1String("use "))) {
            database = m_dir->filePath(step.mid(4));
        } else if (step.startsWith(QLatin1String("link "))) {
            const QStringList parts = step.mid(5).split(QStringLiteral(" -> "));
            // symlink stores parts[1] as written, so a relative target is resolved from the link's
            // own folder, e.g. ../program/data.mdb from other/.
            QVERIFY(::symlink(QFile::encodeName(parts[1]).constData(),
                              QFile::encodeName(m_dir->filePath(parts[0])).constData()) == 0);
        } else {
            // Any other step is taken as "hard NAME": mid(5) drops "hard ", and the link goes to
            // the real file whatever database names.
            QVERIFY(::link(QFile::encodeName(realDatabase).constData(), QFile::encodeName(m_dir->filePath(step.mid(5))).constData()) == 0);
        }
    }
    const QString path = m_dir->filePath(target);
    QCOMPARE(isSameFile(path, database), same);
    QCOMPARE(isDatabaseFile(path, database), databaseFile);
    // A relative name from the working directory means the same.
    const QString before = QDir::currentPath();
    // From inside program the database can be named by the bare data.mdb, and relativeFilePath
    // turns the target into e.g. ../other/out.pdf.
    QVERIFY(QDir::setCurrent(m_dir->filePath(QStringLiteral("program"))));
    const bool relative = isSameFile(QDir(QDir::currentPath()).relativeFilePath(path), QStringLiteral("data.mdb"));
    // Restored before comparing, since a failing QCOMPARE returns at once and would leave later
    // tests in program.
    QDir::setCurrent(before);
    QCOMPARE(relative, same);
}

void TestFileGuard::otherCaseOnAFileSystemThatIgnoresCase()
{
    // Where the temporary folder's file system ignores case (vfat, ext4 with casefold), the
    // name in capitals is the database itself; elsewhere it is another file.
    const QString database = m_dir->filePath(QStringLiteral("program/data.mdb"));
    const QString upper = m_dir->filePath(QStringLiteral("program/DATA.MDB"));
    struct stat info {};
    // No DATA.MDB was ever created, so stat succeeds only if the file system found data.mdb under
    // the capitalised name.
    const bool ignoresCase = ::stat(QFile::encodeName(upper).constData(), &info) == 0;
    QCOMPARE(isSameFile(upper, database), ignoresCase);
    // The comparison has already run in both cases; the skip only reports which case was checked.
    if (!ignoresCase)
        QSKIP("the temporary folder's file system tells case apart: checked that DATA.MDB is another file");
}

QTEST_GUILESS_MAIN(TestFileGuard)
#include "tst_fileguard.moc"
