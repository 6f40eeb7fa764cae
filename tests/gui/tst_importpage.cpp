// The import on the import page: the path edit Edit22, "..." and 开始导入, the messages,
// the books reopened afterwards (the sender book filtered on the chosen sender's name),
// and the progress window of a long import with its 取消.
#include "pagefixture.h"

#include "app/pages/importpage.h"
#include "books/database.h"
#include "books/sqlite/error.h"
#include "books/sqlite/statement.h"

#include <QDir>
#include <QLabel>
#include <QProgressDialog>
#include <QTimer>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace kelvaro;

namespace {

const QString kGrid = QStringLiteral("DBGridEh3");
const QString kPath = QStringLiteral("Edit22");

QString fixture(const QString& name)
{
    return qEnvironmentVariable("KELVARO_SOURCE_DIR") + QStringLiteral("/tests/fixtures/import/") + name;
}

// A CSV of `rows` recipients named 收件人1, 收件人2, …: long enough to import that a person
// (or a test) can act while it runs.
QString writeLongCsv(const QString& folder, int rows)
{
    const QString path = folder + QStringLiteral("/long.csv");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray text = "运单号,姓名,手机,城市,订单编号,收件单位,邮编,地址,电话,内件品名,数量,备注\n";
    for (int row = 1; row <= rows; ++row)
        text += "780012345" + QByteArray::number(row) + ",收件人" + QByteArray::number(row) +
                ",13812345678,北京,A-1,北京某某科技有限公司,100080,海淀区中关村大街1号,010-62345678,茶叶,2,\n";
    return file.write(text) == text.size() && file.flush() ? path : QString();
}

} // namespace

class TestImportPage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { f.stop(); }
    void layoutAndTabOrder();
    void pathButtonOpensTheDialog();
    void emptyPathChangesNothing_data();
    void emptyPathChangesNothing();
    void importFillsTheBookAndFiltersSenders();
    void failureSaysWhyAndKeepsTheRows_data();
    void failureSaysWhyAndKeepsTheRows();
    void progressWindowAndCancel_data();
    void progressWindowAndCancel();
    void theWindowSeesTheOldBookUntilTheCommit();

private:
    test::ProgramFixture f;
};

void TestImportPage::init()
{
    f.start({{{"姓名", "张三"}, {"城市", "北京"}}, {{"姓名", "李四"}}, {{"姓名", "张三丰"}}},
            {{{"姓名", "收件甲"}}},
            {{{"姓名", "旧甲"}}, {{"姓名", "旧乙"}}});
    f.click(QStringLiteral("SpeedButton5")); // Excel导入
}

void TestImportPage::layoutAndTabOrder()
{
    QCOMPARE(f.find<QLabel>(QStringLiteral("Label23"))->text(), QStringLiteral("Excel路径"));
    QCOMPARE(f.find<QLabel>(QStringLiteral("Label23"))->pos(), QPoint(19, 18));
    QCOMPARE(f.edit(kPath)->geometry().topLeft(), QPoint(88, 16));
    QCOMPARE(f.edit(kPath)->width(), 729);
    auto* pathButton = f.find<QToolButton>(QStringLiteral("SpeedButton21"));
    QCOMPARE(pathButton->text(), QStringLiteral("..."));
    QCOMPARE(pathButton->toolTip(), QStringLiteral("点击选择路径"));
    QCOMPARE(pathButton->font().pixelSize(), 13);
    QCOMPARE(pathButton->geometry().topLeft(), QPoint(816, 15));
    QCOMPARE(pathButton->width(), 23);
    auto* start = f.find<QToolButton>(QStringLiteral("SpeedButton22"));
    QCOMPARE(start->text(), QStringLiteral("开始导入"));
    QCOMPARE(start->geometry().topLeft(), QPoint(864, 15));
    QCOMPARE(start->width(), 81);
    // Excel导入 puts the focus into the path; Tab walks Edit22, Edit23, Edit24, Edit30, Edit33.
    QTRY_COMPARE(QApplication::focusWidget(), f.edit(kPath));
    QStringList order{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, QStringList({"Edit22", "Edit23", "Edit24", "Edit30", "Edit33"}));
}

