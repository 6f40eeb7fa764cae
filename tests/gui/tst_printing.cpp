// 直接打印 on the real default printer: CUPS with the cups-pdf queue. Each test presses the
// button and reads back the PDF the printer produced: pages, paper size, and where the ink
// is, compared with the laid-out page and with a render of it.
#include "cupsoutput.h"
#include "printwindowfixture.h"
#include "support/poppler.h"

#include "books/bookquery.h"

#include "app/printwindows/previewwindow.h"
#include "printing/pageoutput.h"

#include <QPrinterInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QProcess>
#include <QProgressDialog>
#include <QRegion>

using namespace kelvaro;
namespace cups = kelvaro::test::cups;

namespace {

// Prints through the template windows' print button to the CUPS default printer and checks the PDF
// each job leaves behind. It checks the page count and paper size, and a raster of each page
// against the page layout the window reports. expectPage maps ink to the field boxes and the brand
// line and compares the page with a render of the same layout; expectPaper converts millimetres to
// points. open gives each job a unique name, so print and cleanup find and remove only this test's
// PDFs. The last test calls printWithProgress directly, printing to a PDF file, to see which
// threads make and paint the pages.
constexpr int kDpi = 96; // one raster pixel per layout pixel

const QString kName = QStringLiteral("姓名");

// The printed page as a reference render of the same layout sees it.
QImage reference(const PageLayout& page)
{
    // The render is converted to 8-bit grey so it can be compared pixel by pixel with the
    // rasterised PDF at the same 96 dpi.
    return renderPageImage(page, PaintOptions{PageMode::Print, std::nullopt, nullptr, std::nullopt, false}, kDpi)
        .convertToFormat(QImage::Format_Grayscale8);
}

// Ink where the layout puts text and nowhere else: every field with lines has ink in its
// box, an empty field has none, nothing prints outside the fields and the brand line (no
// picture), and the page looks like the reference render.
void expectPage(const QImage& printed, const PageLayout& page, const QString& where)
{
    QVERIFY2(!printed.isNull(), qPrintable(where));
    QRegion inked;
    for (const FieldLayout& field : page.fields)
        if (!field.lines.empty())
            inked += field.rect.adjusted(-2, -2, 2, 2);
    const QRect brand = page.brand.line.box().toAlignedRect().adjusted(-2, -2, 2, 2);
    inked += brand;
    for (const FieldLayout& field : page.fields) {
        const QString name = QStringLiteral("%1, field %2 (%3)").arg(where).arg(field.number).arg(field.column);
        if (!field.lines.empty()) {
            QVERIFY2(cups::inkIn(printed, field.rect) > 0, qPrintable(name + QStringLiteral(" has no ink")));
            continue;
        }
        // Where an empty field does not overlap a printed one, it stays blank.
        for (const QRect& r : QRegion(field.rect.adjusted(1, 1, -1, -1)).subtracted(inked))
            QVERIFY2(cups::inkIn(printed, r) == 0, qPrintable(name + QStringLiteral(" is not blank")));
    }
    QVERIFY2(cups::inkIn(printed, brand) > 0, qPrintable(where + QStringLiteral(": no brand line")));
    // Every part of the page outside the grown boxes of printed fields and the brand line has to
    // be blank.
    for (const QRect& r : QRegion(printed.rect()).subtracted(inked))
        QVERIFY2(cups::inkIn(printed, r) == 0,
                 qPrintable(QStringLiteral("%1: ink outside the fields at %2,%3 %4x%5")
                                .arg(where).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
    const QImage expected = reference(page);
    const int mismatch = cups::inkMismatch(printed, expected);
    // Fewer than one in twenty ink pixels may differ: a render with 4000 ink pixels allows at most
    // 199.
    QVERIFY2(mismatch * 20 < cups::inkCount(expected),
             qPrintable(QStringLiteral("%1: %2 of %3 ink pixels differ from the render")
                            .arg(where).arg(mismatch).arg(cups::inkCount(expected))));
}

void expectPaper(const QString& pdf, int pages, QSizeF paperMm)
{
    const cups::PdfInfo info = cups::pdfInfo(pdf);
    QCOMPARE(info.pages, pages);
    // 72 points per 25.4 mm: 230 mm gives about 651.97 pt, and each side may be off by at most 1
    // pt.
    const QSizeF pt = paperMm * 72.0 / 25.4;
    QVERIFY2(qAbs(info.pageSizePt.width() - pt.width()) <= 1.0 && qAbs(info.pageSizePt.height() - pt.height()) <= 1.0,
             qPrintable(QStringLiteral("page %1 x %2 pt, paper %3 x %4 pt")
                            .arg(info.pageSizePt.width()).arg(info.pageSizePt.height()).arg(pt.width()).arg(pt.height())));
}

} // namespace

class TestPrinting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void singlePrintIsOnePageOfTheCurrentRows();
    void printingTwiceGivesTwoIdenticalPages();
    void batchPrintsEveryRowInOrderInOneJob();
    void emptyBookPrintsTheSenderOnly();
    void rowsThatCannotBeReadAreReported();
    void rowAddedInTheMainWindowIsPrintedAtTheNextOpening();
    void searchDoesNotLimitTheBatch();
    void shiftMovesThePrint();
    void previewPrintsThePagesAgain();
    void cancelledJobPrintsNothing();
    void previewPrintsAgainAfterACancel();
    void refusingQueueIsReported();
    void boldFieldsPrintBold();
    void aJobRunsBesideTheWindow();

private:
    TemplatePrintWindow* open(TemplateWindow kind, int number, const QString& tag)
    {
        // The unique job name goes into the window caption, so the PDFs of this job can be told
        // apart from those of other tests.
        m_job = cups::uniqueJobName(tag);
        TemplatePrintWindow* window = test::templateWindow(f, kind);
        // The caption names the print job.
        test::openWindow(window, m_job + QStringLiteral(" 韵达快递单模板"), number);
        return window;
    }
    QStringList print(TemplatePrintWindow* window, int presses = 1)
    {
        for (int i = 0; i < presses; ++i)
            test::inWindow<QToolButton>(window, QStringLiteral("SpeedButton2"))->click();
        // Waits for as many PDFs of this job as there were presses, and returns their paths.
        return cups::waitForPdfs(m_job, presses);
    }

    test::ProgramFixture f;
    QString m_job;
};

void TestPrinting::initTestCase()
{
    if (!cups::schedulerRunning()) {
        // A machine without CUPS on purpose says so; anywhere else a missing scheduler is a fault
        // of the set-up, and skipping would let a run pass that printed nothing.
        if (qEnvironmentVariable("KELVARO_NO_CUPS") == QLatin1String("1"))
            QSKIP("CUPS is absent on purpose (KELVARO_NO_CUPS=1): the printing tests do not run");
        QFAIL("CUPS is not running: start it with scripts/cups-pdf.sh start (scripts/test.sh does), "
              "or set KELVARO_NO_CUPS=1 where there is no CUPS on purpose");
    }
    // Jobs go to the default printer, so without one every test would fail in a less obvious way.
    QVERIFY2(!QPrinterInfo::defaultPrinter().isNull(),
             "CUPS runs but there is no default printer: run through ctest (it sets LPDEST=PDF) after scripts/cups-pdf.sh start, which adds the queue PDF");
}

void TestPrinting::init()
{
    // Two senders, the first with many fields, and three recipients with different sets of fields,
    // so pages differ in which boxes carry ink.
    f.start({{{"姓名", "寄件人甲"}, {"城市", "杭州"}, {"地址", "西湖区文三路 1 号"}, {"手机", "13800000001"},
              {"签名", "甲"}, {"年", "2026"}, {"月", "12"}, {"日", "11"}},
             {{"姓名", "寄件人乙"}, {"城市", "宁波"}}},
            {{{"姓名", "张三丰"}, {"城市", "北京"}, {"地址", "朝阳区建国路 88 号"}, {"手机", "13900000001"}},
             {{"姓名", "李四"}, {"城市", "上海市浦东新区"}, {"收件单位", "星河贸易有限公司"}, {"邮编", "200120"}},
             {{"姓名", "王五六七"}, {"地址", "广州市天河区体育西路 191 号中石化大厦 B 座 2708 室"}, {"电话", "020-88886666"}}});
}

void TestPrinting::cleanup()
{
    f.stop();
    // The printer's output of this test is read; it goes.
    if (!m_job.isEmpty())
        for (const QString& pdf : cups::waitForPdfs(m_job, 0, 0))
            QFile::remove(pdf);
    // Clearing the name keeps a later test that opens no window from removing this test's files
    // again.
    m_job.clear();
}

void TestPrinting::singlePrintIsOnePageOfTheCurrentRows()
{
    // Row 1 of the recipient grid becomes current, so the single print shows that recipient.
    f.clickRow(QStringLiteral("DBGridEh2"), 1); // 李四
    TemplatePrintWindow* window = open(TemplateWindow::RecipientSingle, 15, QStringLiteral("single"));
    // Even one waybill shows the progress window while it prints.
    QString progressText;
    // The timer fires on the first turn of the event loop, which comes while the click's print
    // runs with the progress window up. If the progress window were never shown, progressText
    // would stay empty and the compare below would fail.
    QTimer::singleShot(0, window, [window, &progressText] {
        auto* progress = window->findChild<QProgressDialog*>(QStringLiteral("PrintProgress"));
        if (progress && progress->isVisible())
            progressText = progress->labelText();
    });
    const QStringList pdfs = print(window);
    QCOMPARE(progressText, QStringLiteral("正在打印第 1/1 页……"));
    QVERIFY(!window->findChild<QProgressDialog*>(QStringLiteral("PrintProgress"))); // gone afterwards
    QCOMPARE(pdfs.size(), 1);
    QVERIFY(f.messages.shown().isEmpty());
    expectPaper(pdfs[0], 1, QSizeF(230, 127));
    const QImage printed = cups::rasterise(pdfs[0], 1, kDpi);
    const PageLayout expected = window->pages().page(0);
    // Field 1 carries the sender's name from the first sender row.
    QCOMPARE(expected.field(1)->value, QStringLiteral("寄件人甲"));
    QVERIFY(std::any_of(expected.fields.cbegin(), expected.fields.cend(),
                        [](const FieldLayout& fl) { return fl.side == Side::Recipient && fl.value == QStringLiteral("李四"); }));
    expectPage(printed, expected, QStringLiteral("single"));
    // And it is not another recipient's page.
    const PageLayout other = layoutPage(window->currentWaybill(), f.window->books().senders().currentValues(),
                                        f.window->books().recipients().rowValues(0));
    QVERIFY(cups::inkMismatch(printed, reference(other)) > 4 * cups::inkMismatch(printed, reference(expected)));
    QVERIFY(window->isVisible()); // the window stays open
}

void TestPrinting::printingTwiceGivesTwoIdenticalPages()
{
    f.stop();
    // The third argument gives an import book of one row and leaves the recipient book empty, for
    // the import window.
    f.start({{{"姓名", "寄件人甲"}, {"城市", "杭州"}}}, {}, {{{"姓名", "导入收件人"}, {"城市", "成都"}, {"手机", "13711112222"}}});
    TemplatePrintWindow* window = open(TemplateWindow::ImportSingle, 9, QStringLiteral("twice"));
    const QStringList pdfs = print(window, 2);
    QCOMPARE(pdfs.size(), 2);
    for (const QString& pdf : pdfs)
        expectPaper(pdf, 1, QSizeF(229.92, 150.28));
    // Both PDFs are rasterised at 150 dpi and must be equal pixel for pixel. The ink count check
    // keeps two blank pages from passing.
    const QImage first = cups::rasterise(pdfs[0], 1, 150);
    const QImage second = cups::rasterise(pdfs[1], 1, 150);
    QVERIFY(!first.isNull());
    QVERIFY(cups::inkCount(first) > 500);
    QCOMPARE(first, second);
    expectPage(cups::rasterise(pdfs[1], 1, kDpi), window->pages().page(0), QStringLiteral("second print"));
}

void TestPrinting::batchPrintsEveryRowInOrderInOneJob()
{
    f.clickRow(QStringLiteral("DBGridEh2"), 2); // the main window's current row plays no part
    TemplatePrintWindow* window = open(TemplateWindow::RecipientBatch, 9, QStringLiteral("batch"));
    QCOMPARE(window->pages().pageCount, 3);
    const QStringList pdfs = print(window);
    QCOMPARE(pdfs.size(), 1);
    // Printing the batch walks the query to its last row, index 2 of 3, whatever row the main
    // window had selected.
    QCOMPARE(window->batchQuery()->currentRow(), 2); // the run ends on the last row
    // TPdForm's template 9 is 150.55 mm long.
    expectPaper(pdfs[0], 3, QSizeF(229.92, 150.55));
    const PageSource pages = window->pages();
    std::vector<QImage> printed;
    for (int i = 0; i < 3; ++i) {
        printed.push_back(cups::rasterise(pdfs[0], i + 1, kDpi));
        expectPage(printed.back(), pages.page(i), QStringLiteral("page %1").arg(i + 1));
    }
    // In table order: each page is nearest to its own row's render.
    for (int i = 0; i < 3; ++i) {
        // Strict less-than keeps the lower row on a tie; each printed page must best match the
        // render of its own row.
        int best = -1;
        int bestMismatch = INT_MAX;
        for (int row = 0; row < 3; ++row) {
            const int mismatch = cups::inkMismatch(printed[size_t(i)], reference(pages.page(row)));
            if (mismatch < bestMismatch) {
                bestMismatch = mismatch;
                best = row;
            }
        }
        QCOMPARE(best, i);
    }
    // The same sender on every page: its fields come out the same, apart from where a
    // recipient's text reaches into them.
    QRegion recipients;
    for (int i = 0; i < 3; ++i)
        for (const FieldLayout& field : pages.page(i).fields)
            if (field.side == Side::Recipient && !field.lines.empty())
                recipients += field.rect.adjusted(-2, -2, 2, 2);
    for (const FieldLayout& field : pages.page(0).fields) {
        if (field.side != Side::Sender || field.lines.empty())
            continue;
        // Intersecting with the image rectangle keeps each copy inside the raster.
        for (const QRect& r : QRegion(field.rect & printed[0].rect()).subtracted(recipients)) {
            QCOMPARE(printed[1].copy(r), printed[0].copy(r));
            QCOMPARE(printed[2].copy(r), printed[0].copy(r));
        }
    }
}

void TestPrinting::emptyBookPrintsTheSenderOnly()
{
    TemplatePrintWindow* window = open(TemplateWindow::ImportBatch, 13, QStringLiteral("empty"));
    // The fixture gave no import rows, yet the batch below still prints one page.
    QCOMPARE(window->batchQuery()->rowCount(), 0);
    const QStringList pdfs = print(window);
    QCOMPARE(pdfs.size(), 1);
    expectPaper(pdfs[0], 1, QSizeF(229.92, 141));
    const PageLayout page = window->pages().page(0);
    int senderFields = 0;
    for (const FieldLayout& field : page.fields) {
        if (field.side == Side::Recipient)
            QVERIFY(field.value.isEmpty());
        else if (!field.lines.empty())
            ++senderFields;
    }
    QVERIFY(senderFields >= 4); // 姓名, 城市, 地址, 手机 ... of the sender
    expectPage(cups::rasterise(pdfs[0], 1, kDpi), page, QStringLiteral("empty book"));
}

void TestPrinting::rowsThatCannotBeReadAreReported()
{
    // More recipients than the window reads for its first block of rows.
    QList<QHash<QString, QString>> recipients;
    // kBlockRows + 6 rows: the first block holds kBlockRows, so six rows have to be read later.
    for (int i = 1; i <= BookQuery::kBlockRows + 6; ++i)
        recipients.append({{QStringLiteral("姓名"), QStringLiteral("收件人%1").arg(i)}});
    f.stop();
    f.start({{{"姓名", "寄件人甲"}}}, recipients);
    TemplatePrintWindow* window = open(TemplateWindow::RecipientBatch, 9, QStringLiteral("unreadable"));
    QCOMPARE(window->pages().pageCount, BookQuery::kBlockRows + 6);
    // The book goes away after the window counted it: the batch prints its pages, those it
    // cannot read with empty recipient fields, and says why.
    f.db->exec(QStringLiteral("DROP TABLE inr"));
    const QStringList pdfs = print(window);
    QCOMPARE(pdfs.size(), 1);
    expectPaper(pdfs[0], BookQuery::kBlockRows + 6, QSizeF(229.92, 150.55));
    // The whole job reports one error, and the error names the table.
    QCOMPARE(f.messages.shown().size(), 1);
    QCOMPARE(f.messages.shown()[0].icon, MessageService::Icon::Error);
    QVERIFY2(f.messages.shown()[0].text.contains(QStringLiteral("inr")), qPrintable(f.messages.shown()[0].text));
}

void TestPrinting::rowAddedInTheMainWindowIsPrintedAtTheNextOpening()
{
    TemplatePrintWindow* window = open(TemplateWindow::RecipientBatch, 15, QStringLiteral("added"));
    QCOMPARE(window->pages().pageCount, 3);
    // The window is closed and reopened so that a fresh opening counts the rows again.
    window->close();
    f.window->pageControl()->setCurrentIndex(1);
    f.type(QStringLiteral("Edit10"), QStringLiteral("赵新来"));
    f.type(QStringLiteral("Edit11"), QStringLiteral("重庆"));
    f.click(QStringLiteral("SpeedButton15"));
    // Four rows in the table confirm that the main window saved the new recipient before the
    // reopening.
    QCOMPARE(f.db->count(QStringLiteral("inr")), 4);
    // Reopening with the same tag gives a new unique job name, and m_job now names it, so cleanup
    // removes only this second job's files.
    window = open(TemplateWindow::RecipientBatch, 15, QStringLiteral("added"));
    const QStringList pdfs = print(window);
    QCOMPARE(pdfs.size(), 1);
    expectPaper(pdfs[0], 4, QSizeF(230, 127));
    // Index 3 is the fourth page, the new row's page, at the end of the table order.
    const PageLayout last = window->pages().page(3);
    QVERIFY(std::any_of(last.fields.cbegin(), last.fields.cend(), [](const FieldLayout& fl) {
        return fl.side == Side::Recipient && fl.value == QStringLiteral("赵新来");
    }));
    expectPage(cups::rasterise(pdfs[0], 4, kDpi), last, QStringLiteral("added row"));
}

void TestPrinting::searchDoesNotLimitTheBatch()
{
    f.window->pageControl()->setCurrentIndex(1);
    // The search narrows the grid to one row, while the batch below still prints all three.
    f.type(QStringLiteral("Edit20"), QStringLiteral("李"));
    f.click(QStringLiteral("SpeedButton19"));
    QCOMPARE(f.listed(QStringLiteral("DBGridEh2"), 0), QStringList{QStringLiteral("李四")});
    TemplatePrintWindow* window = open(TemplateWindow::RecipientBatch, 2, QStringLiteral("search"));
    const QStringList pdfs = print(window);
    QCOMPARE(pdfs.size(), 1);
    expectPaper(pdfs[0], 3, QSizeF(230, 127));
    expectPage(cups::rasterise(pdfs[0], 1, kDpi), window->pages().page(0), QStringLiteral("first row"));
}

void TestPrinting::shiftMovesThePrint()
{
    TemplatePrintWindow* window = open(TemplateWindow::RecipientSingle, 16, QStringLiteral("shift"));
    const PageLayout unshifted = window->pages().page(0);
    // Edit1 set to 20 and Edit2 set to -15, each applied by its own button, move the brand box by
    // 20 down and 15 left.
    test::typeText(test::inWindow<QLineEdit>(window, QStringLiteral("Edit1")), QStringLiteral("20"));
    test::inWindow<QToolButton>(window, QStringLiteral("SpeedButton5"))->click();
    test::typeText(test::inWindow<QLineEdit>(window, QStringLiteral("Edit2")), QStringLiteral("-15"));
    test::inWindow<QToolButton>(window, QStringLiteral("SpeedButton6"))->click();
    const PageLayout shifted = window->pages().page(0);
    QCOMPARE(shifted.brand.rect, unshifted.brand.rect.translated(-15, 20));
    const QStringList pdfs = print(window);
    QCOMPARE(pdfs.size(), 1);
    const QImage printed = cups::rasterise(pdfs[0], 1, kDpi);
    expectPage(printed, shifted, QStringLiteral("shifted"));
    // The print has to be much nearer the shifted render than the unshifted one.
    QVERIFY(cups::inkMismatch(printed, reference(unshifted)) > 4 * cups::inkMismatch(printed, reference(shifted)));
}

void TestPrinting::previewPrintsThePagesAgain()
{
    TemplatePrintWindow* window = open(TemplateWindow::RecipientBatch, 15, QStringLiteral("preview"));
    // The preview is modal, so its print button is pressed inside whileModal while the window is
    // up.
    const QString opened = test::whileModal([window] { window->preview(); }, [](QWidget* modal) {
        auto* preview = qobject_cast<PreviewWindow*>(modal);
        QVERIFY(preview);
        test::inWindow<QToolButton>(preview, QStringLiteral("PrintButton"))->click();
    });
    QCOMPARE(opened, QStringLiteral("PreviewWindow"));
    const QStringList pdfs = cups::waitForPdfs(m_job);
    QCOMPARE(pdfs.size(), 1);
    expectPaper(pdfs[0], 3, QSizeF(230, 127));
    for (int i = 0; i < 3; ++i)
        expectPage(cups::rasterise(pdfs[0], i + 1, kDpi), window->pages().page(i), QStringLiteral("page %1").arg(i + 1));
}

void TestPrinting::cancelledJobPrintsNothing()
{
    TemplatePrintWindow* window = open(TemplateWindow::RecipientBatch, 15, QStringLiteral("cancel"));
    // printAndCancel presses the print button and cancels the job; no message is shown and no PDF
    // appears for this job.
    QVERIFY(cups::printAndCancel(window, test::inWindow<QToolButton>(window, QStringLiteral("SpeedButton2"))));
    QVERIFY(f.messages.shown().isEmpty());
    QVERIFY(cups::nothingPrinted(m_job));
    QVERIFY(window->isVisible());
}

void TestPrinting::previewPrintsAgainAfterACancel()
{
    TemplatePrintWindow* window = open(TemplateWindow::RecipientBatch, 15, QStringLiteral("again"));
    const QString opened = test::whileModal([window] { window->preview(); }, [](QWidget* modal) {
        auto* preview = qobject_cast<PreviewWindow*>(modal);
        QVERIFY(preview);
        QToolButton* print = test::inWindow<QToolButton>(preview, QStringLiteral("PrintButton"));
        bool cancelled = false;
        // The timer fires while the first print is running and cancels it from its progress
        // window. The cancelled flag shows this really happened.
        QTimer::singleShot(0, preview, [preview, &cancelled] {
            if (auto* progress = preview->findChild<QProgressDialog*>(QStringLiteral("PrintProgress"))) {
                progress->cancel();
                cancelled = true;
            }
        });
        print->click();
        QVERIFY(cancelled);
        // The discarded job must not leave the printer unable to print.
        print->click();
    });
    QCOMPARE(opened, QStringLiteral("PreviewWindow"));
    QVERIFY(f.messages.shown().isEmpty());
    const QStringList pdfs = cups::waitForPdfs(m_job);
    QCOMPARE(pdfs.size(), 1);
    // Only the second press produces a PDF, and it holds all three pages.
    expectPaper(pdfs[0], 3, QSizeF(230, 127));
}

void TestPrinting::refusingQueueIsReported()
{
    // The refusing queue stays in place for the whole test.
    const cups::RefusingQueue queue;
    QVERIFY(queue.refusing());
    TemplatePrintWindow* window = open(TemplateWindow::RecipientSingle, 1, QStringLiteral("refused"));
    test::inWindow<QToolButton>(window, QStringLiteral("SpeedButton2"))->click();
    // Told, not reported as printed.
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("打印机“%1”无法打印，请检查打印机！").arg(queue.name())});
    QCOMPARE(f.messages.shown()[0].caption, QStringLiteral("提示"));
    QVERIFY(window->isVisible());
}

