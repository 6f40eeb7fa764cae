// 数据导出, 数据备份 and 数据恢复 in the running program: the dialogs answered by a script,
// the written workbook read back by xlrd, the database files by plain SQLite.
#include "pagefixture.h"
#include "support/workbookreaders.h"

#include "app/printwindows/templateprintwindow.h"
#include "books/bookquery.h"
#include "books/sqlite/connection.h"
#include "books/database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTimer>
#include <QProcess>
#include <QTabWidget>

#include <sys/stat.h>

using namespace kelvaro;

namespace {

// Object name of the recipient page's grid; f.listed reads its column 0 to check which rows the
// page lists, in order.
const QString kGrid = QStringLiteral("DBGridEh2");
// The eleven titles the exported sheet must start with; recipientRows also keeps, by position, the
// first eleven stored values of each row of inr.
const QStringList kTitles = {"姓名", "城市", "收件单位", "邮编", "地址", "手机", "电话", "内件品名", "数量", "运单号", "备注"};

// SHA-256 of the whole file, used to prove that an operation left the database byte for byte as it
// was; a file that cannot be opened gives an empty array.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QStringList folderListing(const QString& folder)
{
    // Hidden entries are listed too, so SQLite's -journal files and leftover restore copies show
    // up; sorting makes the result independent of directory order.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QStringList sorted(QStringList names)
{
    // Takes the list by value so that a literal list such as {"folder.xls", written} can be sorted
    // in place and compared with folderListing.
    names.sort();
    return names;
}

// A message of the table, with the file it names where it names one.
QString expectedMessage(const QString& message, const QString& target)
{
    // Only messages with a %1 get the path, e.g. the "a folder" row becomes “<output
    // folder>/folder.xls”; the others come back unchanged, since QString::arg on a string without
    // a placeholder warns.
    return message.contains(QLatin1String("%1")) ? message.arg(target) : message;
}

// The recipient rows of a database file, read with a connection of the test's own.
QList<QStringList> recipientRows(const QString& path)
{
    QList<QStringList> rows;
    // A read-only connection of the test, independent of the program's own, so the file is read as
    // SQLite stores it.
    test::PlainConnection db(path, test::PlainConnection::Mode::ReadOnly);
    // A file that cannot be opened gives an empty list.
    if (db.isOpen()) {
        for (const QStringList& stored : db.rows(QStringLiteral("SELECT * FROM inr"))) {
            QStringList row;
            for (int c = 0; c < kTitles.size(); ++c)
                row << stored.value(c);
            rows << row;
        }
    }
    return rows;
}

} // namespace

// Each test runs a fresh program from init and leaves its files in m_out, which cleanup empties
// again, so every folder listing starts from nothing but what the test itself made.
class TestDataMaintenance : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void exportDialog_data();
    void exportDialog();
    void exportAfterSearchWritesTheFoundRows();
    void backupDialog_data();
    void backupDialog();
    void backupWhileBatchWindowsHoldTheFile();
    void backupWaitsWithTheWindowAnswering();
    void wrongRestoreIsRefusedAndTheProgramGoesOn_data();
    void wrongRestoreIsRefusedAndTheProgramGoesOn();
    void restoreThatCannotReplaceReopensTheBooks();
    void restoreReplacesTheDatabaseAndEndsTheProgram();
    void leftoversOfAKilledRestoreGoWhenTheProgramStarts();

private:
    // Column 0 of the recipient book at the given row, i.e. the first stored value of that row.
    QString recipientName(int row) const { return f.window->books().recipients().value(row, 0); }
    test::ProgramFixture f;
    QTemporaryDir m_out;
};

void TestDataMaintenance::init()
{
    // One sender and three recipients: a post code with leading zeros, a name with quotes, a note
    // with a comma and a line break, and two names starting with 张 for the search tests.
    f.start({{{"姓名", "寄件人"}}},
            {{{"姓名", "张三"}, {"手机", "13812345678"}, {"邮编", "000123"}, {"运单号", "YT100"}},
             {{"姓名", "李\"四\""}, {"手机", "0571-88888888"}, {"备注", "逗号,和\n换行"}, {"运单号", "YT200"}},
             {{"姓名", "张五"}, {"手机", "15012398765"}, {"城市", "广州"}, {"运单号", "ZT300"}}});
    // Every test writes into m_out, so a failed temporary folder fails here rather than later.
    QVERIFY(m_out.isValid());
}

