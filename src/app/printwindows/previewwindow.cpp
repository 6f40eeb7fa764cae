/*
 * Builds the preview dialog: a tool bar of zoom, page, set-up, print and close buttons, a
 * thumbnail list beside a PreviewPageView, and a status bar with render progress and the page
 * number. Buttons, shortcuts and thumbnail clicks all go through showPage to the view. The view's
 * currentPageChanged signal then updates the status text and the selected thumbnail, so all three
 * stay in step. One PrintSource feeds both the view and the thumbnail model, while the JobPages
 * recipe is kept for printing through a QPrinter made for the default printer. The outer size is
 * corrected once, after the window manager's frame becomes known.
 */
#include "previewwindow.h"
#include "previewpageview.h"
#include "printtexts.h"

#include "app/captionframe.h"
#include "app/messageservice.h"
#include "printing/pagepainter.h"

#include <QAbstractListModel>
#include <QCache>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvaro {

// Thumbnails drawn when a row first comes into view, so a preview of thousands of pages
// opens at once.
class ThumbnailModel : public QAbstractListModel {
public:
    // With each insert costing 1, the cache holds at most 200 thumbnails and drops the least
    // recently used.
    ThumbnailModel(QSizeF paperMm, PrintSource pages, QObject* parent)
        : QAbstractListModel(parent), m_paperMm(paperMm), m_pages(std::move(pages)), m_cache(200)
    {
    }

    // A flat list: only the invisible root has rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_pages.pageCount; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return QString::number(index.row() + 1);
        if (role == Qt::DecorationRole)
            return thumbnail(index.row());
        return {};
    }

private:
    // Thumbnails are 96 px wide, and scale maps page pixels (mm * 96 / 25.4) to that width. A 100
    // mm wide paper is about 378 px, so scale is about 0.254, and a 150 mm tall page gives an
    // image about 144 px high.
    QPixmap thumbnail(int page) const
    {
        if (QPixmap* cached = m_cache.object(page))
            return *cached;
        const qreal width = 96;
        const qreal scale = width / (m_paperMm.width() * 96.0 / 25.4);
        QImage image(QSize(int(width), int(m_paperMm.height() * 96.0 / 25.4 * scale)), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            paintPage(painter, m_pages.page(page), PaintOptions{PageMode::Print, scale, nullptr, std::nullopt, false});
            painter.setPen(Qt::gray);
            // The border is inset by one pixel so its right and bottom edges fall inside the
            // image.
            painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
        }
        // The cache owns the heap pixmap; the caller gets its own QPixmap value.
        auto* pixmap = new QPixmap(QPixmap::fromImage(image));
        m_cache.insert(page, pixmap);
        return *pixmap;
    }

    QSizeF m_paperMm;
    PrintSource m_pages;
    mutable QCache<int, QPixmap> m_cache;
};