void TestPrinting::boldFieldsPrintBold()
{
    // Template 12 prints its fields bold from TDdForm and regular from TEddForm: the same
    // sender's values, through the printer, weigh more in bold.
    const auto printedInk = [this](TemplateWindow kind, const QString& tag, PageLayout* layout) {
        TemplatePrintWindow* window = open(kind, 12, tag);
        *layout = window->pages().page(0);
        const QStringList pdfs = print(window);
        window->close();
        if (pdfs.size() != 1)
            return QImage();
        const QImage page = cups::rasterise(pdfs[0], 1, 2 * kDpi);
        QFile::remove(pdfs[0]);
        return page;
    };
    PageLayout boldLayout, regularLayout;
    const QImage bold = printedInk(TemplateWindow::RecipientSingle, QStringLiteral("bold"), &boldLayout);
    const QImage regular = printedInk(TemplateWindow::ImportSingle, QStringLiteral("regular"), &regularLayout);
    QVERIFY(!bold.isNull() && !regular.isNull());
    int fields = 0;
    qint64 boldInk = 0, regularInk = 0;
    // Fields are paired by index, which relies on both layouts coming from template 12 with the
    // same fields in the same order.
    for (size_t i = 0; i < boldLayout.fields.size(); ++i) {
        const FieldLayout& b = boldLayout.fields[i];
        if (b.side != Side::Sender || b.lines.empty())
            continue;
        QVERIFY(b.printFont.bold());
        QVERIFY(!regularLayout.fields[i].printFont.bold());
        QCOMPARE(regularLayout.fields[i].lineTexts(), b.lineTexts());
        // The layout box is doubled to match the 2 x kDpi raster.
        const QRect box(b.rect.topLeft() * 2, b.rect.size() * 2);
        boldInk += cups::inkIn(bold, box);
        regularInk += cups::inkIn(regular, box);
        ++fields;
    }
    QVERIFY(fields >= 4);
    // With regular fields holding 10000 ink pixels, the bold ones must hold more than 12000.
    QVERIFY2(boldInk > regularInk * 1.2, qPrintable(QStringLiteral("bold %1, regular %2 ink px").arg(boldInk).arg(regularInk)));
}