void TestDataMaintenance::cleanup()
{
    // The program stops first, so that its files are released before the folder is cleared.
    f.stop();
    // The captured captions and filters accumulate; tests compare the whole list, so they are
    // emptied between tests.
    f.messages.dialogCaptions.clear();
    f.messages.dialogFilters.clear();
    // m_out is one member shared by all tests: removing and recreating it leaves an empty folder
    // for the next one.
    QDir(m_out.path()).removeRecursively();
    QDir().mkpath(m_out.path());
}

void TestDataMaintenance::exportDialog_data()
{
    // A null answer is what the scripted dialog returns as a cancel; see exportDialog.
    QTest::addColumn<QString>("answer"); // relative to the output folder; "-" cancels
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("message");
    QTest::newRow("cancel") << "-" << "" << "";
    QTest::newRow("name without extension") << "收件人" << "收件人.xls" << "数据导出成功！";
    QTest::newRow("name with .xls") << "list.xls" << "list.xls" << "数据导出成功！";
    QTest::newRow("name with .XLS") << "LIST.XLS" << "LIST.XLS" << "数据导出成功！";
    // exportDialog creates folder.xls as a folder before every row, so this answer names a folder,
    // not a file.
    QTest::newRow("a folder") << "folder.xls" << "" << "数据导出失败！\n“%1”是一个文件夹，请换一个文件名。";
    // No .xls in the answer, so the expected target has it appended before the folder check fails.
    QTest::newRow("a folder that does not exist") << "nowhere/list" << "" << "数据导出失败！\n无法在“%1”所在的文件夹中建立文件：";
}

void TestDataMaintenance::exportDialog()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QFETCH(QString, message);
    // Recreated for each data row, since cleanup removes the whole output folder.
    QDir(m_out.path()).mkdir(QStringLiteral("folder.xls"));
    // "-" becomes a null QString, the scripted dialog's cancel; any other answer is a path inside
    // m_out.
    const QString chosen = answer == QLatin1String("-") ? QString() : m_out.filePath(answer);
    // The answer is queued before the click that opens the dialog, which reads it.
    f.messages.nextSaveFileName(chosen);
    // From the sender page: the recipient page comes to the front first.
    f.click(QStringLiteral("SpeedButton1"));
    // SpeedButton6 brings up the save dialog whose caption and filter are checked next.
    f.click(QStringLiteral("SpeedButton6"));

    // Index 1 is the recipient page, brought to the front by the export.
    QCOMPARE(f.window->pageControl()->currentIndex(), 1);
    QCOMPARE(f.messages.dialogCaptions, QStringList{"数据导出"});
    QCOMPARE(f.messages.dialogFilters, QStringList{"Excel(*.xls)"});
    const QStringList before = {"folder.xls"};
    // Cancel rows: no message, no file, and the cursor still on row 0, so a cancel ends the export
    // before any row is walked.
    if (message.isEmpty()) {
        QVERIFY(f.messages.shown().isEmpty());
        QCOMPARE(folderListing(m_out.path()), before);
        QCOMPARE(f.window->books().recipients().currentRow(), 0);
        return;
    }
    QCOMPARE(f.messages.shown().size(), 1);
    QCOMPARE(f.messages.shown().first().caption, QStringLiteral("提示"));
    // The extension is added unless present in any case: "LIST.XLS" stays as is, "收件人" becomes
    // "收件人.xls"; separators are native as the message shows them.
    const QString target = QDir::toNativeSeparators(chosen.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive) ? chosen : chosen + ".xls");
    // startsWith, because a failure message may go on after its colon with the reason the system
    // gave.
    QVERIFY2(f.messages.texts().first().startsWith(expectedMessage(message, target)), qPrintable(f.messages.texts().first()));
    // Every listed row was walked: the cursor is on the last one.
    QCOMPARE(f.window->books().recipients().currentRow(), 2);
    // Failed rows stop here: the folder holds only folder.xls, so a failed export leaves no
    // partial file behind.
    if (written.isEmpty()) {
        QCOMPARE(folderListing(m_out.path()), before);
        return;
    }
    QCOMPARE(folderListing(m_out.path()), sorted({"folder.xls", written}));
    // The workbook is read by xlrd, a reader outside the program.
    const test::ReadWorkbook book = test::readWithXlrd(m_out.filePath(written));
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    // Every cell must be text, so 000123 keeps its zeros and phone numbers are not turned into
    // numbers.
    QVERIFY(book.nonTextCells.isEmpty());
    QCOMPARE(book.sheetNames, QStringList{"Sheet1"});
    // One title row and the three recipients.
    QCOMPARE(book.sheets[0].size(), 4);
    QCOMPARE(book.sheets[0][0], kTitles);
    // Rows end at their last filled cell: 运单号 is the tenth title, so rows without 备注 have ten
    // values and the second row eleven.
    QCOMPARE(book.sheets[0][1], (QStringList{"张三", "", "", "000123", "", "13812345678", "", "", "", "YT100"}));
    // Quotes, the comma and the line break survive inside their cells.
    QCOMPARE(book.sheets[0][2], (QStringList{"李\"四\"", "", "", "", "", "0571-88888888", "", "", "", "YT200", "逗号,和\n换行"}));
    QCOMPARE(book.sheets[0][3], (QStringList{"张五", "广州", "", "", "", "15012398765", "", "", "", "ZT300"}));
}