// Members initialise in declaration order, m_pages before m_job, so make() runs on pages before
// pages is moved into m_job.
PreviewWindow::PreviewWindow(MessageService& messages, const QString& documentName, const QSizeF& paperMm, JobPages pages,
                             QWidget* parent)
    : QDialog(parent, captionframe::closeBoxOnly(Qt::Window)),
      m_messages(messages), m_pages(pages.make()), m_job(std::move(pages))
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(printtexts::previewTitle());
    resize(500, 500);

    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    // With no default printer, the QPrinter has an empty name, which the Print button checks
    // before printing.
    m_printer = defaultPrinter.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                                        : std::make_unique<QPrinter>(defaultPrinter, QPrinter::HighResolution);
    configurePrinter(*m_printer, paperMm, documentName);

    // A tool bar: buttons that do not fit the width go to its extension menu.
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("PreviewToolBar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setStyleSheet(QStringLiteral("QToolBar { spacing: 1px; padding: 0px; }"));
    m_toolbar = toolbar;
    QToolButton* fitPage = addButton("FitPageButton", printtexts::fitPage());
    QToolButton* fitWidth = addButton("FitWidthButton", printtexts::fitWidth());
    QToolButton* zoom100 = addButton("Zoom100Button", printtexts::zoom100());
    // Checkable, auto-exclusive buttons act as one radio group, so only one zoom mode shows as
    // checked.
    for (QToolButton* zoom : {fitPage, fitWidth, zoom100}) {
        zoom->setCheckable(true);
        zoom->setAutoExclusive(true);
    }
    QToolButton* first = addButton("FirstPageButton", printtexts::firstPage());
    QToolButton* previous = addButton("PreviousPageButton", printtexts::previousPage());
    QToolButton* next = addButton("NextPageButton", printtexts::nextPage());
    QToolButton* last = addButton("LastPageButton", printtexts::lastPage());
    QToolButton* setup = addButton("SetupButton", printtexts::setup());
    QToolButton* print = addButton("PrintButton", printtexts::print());
    QToolButton* close = addButton("CloseButton", printtexts::close());

    m_view = new PreviewPageView(m_pages, this);
    // The lambda uses m_thumbnails and m_thumbnailModel, which are created further down; it runs
    // only on a page change, and no constructor step changes the page.
    connect(m_view, &PreviewPageView::currentPageChanged, this, [this](int page) {
        updatePageStatus();
        m_thumbnails->setCurrentIndex(m_thumbnailModel->index(page - 1));
    });
    // The page on show is rendered when the window first paints: until then 0%.
    connect(m_view, &PreviewPageView::pageRendered, this, [this] { m_progress->clear(); });

    auto* side = new QTabWidget(this);
    side->setObjectName(QStringLiteral("ThumbnailPanel"));
    m_thumbnails = new QListView(side);
    m_thumbnails->setObjectName(QStringLiteral("Thumbnails"));
    m_thumbnails->setUniformItemSizes(true);
    m_thumbnails->setIconSize(QSize(96, 96));
    // One column of thumbnails, each page number under its picture: beside it, the number
    // would be the first thing the scroll bar covers.
    m_thumbnails->setViewMode(QListView::IconMode);
    // Together with no wrapping, this keeps the thumbnails in a single column.
    m_thumbnails->setFlow(QListView::TopToBottom);
    m_thumbnails->setWrapping(false);
    m_thumbnails->setMovement(QListView::Static);
    m_thumbnails->setResizeMode(QListView::Adjust);
    m_thumbnails->setSpacing(2);
    m_thumbnailModel = new ThumbnailModel(paperMm, m_pages, this);
    m_thumbnails->setModel(m_thumbnailModel);
    side->addTab(m_thumbnails, printtexts::thumbnails());
    // The clicked row is 0-based, while showPage takes 1-based numbers.
    connect(m_thumbnails, &QListView::clicked, this, [this](const QModelIndex& index) { showPage(index.row() + 1); });

    auto* splitter = new QSplitter(this);
    splitter->addWidget(side);
    splitter->addWidget(m_view);
    splitter->setStretchFactor(1, 1);
    // 120 + 380 fills the 500 px window, and stretch factor 1 gives any extra width to the page
    // view.
    splitter->setSizes({120, 380});

    auto* status = new QStatusBar(this);
    m_progress = new QLabel(printtexts::progress(0), status);
    m_progress->setObjectName(QStringLiteral("PreviewProgress"));
    m_progress->setMinimumWidth(60);
    m_pageStatus = new QLabel(status);
    m_pageStatus->setObjectName(QStringLiteral("PreviewPageStatus"));
    status->addWidget(m_progress);
    status->addWidget(m_pageStatus, 1);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(splitter, 1);
    layout->addWidget(status);
    const captionframe::Kind frame = captionframe::kindForThisPlatform();
    captionframe::install(this, client, frame);
    // A window without a system frame is sized from its corner.
    status->setSizeGripEnabled(frame == captionframe::Kind::Drawn);

    connect(fitPage, &QToolButton::clicked, this, [this] { m_view->setZoom(PreviewPageView::Zoom::FitPage); });
    connect(fitWidth, &QToolButton::clicked, this, [this] { m_view->setZoom(PreviewPageView::Zoom::FitWidth); });
    connect(zoom100, &QToolButton::clicked, this, [this] { m_view->setZoom(PreviewPageView::Zoom::Actual); });
    connect(first, &QToolButton::clicked, this, [this] { showPage(1); });
    // Stepping past either end is harmless: setCurrentPage clamps, so "previous" on page 1 stays
    // on page 1.
    connect(previous, &QToolButton::clicked, this, [this] { showPage(currentPage() - 1); });
    connect(next, &QToolButton::clicked, this, [this] { showPage(currentPage() + 1); });
    connect(last, &QToolButton::clicked, this, [this] { showPage(m_pages.pageCount); });
    connect(setup, &QToolButton::clicked, this, [this] { m_messages.setupPrinter(this, *m_printer); });
    connect(print, &QToolButton::clicked, this, [this] {
        // An empty name means no printer was found at construction and none was chosen in set-up.
        if (m_printer->printerName().isEmpty()) {
            m_messages.prompt(this, printtexts::noDefaultPrinter());
            return;
        }
        printWithProgress(this, m_messages, *m_printer, m_job);
    });
    connect(close, &QToolButton::clicked, this, &QDialog::close);

    // Each shortcut is a child of the window, so it lives and works as long as the window does.
    const auto key = [this](QKeySequence sequence, auto action) {
        connect(new QShortcut(sequence, this), &QShortcut::activated, this, action);
    };
    key(QKeySequence(Qt::Key_PageUp), [this] { showPage(currentPage() - 1); });
    key(QKeySequence(Qt::Key_PageDown), [this] { showPage(currentPage() + 1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { showPage(1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { showPage(m_pages.pageCount); });
    key(QKeySequence(Qt::Key_Home), [this] { showPage(1); });
    key(QKeySequence(Qt::Key_End), [this] { showPage(m_pages.pageCount); });

    // setChecked does not emit clicked, so the zoom is applied directly as well.
    fitPage->setChecked(true);
    m_view->setZoom(PreviewPageView::Zoom::FitPage);
    // The view starts on page 1 without emitting currentPageChanged, so the first thumbnail and
    // the status text are set by hand.
    m_thumbnails->setCurrentIndex(m_thumbnailModel->index(0));
    updatePageStatus();
}

PreviewWindow::~PreviewWindow() = default;

QToolButton* PreviewWindow::addButton(const char* name, const QString& caption)
{
    auto* button = new QToolButton(m_toolbar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    // Just wide enough for the caption: all ten fit the 500 px the window opens with.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(caption) + 10);
    m_toolbar->addWidget(button);
    return button;
}

int PreviewWindow::currentPage() const
{
    return m_view->currentPage();
}

void PreviewWindow::showPage(int page)
{
    m_view->setCurrentPage(page);
}

void PreviewWindow::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // A move can be the first moment the window manager's frame is known.
    fitOuterSize();
}

bool PreviewWindow::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    // Activation is the other point at which the frame is known; the base class handles the event
    // first.
    if (event->type() == QEvent::WindowActivate)
        fitOuterSize();
    return handled;
}

void PreviewWindow::fitOuterSize()
{
    // 500 x 500 is the whole window, frame included; the window manager's frame is known
    // only once the window has been mapped and framed (by its first activation at the
    // latest). Fitted once: afterwards the user sizes the window.
    if (m_outerSizeFitted || !isVisible())
        return;
    const QSize frame = captionframe::systemFrame(this);
    // An empty frame means it is not known yet; the next move or activation tries again.
    if (frame.isEmpty())
        return;
    m_outerSizeFitted = true;
    // If the frame adds 10 x 30 px, the window is resized to 490 x 470, so the whole outer window
    // comes to 500 x 500.
    resize(QSize(500, 500) - frame);
}

void PreviewWindow::updatePageStatus()
{
    // Reads the number from the view, which has already clamped it.
    m_pageStatus->setText(printtexts::pageOf(m_view->currentPage(), m_pages.pageCount));
}

} // namespace kelvaro
