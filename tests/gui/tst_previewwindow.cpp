// The preview window of 单张预览 / 批量预览: its captions, how it opens, its page count, and
// the buttons and keys that move through the pages.
#include "printwindowfixture.h"

#include "app/printwindows/previewpageview.h"
#include "app/printwindows/previewwindow.h"

#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTabWidget>

using namespace kelvaro;

namespace {

// Opens PreviewWindow over a template print window's pages and checks it through its named child
// widgets. It covers the captions of the tool buttons and the thumbnail tab, and the progress and
// page labels before and after rendering. It also covers the 500 x 500 first size with the page
// fitted, the page count, and how keys, buttons, zoom buttons and thumbnail clicks change the
// current page or scale. init gives the fixture one sender and five recipients before each test,
// and cleanup destroys the preview before stopping the fixture. statusOf returns the text of a
// QLabel the preview holds under the given object name.
QString statusOf(PreviewWindow* preview, const char* panel)
{
    return test::inWindow<QLabel>(preview, QString::fromLatin1(panel))->text();
}

} // namespace

// QTEST_MAIN runs each private slot as a test, with init before it and cleanup after it.
class TestPreviewWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup()
    {
        // The preview has the template window as its Qt parent while m_preview also owns it.
        // Releasing it here, before the fixture stops, keeps the two owners from both deleting it
        // if stopping takes that window down.
        m_preview.reset();
        f.stop();
    }
    void captionsAndOpening();
    void previewButtonOfTheWindows_data();
    void previewButtonOfTheWindows();
    void buttonsAndKeysMoveThroughThePages();
    void zoomButtons();
    void thumbnailClickShowsItsPage();
    void thumbnailNumbersStayInViewBesideTheScrollBar();
    void setupAndClose();

private:
    // The preview of TPdForm's batch over the five recipients, shown and rendered.
    PreviewWindow* openBatchPreview(bool show = true)
    {
        TemplatePrintWindow* window = test::templateWindow(f, TemplateWindow::RecipientBatch);
        test::openWindow(window, QStringLiteral("韵达快递单模板"), 15);
        // pages is copied into the factory lambda, so the lambda stays valid after this function
        // returns. Each call of the factory builds a new PrintSource from that copy.
        const PageSource pages = window->pages();
        // JobPages pairs the page count with the factory, so the count is known before any page is
        // rendered. That is why the status already reads page 1 of 5 while the progress still
        // shows 0%.
        m_preview = std::make_unique<PreviewWindow>(f.messages, window->windowTitle(), window->currentWaybill().paperSizeMm(),
                                                    JobPages{pages.pageCount, [pages] { return PrintSource(pages); }}, window);
        // Passing false lets captionsAndOpening check the preview before it is shown and rendered.
        if (show) {
            m_preview->show();
            // Making the preview active sends QTest::keyClick to it. A failed wait only warns, so
            // tests that never press keys still run.
            QApplication::setActiveWindow(m_preview.get());
            if (!QTest::qWaitForWindowActive(m_preview.get()))
                qWarning("the preview did not become active");
        }
        return m_preview.get();
    }

    test::ProgramFixture f;
    std::unique_ptr<PreviewWindow> m_preview;
};

void TestPreviewWindow::init()
{
    // Zeroed before each test, so setupAndClose counts only its own click.
    f.messages.printerSetups = 0;
    QList<QHash<QString, QString>> recipients;
    // Five recipients in one city, differing only in name, give the batch its five pages.
    for (const char* name : {"一号", "二号", "三号", "四号", "五号"})
        recipients.append({{QStringLiteral("姓名"), QString::fromUtf8(name)}, {QStringLiteral("城市"), QStringLiteral("北京")}});
    // One sender row holding only a name; the recipients become the recipient book.
    f.start({{{"姓名", "寄件人"}}}, recipients);
}