void TestDataMaintenance::exportAfterSearchWritesTheFoundRows()
{
    f.type(QStringLiteral("Edit20"), QStringLiteral("张"));
    // The search for 张 lists two of the three recipients.
    f.click(QStringLiteral("SpeedButton19"));
    QCOMPARE(f.listed(kGrid, 0), (QStringList{"张三", "张五"}));
    f.clickRow(kGrid, 0);
    // A name typed but not saved, to show that the export leaves the page's editors alone.
    f.type(QStringLiteral("Edit10"), QStringLiteral("张五"));
    const QString path = m_out.filePath(QStringLiteral("found.xls"));
    f.messages.nextSaveFileName(path);
    f.click(QStringLiteral("SpeedButton6"));
    QCOMPARE(f.messages.texts(), QStringList{"数据导出成功！"});
    // The export walked the listed rows, leaving the cursor on the last found one.
    QCOMPARE(recipientName(f.window->books().recipients().currentRow()), QStringLiteral("张五"));
    // The page was only brought to the front: what the user typed stays.
    QCOMPARE(f.edit(QStringLiteral("Edit20"))->text(), QStringLiteral("张"));
    QCOMPARE(f.edit(QStringLiteral("Edit10"))->text(), QStringLiteral("张五"));
    QCOMPARE(f.listed(kGrid, 0), (QStringList{"张三", "张五"}));

    // Two independent readers must agree that only the header and the two found rows were written.
    for (const test::ReadWorkbook& book : {test::readWithXlrd(path), test::readWithSsconvert(path)}) {
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        QCOMPARE(book.sheets.size(), 1);
        QCOMPARE(book.sheets[0].size(), 3);
        QCOMPARE(book.sheets[0][0], kTitles);
        QCOMPARE(book.sheets[0][1].value(0), QStringLiteral("张三"));
        QCOMPARE(book.sheets[0][2].value(0), QStringLiteral("张五"));
        // Column 5 is 手机 in kTitles.
        QCOMPARE(book.sheets[0][1].value(5), QStringLiteral("13812345678"));
    }
}