void TestPrinting::aJobRunsBesideTheWindow()
{
    // The pages are made and painted on a thread of their own. While the first is being made,
    // the window's thread still answers, and the progress window holds every other window.
    QThread* const windowThread = QThread::currentThread();
    // These are atomics because the job thread writes them and this thread reads them after the
    // job.
    std::atomic<QThread*> madeOn = nullptr;
    std::atomic<QThread*> paintedOn = nullptr;
    std::atomic<bool> answered = false;
    std::atomic<bool> othersHeld = false;
    QWidget parent;
    const WaybillTemplate* waybill = findTemplate(TemplateWindow::RecipientSingle, 15);
    // Each page records the thread it is made on. Page 0 also posts a check to the window thread
    // and waits up to 10 s. answered is true only if that thread ran the check while the job was
    // still making the page.
    const PageSource waybills{2, [&](int index) {
        paintedOn = QThread::currentThread();
        if (index == 0) {
            QSemaphore answer;
            QMetaObject::invokeMethod(
                &parent,
                [&] {
                    // Other windows count as held only if the active modal widget is the progress
                    // window and it is application-modal.
                    const QWidget* modal = QApplication::activeModalWidget();
                    othersHeld = modal && modal->objectName() == QLatin1String("PrintProgress") &&
                                 modal->windowModality() == Qt::ApplicationModal;
                    answer.release();
                },
                Qt::QueuedConnection);
            answered = answer.tryAcquire(1, 10000);
        }
        return layoutPage(*waybill, {}, {{QStringLiteral("姓名"), QStringLiteral("收件人%1").arg(index + 1)}});
    }};
    // The factory records the thread it is called on, which must differ from the window thread.
    const JobPages pages{2, [&] {
        madeOn = QThread::currentThread();
        return PrintSource(waybills);
    }};
    QTemporaryDir folder;
    QPrinter printer;
    // Output goes to a PDF file in a temporary folder rather than to CUPS, so the check reads the
    // file directly.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("job.pdf")));
    configurePrinter(printer, waybill->paperSizeMm(), QStringLiteral("job"));

    QVERIFY(printWithProgress(&parent, f.messages, printer, pages));
    QVERIFY(madeOn.load() && madeOn.load() != windowThread);
    QVERIFY(paintedOn.load() && paintedOn.load() != windowThread);
    QVERIFY(answered);
    QVERIFY(othersHeld);
    QVERIFY(f.messages.shown().isEmpty());
    expectPaper(printer.outputFileName(), 2, waybill->paperSizeMm());
    // The words on each page are joined, and the text of page i must contain recipient i + 1's
    // name, which proves page order.
    const QList<QList<test::poppler::Word>> words = test::poppler::words(printer.outputFileName());
    QCOMPARE(words.size(), 2);
    for (int page = 0; page < 2; ++page) {
        QString text;
        for (const test::poppler::Word& word : words[page])
            text += word.text;
        QVERIFY2(text.contains(QStringLiteral("收件人%1").arg(page + 1)), qPrintable(text));
    }
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