void TestImportPage::pathButtonOpensTheDialog()
{
    f.retype(kPath, QStringLiteral("原来的路径"));
    f.click(QStringLiteral("SpeedButton21")); // cancelled: nothing changes
    QCOMPARE(f.edit(kPath)->text(), QStringLiteral("原来的路径"));
    QCOMPARE(f.messages.dialogCaptions, QStringList({"请选择相应的Excel文件"}));
    QCOMPARE(f.messages.dialogFilters, QStringList({"Excel(*.xls);;Excel(*.xlsx);;CSV(*.csv)"}));

    f.messages.nextOpenFileName(fixture(QStringLiteral("recipients-xlwt.xls")));
    f.click(QStringLiteral("SpeedButton21"));
    QCOMPARE(f.edit(kPath)->text(), QDir::toNativeSeparators(fixture(QStringLiteral("recipients-xlwt.xls"))));
    QVERIFY(f.messages.shown().isEmpty());
}

void TestImportPage::emptyPathChangesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral("   ");
    QTest::newRow("blanks and control characters") << QStringLiteral(" \t\u0001 \u3000");
}

void TestImportPage::emptyPathChangesNothing()
{
    QFETCH(QString, text);
    f.edit(kPath)->setText(text);
    f.click(QStringLiteral("SpeedButton22"));
    QCOMPARE(f.messages.texts(), QStringList({"请正确选择相关路径！"}));
    QCOMPARE(f.messages.shown().first().caption, QStringLiteral("提示"));
    QCOMPARE(f.listed(kGrid, 0), QStringList({"旧甲", "旧乙"}));
    QCOMPARE(f.listed(QStringLiteral("DBGridEh1"), 0), QStringList({"张三", "李四", "张三丰"})); // not filtered
}

void TestImportPage::importFillsTheBookAndFiltersSenders()
{
    // The chosen sender is the one clicked last: 张三.
    f.click(QStringLiteral("SpeedButton1"));
    f.clickRow(QStringLiteral("DBGridEh1"), 0);
    f.click(QStringLiteral("SpeedButton5"));
    // A typed path with blanks around it; the two imports leave the rows once.
    f.retype(kPath, QStringLiteral("  ") + fixture(QStringLiteral("recipients-openpyxl.xlsx")) + QStringLiteral("  "));
    for (int i = 0; i < 2; ++i)
        f.click(QStringLiteral("SpeedButton22"));
    QCOMPARE(f.messages.texts(), QStringList({"批量导入EXCEL成功！", "批量导入EXCEL成功！"}));
    QCOMPARE(f.messages.shown().first().caption, QStringLiteral("提示"));
    QCOMPARE(f.messages.shown().first().buttons, MessageService::Buttons::Ok);
    QCOMPARE(f.listed(kGrid, 0), QStringList({"张三", "李四", "王五", "赵六"}));
    QCOMPARE(f.listed(kGrid, 5), QStringList({"13812345678", "13987654321", "13700000000", ""}));
    QCOMPARE(f.column(QStringLiteral("excel"), QStringLiteral("运单号")),
             QStringList({"6228480402564890018", "1234567890123456", "YT0001", ""}));
    // The sender page lists only the senders whose name holds 张三, the chosen one first,
    // until 寄件信息 lists them all again.
    QCOMPARE(f.listed(QStringLiteral("DBGridEh1"), 0), QStringList({"张三", "张三丰"}));
    QCOMPARE(f.listed(QStringLiteral("DBGridEh2"), 0), QStringList({"收件甲"}));
    f.click(QStringLiteral("SpeedButton1"));
    QCOMPARE(f.listed(QStringLiteral("DBGridEh1"), 0), QStringList({"张三", "李四", "张三丰"}));
}

void TestImportPage::failureSaysWhyAndKeepsTheRows_data()
{
    QTest::addColumn<QString>("path"); // "pipe": a named pipe made by the test
    QTest::addColumn<QString>("message");
    QTest::newRow("a title missing") << fixture(QStringLiteral("missing-waybill.xls"))
                                     << "批量导入EXCEL失败！\n第一行缺少标题：运单号。";
    // Reading it would wait for ever with the book's write lock held.
    QTest::newRow("a named pipe") << "pipe"
                                  << "批量导入EXCEL失败！\n“%1”不是普通文件（它是管道、设备或套接字等特殊文件），不能当作工作簿导入。";
}

void TestImportPage::failureSaysWhyAndKeepsTheRows()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    QTemporaryDir folder;
    if (path == QLatin1String("pipe")) {
        path = folder.filePath(QStringLiteral("收件人.xls"));
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
        message = message.arg(QDir::toNativeSeparators(path));
    }
    f.retype(kPath, path);
    f.click(QStringLiteral("SpeedButton22"));
    QCOMPARE(f.messages.texts(), QStringList{message});
    QCOMPARE(f.listed(kGrid, 0), QStringList({"旧甲", "旧乙"}));
    QCOMPARE(f.column(QStringLiteral("excel"), QStringLiteral("姓名")), QStringList({"旧甲", "旧乙"}));
}