void TestDataMaintenance::backupDialog_data()
{
    // An empty but non-null answer stands for OK pressed with no name, unlike "-".
    QTest::addColumn<QString>("answer"); // "-" cancels, "" is an empty name
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("message");
    QTest::newRow("cancel") << "-" << "" << "";
    // An empty name behaves like a cancel: no message and no file.
    QTest::newRow("empty name") << "" << "" << "";
    QTest::newRow("name without extension") << "备份" << "备份.bak" << "数据备份成功！";
    QTest::newRow("name with .bak") << "copy.bak" << "copy.bak" << "数据备份成功！";
    QTest::newRow("name with .BAK") << "COPY.BAK" << "COPY.BAK" << "数据备份成功！";
    QTest::newRow("a folder") << "folder.bak" << "" << "数据备份失败，请重新备份！\n“%1”是一个文件夹，请换一个文件名。";
    QTest::newRow("a folder that does not exist") << "nowhere/copy" << "" << "数据备份失败，请重新备份！\n无法在“%1”所在的文件夹中建立文件：";
}

void TestDataMaintenance::backupDialog()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QFETCH(QString, message);
    QDir(m_out.path()).mkdir(QStringLiteral("folder.bak"));
    // QString("") is empty but not null, so the dialog script treats it as an answer rather than a
    // cancel.
    const QString chosen = answer == QLatin1String("-") ? QString() : answer.isEmpty() ? QString("") : m_out.filePath(answer);
    f.messages.nextSaveFileName(chosen);
    // Hashed before the backup, to show below that backing up never writes to the database.
    const QByteArray database = fileHash(f.db->path());
    // N1 opens the dialog captioned 数据备份, as the next check shows.
    f.trigger(QStringLiteral("N1"));

    QCOMPARE(f.messages.dialogCaptions, QStringList{"数据备份"});
    QCOMPARE(fileHash(f.db->path()), database);
    const QStringList before = {"folder.bak"};
    if (message.isEmpty()) {
        QVERIFY(f.messages.shown().isEmpty());
        QCOMPARE(folderListing(m_out.path()), before);
        return;
    }
    QCOMPARE(f.messages.shown().size(), 1);
    QCOMPARE(f.messages.shown().first().caption, QStringLiteral("提示"));
    // Same rule as for exports, with .bak: "备份" becomes "备份.bak", "COPY.BAK" stays.
    const QString target = QDir::toNativeSeparators(chosen.endsWith(QLatin1String(".bak"), Qt::CaseInsensitive) ? chosen : chosen + ".bak");
    QVERIFY2(f.messages.texts().first().startsWith(expectedMessage(message, target)), qPrintable(f.messages.texts().first()));
    if (written.isEmpty()) {
        QCOMPARE(folderListing(m_out.path()), before);
        return;
    }
    QCOMPARE(folderListing(m_out.path()), sorted({"folder.bak", written}));
    // Rows are compared rather than hashes, since the copy's file need not match the original byte
    // for byte.
    QCOMPARE(recipientRows(m_out.filePath(written)), recipientRows(f.db->path()));
}

void TestDataMaintenance::backupWhileBatchWindowsHoldTheFile()
{
    // The batch windows have connections of their own; one has just read its book.
    auto* batch = qobject_cast<TemplatePrintWindow*>(f.startup->window(QStringLiteral("TPdForm")));
    // TPdForm has a batch query of its own; reloadBatch has it read its book, so a second
    // connection holds data.mdb during the backup.
    QVERIFY(batch && batch->batchQuery());
    batch->reloadBatch();
    QVERIFY(batch->batchQuery()->connection().isOpen());
    // A row added through the page after the start is part of the backup.
    f.type(QStringLiteral("Edit10"), QStringLiteral("新来的"));
    f.click(QStringLiteral("SpeedButton15"));
    // Cleared so that only the backup's message is compared below.
    f.messages.clear();

    const QString path = m_out.filePath(QStringLiteral("while-open"));
    f.messages.nextSaveFileName(path);
    f.trigger(QStringLiteral("N1"));
    QCOMPARE(f.messages.texts(), QStringList{"数据备份成功！"});
    const QList<QStringList> rows = recipientRows(path + ".bak");
    // The three rows from init and the one just added.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows, recipientRows(f.db->path()));
    QCOMPARE(rows.last().first(), QStringLiteral("新来的"));
    // Both the batch window's and the main window's connections are still open after the backup.
    QVERIFY(batch->batchQuery()->connection().isOpen());
    QVERIFY(f.window->books().connection().isOpen());
}