void TestPreviewWindow::captionsAndOpening()
{
    PreviewWindow* preview = openBatchPreview(false);
    QCOMPARE(preview->windowTitle(), QStringLiteral("打印预览"));
    const QList<std::pair<const char*, const char*>> buttons = {
        {"FitPageButton", "合适大小"},   {"FitWidthButton", "合适宽度"}, {"Zoom100Button", "缩放100%"},
        {"FirstPageButton", "首 页"},    {"PreviousPageButton", "上一页"}, {"NextPageButton", "下一页"},
        {"LastPageButton", "末 页"},     {"SetupButton", "设 置"},        {"PrintButton", "打 印"},
        {"CloseButton", "关 闭"},
    };
    for (const auto& [name, caption] : buttons)
        QCOMPARE(test::inWindow<QToolButton>(preview, QString::fromLatin1(name))->text(), QString::fromUtf8(caption));
    auto* side = test::inWindow<QTabWidget>(preview, QStringLiteral("ThumbnailPanel"));
    QCOMPARE(side->count(), 1);
    QCOMPARE(side->tabText(0), QStringLiteral("缩略图"));
    // Before the pages are rendered.
    QCOMPARE(statusOf(preview, "PreviewProgress"), QStringLiteral("0%"));
    // The page count comes from JobPages before rendering, so the status already shows 5 pages.
    QCOMPARE(statusOf(preview, "PreviewPageStatus"), QStringLiteral("第 1/5 页"));

    preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    // A normal 500 x 500 window, the whole page fitted in.
    QCOMPARE(preview->size(), QSize(500, 500));
    QVERIFY(!preview->isMaximized());
    for (const auto& [name, caption] : buttons) // all of them within reach at that width
        QVERIFY2(test::inWindow<QToolButton>(preview, QString::fromLatin1(name))->isVisible(), caption);
    // The preview must not stay above the application's other windows.
    QVERIFY(!(preview->windowFlags() & Qt::WindowStaysOnTopHint));
    PreviewPageView* view = preview->view();
    QCOMPARE(view->zoom(), PreviewPageView::Zoom::FitPage);
    // The whole page is in view, and it fills the view's width or its height.
    const QSize page = view->widget()->size();
    QVERIFY(page.width() <= view->viewport()->width() && page.height() <= view->viewport()->height());
    // The 2 px tolerance allows for rounding. With a 480 px wide viewport and a wide page, the
    // page is 478 to 480 px wide.
    QVERIFY(page.width() >= view->viewport()->width() - 2 || page.height() >= view->viewport()->height() - 2);
    QVERIFY(test::inWindow<QToolButton>(preview, QStringLiteral("FitPageButton"))->isChecked());
    QCOMPARE(view->pageCount(), 5);
    QCOMPARE(preview->pageCount(), 5);
    // The thumbnail model has one row per page.
    QCOMPARE(test::inWindow<QListView>(preview, QStringLiteral("Thumbnails"))->model()->rowCount(), 5);
    QVERIFY(statusOf(preview, "PreviewProgress").isEmpty()); // rendering is done
    QCOMPARE(statusOf(preview, "PreviewPageStatus"), QStringLiteral("第 1/5 页"));
}

// Each row gives the window's class name, the caption its preview button must show, and the page
// count the preview must reach.
void TestPreviewWindow::previewButtonOfTheWindows_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("pages");
    QTest::newRow("单张预览 of TDdForm") << "TDdForm" << "单张预览" << 1;
    QTest::newRow("批量预览 of TPdForm") << "TPdForm" << "批量预览" << 5;
    // A batch over an empty book still previews one page.
    QTest::newRow("批量预览 of TPedForm, empty book") << "TPedForm" << "批量预览" << 1;
}

void TestPreviewWindow::previewButtonOfTheWindows()
{
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(int, pages);
    // The result of windowFromName is dereferenced without a check, so each data row has to name a
    // window it knows.
    TemplatePrintWindow* w = test::templateWindow(f, *windowFromName(window));
    test::openWindow(w, QStringLiteral("顺丰快递单模板"), 9);
    // The preview button has the same object name in every window; only its caption differs
    // between single and batch.
    QToolButton* button = test::inWindow<QToolButton>(w, QStringLiteral("SpeedButton3"));
    QCOMPARE(button->text(), caption);
    // whileModal clicks the button and runs the checks while the modal window is up. It returns a
    // name of the modal it saw, which is compared below.
    const QString opened = test::whileModal([button] { button->click(); }, [&](QWidget* modal) {
        auto* preview = qobject_cast<PreviewWindow*>(modal);
        QVERIFY(preview);
        QCOMPARE(preview->parentWidget(), w);
        // QTRY_COMPARE retries while the pages may still be rendering after the window appears.
        QTRY_COMPARE(preview->view()->pageCount(), pages);
        QCOMPARE(statusOf(preview, "PreviewPageStatus"), QStringLiteral("第 1/%1 页").arg(pages));
        QCOMPARE(preview->size(), QSize(500, 500));
    });
    QCOMPARE(opened, QStringLiteral("PreviewWindow"));
    QVERIFY(w->isVisible()); // back in the template window
}