void TestImportPage::progressWindowAndCancel_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("runs to the end") << false;
    // Long enough that 取消, pressed as the window shows, meets the import still running.
    QTest::newRow("取消") << true;
}

void TestImportPage::progressWindowAndCancel()
{
    QFETCH(bool, cancel);
    // Any import counts as long here: the progress window shows at once.
    auto* page = f.window->findChild<ImportPage*>(QStringLiteral("ImportPage"));
    QVERIFY(page);
    page->setProgressDelay(0);
    QStringList seen;
    QTimer watcher;
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* dialog = f.window->findChild<QProgressDialog*>(QStringLiteral("ImportProgress"));
        if (!dialog || !dialog->isVisible())
            return;
        if (seen.isEmpty())
            seen << dialog->windowTitle() << dialog->labelText();
        if (cancel)
            dialog->cancel();
    });
    watcher.start();
    QTemporaryDir folder;
    const QString path = cancel ? writeLongCsv(folder.path(), 200000) : fixture(QStringLiteral("recipients-gbk.csv"));
    QVERIFY(!path.isEmpty());
    f.retype(kPath, path);
    f.click(QStringLiteral("SpeedButton22"));
    watcher.stop();
    QCOMPARE(seen.value(0), QStringLiteral("批量导入EXCEL"));
    QVERIFY(seen.value(1).startsWith(QStringLiteral("正在")));
    QVERIFY(!f.window->findChild<QProgressDialog*>(QStringLiteral("ImportProgress")));
    if (cancel) {
        QCOMPARE(f.messages.texts(), QStringList({"批量导入EXCEL失败！\n导入已取消，导入簿未改变。"}));
        QCOMPARE(f.column(QStringLiteral("excel"), QStringLiteral("姓名")), QStringList({"旧甲", "旧乙"}));
    } else {
        QCOMPARE(f.messages.texts(), QStringList({"批量导入EXCEL成功！"}));
        QCOMPARE(f.column(QStringLiteral("excel"), QStringLiteral("姓名")), QStringList({"张三", "李四", "王五", "赵六"}));
    }
}

void TestImportPage::theWindowSeesTheOldBookUntilTheCommit()
{
    // The import writes on a connection of its own, on a thread of its own: meanwhile the
    // window's connection, which paints the grids, reads the book as it was, and the window's
    // thread keeps answering.
    auto* page = f.window->findChild<ImportPage*>(QStringLiteral("ImportPage"));
    QVERIFY(page);
    page->setProgressDelay(0);
    QTemporaryDir folder;
    const int rows = 50000;
    const QString path = writeLongCsv(folder.path(), rows);
    QVERIFY(!path.isEmpty());
    QList<int> counts;
    QString failure;
    QTimer watcher;
    watcher.setInterval(5);
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* dialog = f.window->findChild<QProgressDialog*>(QStringLiteral("ImportProgress"));
        if (!dialog || !dialog->isVisible())
            return;
        try {
            counts << sqlite::textRows(f.window->books().connection().sqlite(), QStringLiteral("SELECT count(*) FROM excel"))
                          .value(0)
                          .value(0)
                          .toInt();
        } catch (const sqlite::Error& e) {
            failure = e.message();
        }
    });
    watcher.start();
    f.retype(kPath, path);
    f.click(QStringLiteral("SpeedButton22"));
    watcher.stop();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The old two rows until the commit, then all of the new ones; never a book half written.
    QVERIFY(!counts.isEmpty());
    QCOMPARE(counts.first(), 2);
    const qsizetype old = counts.indexOf(rows) < 0 ? counts.size() : counts.indexOf(rows);
    QCOMPARE(counts.mid(0, old), QList<int>(old, 2));
    QCOMPARE(counts.mid(old), QList<int>(counts.size() - old, rows));
    QCOMPARE(f.messages.texts(), QStringList({"批量导入EXCEL成功！"}));
    const QStringList names = f.column(QStringLiteral("excel"), QStringLiteral("姓名"));
    QCOMPARE(names.size(), rows);
    QCOMPARE(names.last(), QStringLiteral("收件人%1").arg(rows));
}

QTEST_MAIN(TestImportPage)
#include "tst_importpage.moc"