void TestDataMaintenance::backupWaitsWithTheWindowAnswering()
{
    // Another program is writing as 数据备份 starts: the backup waits for it on a thread of its
    // own, and the window's thread, still answering, is where that program finishes.
    {
        // A connection of its own, standing for another program; BEGIN EXCLUSIVE holds the write
        // lock with an uncommitted row.
        sqlite::Connection other(f.db->path(), sqlite::Connection::Access::ReadWrite);
        other.execute(QStringLiteral("BEGIN EXCLUSIVE; INSERT INTO inr (姓名) VALUES ('另一个程序写的')"));
        bool committed = false;
        // The commit fires from a timer on the window's thread, so it can only run while that
        // thread keeps processing events during the backup.
        QTimer::singleShot(500, this, [&] {
            other.execute(QStringLiteral("COMMIT"));
            committed = true;
        });
        const QString path = m_out.filePath(QStringLiteral("waited"));
        f.messages.nextSaveFileName(path);
        f.trigger(QStringLiteral("N1"));
        // Set only by the timer, so the backup returned after the commit and not before.
        QVERIFY(committed);
        QCOMPARE(f.messages.texts(), QStringList{"数据备份成功！"});
        const QList<QStringList> rows = recipientRows(path + ".bak");
        QCOMPARE(rows.size(), 4);
        // The other program's row is in the copy: the backup waited for the commit instead of
        // copying the older state.
        QCOMPARE(rows.last().first(), QStringLiteral("另一个程序写的"));
    }
}

void TestDataMaintenance::wrongRestoreIsRefusedAndTheProgramGoesOn_data()
{
    // kind selects the bad file prepared below; why is text the second line of the message must
    // contain, empty for a cancel.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("cancel") << "cancel" << "";
    QTest::newRow("a text file") << "text" << "不是本程序的数据库或备份文件";
    QTest::newRow("data.mdb itself") << "itself" << "就是正在使用的数据库文件";
    QTest::newRow("a database without excel") << "noexcel" << "缺少数据表“excel”";
    QTest::newRow("a backup with a trigger") << "trigger" << "在数据表“inr”上有触发器“改地址”";
    QTest::newRow("a named pipe") << "pipe" << "不是普通文件";
}

void TestDataMaintenance::wrongRestoreIsRefusedAndTheProgramGoesOn()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    QString chosen;
    if (kind == QLatin1String("text")) {
        chosen = m_out.filePath(QStringLiteral("notes.bak"));
        QFile text(chosen);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("收件人名单\n张三 13812345678\n");
    } else if (kind == QLatin1String("itself")) {
        chosen = f.db->path();
    } else if (kind == QLatin1String("pipe")) {
        // Opening it to read would wait for ever.
        chosen = m_out.filePath(QStringLiteral("pipe.bak"));
        // mkfifo returns 0 on success; the pipe lives in m_out, which cleanup removes.
        QVERIFY(::mkfifo(QFile::encodeName(chosen).constData(), 0644) == 0);
    } else if (kind == QLatin1String("noexcel") || kind == QLatin1String("trigger")) {
        chosen = m_out.filePath(QStringLiteral("old.bak"));
        // A copy of the live database, altered through the test's own writable connection so it
        // differs in just one way.
        QVERIFY(QFile::copy(f.db->path(), chosen));
        test::PlainConnection db(chosen);
        QVERIFY(db.exec(kind == QLatin1String("noexcel")
                            ? QStringLiteral("DROP TABLE excel")
                            : QStringLiteral("CREATE TRIGGER 改地址 AFTER INSERT ON inr BEGIN "
                                             "UPDATE inr SET 地址 = '别处' WHERE rowid = new.rowid; END")));
    }
    // The cancel row leaves chosen null, so the open dialog answers as cancelled.
    f.messages.nextOpenFileName(chosen);
    const QByteArray database = fileHash(f.db->path());
    // The folder is listed too, so a refused restore may leave no copy or journal beside data.mdb.
    const QStringList folder = folderListing(f.db->folder());
    // N2 opens the dialog captioned 数据恢复.
    f.trigger(QStringLiteral("N2"));

    QCOMPARE(f.messages.dialogCaptions, QStringList{"数据恢复"});
    if (why.isEmpty()) {
        QVERIFY(f.messages.shown().isEmpty());
    } else {
        QCOMPARE(f.messages.shown().size(), 1);
        QCOMPARE(f.messages.shown().first().caption, QStringLiteral("提示"));
        // The first line is the fixed failure text, the second the reason.
        const QStringList lines = f.messages.texts().first().split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("数据恢复失败，请重新恢复！"));
        QVERIFY2(lines.value(1).contains(why), qPrintable(lines.value(1)));
    }
    // Nothing changed, and the program goes on with its books open.
    QCOMPARE(fileHash(f.db->path()), database);
    QCOMPARE(folderListing(f.db->folder()), folder);
    QVERIFY(f.window->isVisible());
    f.messages.clear();
    // Adding a row after the refusal shows no message and stores it last: the books still work.
    f.type(QStringLiteral("Edit10"), QStringLiteral("之后"));
    f.click(QStringLiteral("SpeedButton15"));
    QVERIFY2(f.messages.shown().isEmpty(), qPrintable(f.messages.texts().join('|')));
    QCOMPARE(f.column(QStringLiteral("inr"), QStringLiteral("姓名")).last(), QStringLiteral("之后"));
}