void TestPreviewWindow::buttonsAndKeysMoveThroughThePages()
{
    PreviewWindow* preview = openBatchPreview();
    // button and key build actions without running them, so the table below can list each step
    // with the page expected after it.
    const auto button = [preview](const char* name) {
        return [preview, name] { test::inWindow<QToolButton>(preview, QString::fromLatin1(name))->click(); };
    };
    const auto key = [preview](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        return [preview, k, modifiers] { QTest::keyClick(preview, k, modifiers); };
    };
    // The steps run in order, and each expected page depends on the step before. Page Down on page
    // 5 and Page Up on page 1 leave the page unchanged, while Ctrl+Page Down and Ctrl+Page Up jump
    // to the last and first page.
    const struct {
        const char* step;
        std::function<void()> action;
        int page;
    } steps[] = {
        {"Page Down", key(Qt::Key_PageDown), 2},
        {"Page Down", key(Qt::Key_PageDown), 3},
        {"Page Up", key(Qt::Key_PageUp), 2},
        {"Ctrl+Page Down", key(Qt::Key_PageDown, Qt::ControlModifier), 5},
        {"Page Down on the last page", key(Qt::Key_PageDown), 5},
        {"Ctrl+Page Up", key(Qt::Key_PageUp, Qt::ControlModifier), 1},
        {"Page Up on the first page", key(Qt::Key_PageUp), 1},
        {"End", key(Qt::Key_End), 5},
        {"Home", key(Qt::Key_Home), 1},
        {"下一页", button("NextPageButton"), 2},
        {"末 页", button("LastPageButton"), 5},
        {"上一页", button("PreviousPageButton"), 4},
        {"首 页", button("FirstPageButton"), 1},
    };
    for (const auto& s : steps) {
        s.action();
        // QVERIFY2 is used instead of QCOMPARE so that a failure names the step as well as both
        // page numbers.
        QVERIFY2(preview->currentPage() == s.page,
                 qPrintable(QStringLiteral("%1: page %2, not %3").arg(QString::fromUtf8(s.step)).arg(preview->currentPage()).arg(s.page)));
        // The status label has to follow every change of page, whether it came from a key or a
        // button.
        QCOMPARE(statusOf(preview, "PreviewPageStatus"), QStringLiteral("第 %1/5 页").arg(s.page));
    }
}

void TestPreviewWindow::zoomButtons()
{
    PreviewWindow* preview = openBatchPreview();
    PreviewPageView* view = preview->view();
    // The fit-page scale is kept so the final step can check that going back to fit-page restores
    // it exactly.
    const qreal fitted = view->scale();
    test::inWindow<QToolButton>(preview, QStringLiteral("FitWidthButton"))->click();
    QCOMPARE(view->zoom(), PreviewPageView::Zoom::FitWidth);
    // The page across the view, leaving room for a scroll bar.
    QVERIFY(view->widget()->width() <= view->viewport()->width());
    // Fit-width can make the page taller than the view, which brings up a vertical scroll bar. The
    // lower bound therefore subtracts the bar's width: a 480 px viewport and a 17 px bar allow 461
    // to 480 px.
    QVERIFY(view->widget()->width() >= view->viewport()->width() - view->verticalScrollBar()->sizeHint().width() - 2);
    test::inWindow<QToolButton>(preview, QStringLiteral("Zoom100Button"))->click();
    QCOMPARE(view->zoom(), PreviewPageView::Zoom::Actual);
    QCOMPARE(view->scale(), 1.0); // 96 dpi test screen: a page pixel on a screen pixel
    // The zoom buttons act as one exclusive group: checking 100% unchecks fit-page.
    QVERIFY(test::inWindow<QToolButton>(preview, QStringLiteral("Zoom100Button"))->isChecked());
    QVERIFY(!test::inWindow<QToolButton>(preview, QStringLiteral("FitPageButton"))->isChecked());
    test::inWindow<QToolButton>(preview, QStringLiteral("FitPageButton"))->click();
    QCOMPARE(view->zoom(), PreviewPageView::Zoom::FitPage);
    QCOMPARE(view->scale(), fitted);
}

