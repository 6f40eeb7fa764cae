// 直接打印 and the preview's 打 印 on a system without a default printer: a plain message,
// nothing else changes, and the window stays usable. The test runs with CUPS_SERVER
// pointing nowhere, so the system has no printer at all.
#include "printwindowfixture.h"

#include "app/printwindows/previewpageview.h"
#include "app/printwindows/previewwindow.h"

#include <QPrinterInfo>

using namespace kelvaro;

namespace {
// The exact text expected in the single message box when printing is refused.
const QString kNoPrinter = QStringLiteral("没有找到默认打印机，请先在系统中安装打印机并设为默认打印机！");
}

// Each slot starts the program fixture with sender and recipient rows, and cleanup stops it.
class TestNoPrinter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { f.stop(); }
    void directPrint_data();
    void directPrint();
    void previewPrint();

private:
    test::ProgramFixture f;
};

void TestNoPrinter::initTestCase()
{
    // Fails at once, with the reason, if the system has a default printer.
    QVERIFY2(QPrinterInfo::defaultPrinter().isNull(),
             "this test needs a system without a default printer: run it through ctest (CUPS_SERVER points nowhere)");
}

void TestNoPrinter::init()
{
    // One sender and two recipients; the two recipients give the batch preview its two pages.
    f.start({{{"姓名", "寄件人"}}}, {{{"姓名", "收件人一"}}, {{"姓名", "收件人二"}}});
}

void TestNoPrinter::directPrint_data()
{
    // Direct printing is checked in both the single and the batch print windows.
    QTest::addColumn<QString>("window");
    QTest::newRow("single") << "TDdForm";
    QTest::newRow("batch") << "TPdForm";
}

void TestNoPrinter::directPrint()
{
    QFETCH(QString, window);
    TemplatePrintWindow* w = test::templateWindow(f, *windowFromName(window));
    test::openWindow(w, QStringLiteral("韵达快递单模板"), 15);
    // With 3 in Edit1, each click on SpeedButton5 shifts the print by (0, 3); the first click
    // gives (0, 3) and the second, further down, gives (0, 6).
    test::typeText(test::inWindow<QLineEdit>(w, QStringLiteral("Edit1")), QStringLiteral("3"));
    test::inWindow<QToolButton>(w, QStringLiteral("SpeedButton5"))->click();
    // A snapshot of inr, compared after the refused print to show nothing was written.
    const QList<QHash<QString, QString>> before = f.db->rowMaps(QStringLiteral("inr"));

    // SpeedButton2 is the direct print that the missing printer refuses.
    test::inWindow<QToolButton>(w, QStringLiteral("SpeedButton2"))->click();
    QCOMPARE(f.messages.shown().size(), 1);
    const auto& box = f.messages.shown().first();
    QCOMPARE(box.caption, QStringLiteral("提示"));
    QCOMPARE(box.text, kNoPrinter);
    QCOMPARE(box.icon, MessageService::Icon::None);
    // Nothing else changed, and the window goes on working.
    QVERIFY(w->isVisible());
    QCOMPARE(w->currentTemplate(), 15);
    QCOMPARE(w->windowTitle(), QStringLiteral("韵达快递单模板"));
    QCOMPARE(w->printState().shift, QPoint(0, 3));
    QCOMPARE(f.db->rowMaps(QStringLiteral("inr")), before);
    test::inWindow<QToolButton>(w, QStringLiteral("SpeedButton5"))->click();
    QCOMPARE(w->printState().shift, QPoint(0, 6));
    // The later shift raised no further message.
    QCOMPARE(f.messages.shown().size(), 1);
}

void TestNoPrinter::previewPrint()
{
    TemplatePrintWindow* w = test::templateWindow(f, TemplateWindow::RecipientBatch);
    test::openWindow(w, QStringLiteral("韵达快递单模板"), 15);
    // whileModal runs preview(), hands the modal window to the checks, and returns that window's
    // object name.
    const QString opened = test::whileModal([w] { w->preview(); }, [this](QWidget* modal) {
        auto* preview = qobject_cast<PreviewWindow*>(modal);
        QVERIFY(preview);
        QTRY_COMPARE(preview->view()->pageCount(), 2); // the preview itself needs no printer
        test::inWindow<QToolButton>(preview, QStringLiteral("PrintButton"))->click();
        // The print button shows only the no-printer message, and the preview stays open.
        QCOMPARE(f.messages.texts(), QStringList{kNoPrinter});
        QVERIFY(preview->isVisible());
    });
    QCOMPARE(opened, QStringLiteral("PreviewWindow"));
}

QTEST_MAIN(TestNoPrinter)
#include "tst_noprinter.moc"