void TestDataMaintenance::restoreThatCannotReplaceReopensTheBooks()
{
    // A folder in the place of data.mdb's journal: the file cannot be replaced safely, which
    // is found only after every connection has let go of it.
    const QString backup = m_out.filePath(QStringLiteral("good.bak"));
    QVERIFY(QFile::copy(f.db->path(), backup));
    // A folder where SQLite keeps data.mdb's journal.
    QVERIFY(QDir().mkdir(f.db->path() + "-journal"));
    const QByteArray database = fileHash(f.db->path());
    f.messages.nextOpenFileName(backup);
    f.trigger(QStringLiteral("N2"));
    // Removed straight after the restore, before any check, so the refresh and cleanup see a
    // normal folder; rmdir fails if anything was put in it.
    QVERIFY(QDir().rmdir(f.db->path() + "-journal"));

    QCOMPARE(f.messages.shown().size(), 1);
    QVERIFY2(f.messages.texts().first().startsWith(QStringLiteral("数据恢复失败，请重新恢复！\n数据库文件")),
             qPrintable(f.messages.texts().first()));
    QCOMPARE(fileHash(f.db->path()), database);
    // No copy of the backup was left beside the database.
    QCOMPARE(folderListing(f.db->folder()), QStringList{"data.mdb"});
    QVERIFY(f.window->books().connection().isOpen());
    auto* batch = qobject_cast<TemplatePrintWindow*>(f.startup->window(QStringLiteral("TPdForm")));
    // The batch window's connection was reopened as well.
    QVERIFY(batch->batchQuery()->connection().isOpen());
    f.messages.clear();
    // SpeedButton20 lists the book again through the reopened connection, with no message.
    f.click(QStringLiteral("SpeedButton20"));
    QVERIFY2(f.messages.shown().isEmpty(), qPrintable(f.messages.texts().join('|')));
    QCOMPARE(f.listed(kGrid, 0).size(), 3);
}