void TestPreviewWindow::thumbnailClickShowsItsPage()
{
    PreviewWindow* preview = openBatchPreview();
    auto* thumbnails = test::inWindow<QListView>(preview, QStringLiteral("Thumbnails"));
    const QModelIndex fourth = thumbnails->model()->index(3, 0);
    // The fourth thumbnail already has a picture, because openBatchPreview returns after the
    // window is shown and rendered.
    QVERIFY(!fourth.data(Qt::DecorationRole).value<QPixmap>().isNull());
    // Scrolling first keeps the centre of the item's rectangle inside the viewport, where the
    // click lands.
    thumbnails->scrollTo(fourth);
    QTest::mouseClick(thumbnails->viewport(), Qt::LeftButton, {}, thumbnails->visualRect(fourth).center());
    // Row 3 is page 4: the model rows count from 0 and the pages from 1.
    QCOMPARE(preview->currentPage(), 4);
    QCOMPARE(statusOf(preview, "PreviewPageStatus"), QStringLiteral("第 4/5 页"));
}

void TestPreviewWindow::thumbnailNumbersStayInViewBesideTheScrollBar()
{
    // Twenty pages: more thumbnails than the panel shows at once.
    TemplatePrintWindow* window = test::templateWindow(f, TemplateWindow::RecipientBatch);
    test::openWindow(window, QStringLiteral("韵达快递单模板"), 15);
    // The lambdas hold a pointer to the waybill, which must outlive the preview; the template
    // window stays open until cleanup.
    const WaybillTemplate* waybill = &window->currentWaybill();
    m_preview = std::make_unique<PreviewWindow>(f.messages, window->windowTitle(), waybill->paperSizeMm(),
                                                JobPages{20, [waybill] {
                                                             // All 20 pages are the same layout with empty sender
                                                             // and recipient values; only the count matters here.
                                                             return PrintSource(PageSource{20, [waybill](int) { return layoutPage(*waybill, {}, {}); }});
                                                         }},
                                                window);
    m_preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_preview.get()));
    auto* thumbnails = test::inWindow<QListView>(m_preview.get(), QStringLiteral("Thumbnails"));
    // A visible scroll bar proves there are more thumbnails than fit in the panel, and that the
    // viewport has been narrowed by the bar.
    QVERIFY(thumbnails->verticalScrollBar()->isVisible());
    const QRect inView = thumbnails->viewport()->rect();
    for (int row = 0; row < 20; ++row) {
        const QModelIndex index = thumbnails->model()->index(row, 0);
        thumbnails->scrollTo(index);
        const QRect item = thumbnails->visualRect(index);
        // The picture and its number, whole, within the width the scroll bar leaves.
        QVERIFY2(item.left() >= inView.left() && item.right() <= inView.right(), qPrintable(QString::number(row + 1)));
        const QString number = index.data(Qt::DisplayRole).toString();
        QCOMPARE(number, QString::number(row + 1));
        // The number must fit across its item, and the item must be taller than half the icon
        // height plus one line of the font.
        QVERIFY(thumbnails->fontMetrics().horizontalAdvance(number) < item.width());
        QVERIFY(item.height() > thumbnails->iconSize().height() / 2 + thumbnails->fontMetrics().height());
    }
}

void TestPreviewWindow::setupAndClose()
{
    PreviewWindow* preview = openBatchPreview();
    test::inWindow<QToolButton>(preview, QStringLiteral("SetupButton"))->click();
    // The setup button goes through the messages service's counter, which init zeroed.
    QCOMPARE(f.messages.printerSetups, 1);
    test::inWindow<QToolButton>(preview, QStringLiteral("CloseButton"))->click();
    // Closing only hides the preview; m_preview still owns it until cleanup.
    QVERIFY(!preview->isVisible());
}

QTEST_MAIN(TestPreviewWindow)
#include "tst_previewwindow.moc"