void TestDataMaintenance::restoreReplacesTheDatabaseAndEndsTheProgram()
{
    // A backup with one row less than the book has now.
    const QString backup = m_out.filePath(QStringLiteral("两行.bak"));
    f.messages.nextSaveFileName(backup);
    // The backup is taken before the delete, so it still holds three rows, as the next checks
    // show.
    f.trigger(QStringLiteral("N1"));
    f.db->exec(QStringLiteral("DELETE FROM inr WHERE rowid = 1"));
    QCOMPARE(recipientRows(backup).size(), 3);
    // The backup itself is then changed, so the restored rows can only have come from it.
    QVERIFY(test::PlainConnection(backup).exec(QStringLiteral("DELETE FROM inr WHERE 姓名 = '张三'")));
    // The database as it was before the restore, to be found again in the copy the program keeps.
    const QByteArray before = fileHash(f.db->path());
    f.messages.clear();

    f.messages.nextOpenFileName(backup);
    f.trigger(QStringLiteral("N2"));
    QCOMPARE(f.messages.shown().size(), 1);
    const QString text = f.messages.texts().first();
    QVERIFY2(text.startsWith(QStringLiteral("数据恢复成功！\n原来的数据库已另存为“")), qPrintable(text));
    // The old database is kept under the name the message gives.
    const QString kept = text.section(QStringLiteral("“"), 1).section(QStringLiteral("”"), 0, 0);
    QCOMPARE(QFileInfo(kept).absolutePath(), QFileInfo(f.db->path()).absolutePath());
    QVERIFY(kept.endsWith(QLatin1String(".bak")));
    // The kept file is the old database, byte for byte.
    QCOMPARE(fileHash(kept), before);
    // SQLite's copy of the backup: its rows (the file's own counters in the header differ).
    QCOMPARE(recipientRows(f.db->path()), recipientRows(backup));
    QCOMPARE(recipientRows(f.db->path()).size(), 2);
    // Only data.mdb and the kept copy remain; no temporary files of the restore.
    QCOMPARE(folderListing(f.db->folder()), sorted({QFileInfo(kept).fileName(), "data.mdb"}));
    // The program ends, every connection closed.
    QVERIFY(!f.window->isVisible());
    // Checked non-empty so the loop below has something to test.
    QVERIFY(!DatabaseConnection::all().empty());
    for (const DatabaseConnection* connection : DatabaseConnection::all())
        QVERIFY2(!connection->isOpen(), qPrintable(connection->name()));

    // The next start shows the restored rows.
    f.startup.reset();
    f.messages.clear();
    f.startup = std::make_unique<Startup>(f.messages, f.platform, f.db->path());
    f.window = &f.startup->mainWindow();
    f.window->show();
    QCOMPARE(f.listed(kGrid, 0), (QStringList{"李\"四\"", "张五"}));
}

void TestDataMaintenance::leftoversOfAKilledRestoreGoWhenTheProgramStarts()
{
    // The copy a killed restore left beside data.mdb, with SQLite's journal of it; the copy
    // of a restore still going in another program (held locked, here by flock(1)); and a
    // file of the user's that only looks alike.
    const QString folder = f.db->folder();
    // Two names in the pattern a restore uses and one that only starts like it; all three live in
    // the database's folder.
    const QString stale = folder + QStringLiteral("/data.mdb.kelvaro-restore-k1LLed");
    const QString live = folder + QStringLiteral("/data.mdb.kelvaro-restore-Going0");
    const QString alike = folder + QStringLiteral("/data.mdb.kelvaro-restore-mine.txt");
    for (const QString& path : {stale, stale + "-journal", alike}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each file starts like an SQLite database, so only the name, the journal and the lock
        // tell them apart.
        file.write("SQLite format 3");
    }
    QProcess holder;
    // flock creates the file if needed and holds an exclusive lock on it while the shell command
    // sleeps.
    holder.start(QStringLiteral("flock"), {QStringLiteral("--exclusive"), live, QStringLiteral("-c"), QStringLiteral("echo locked; sleep 600")});
    // "locked" is echoed only once the lock is held, so the program starts with the file locked.
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("locked"));

    f.startup.reset();
    f.startup = std::make_unique<Startup>(f.messages, f.platform, f.db->path());
    f.window = &f.startup->mainWindow();
    // The holder is ended only after the new program has finished starting.
    holder.kill();
    holder.waitForFinished(10000);
    // The stale copy and its journal are gone; the locked copy and the user's file remain.
    QCOMPARE(folderListing(folder), sorted({"data.mdb", QFileInfo(live).fileName(), QFileInfo(alike).fileName()}));
}

// QTEST_MAIN runs every private slot in turn, with init and cleanup around each.
QTEST_MAIN(TestDataMaintenance)
#include "tst_datamaintenance.moc"
