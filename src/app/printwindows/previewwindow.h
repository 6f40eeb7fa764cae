#pragma once

#include "printjob.h"

#include <QDialog>
#include <QSizeF>

#include <memory>

class QLabel;
class QListView;
class QPrinter;
class QToolBar;
class QToolButton;

namespace kelvaro {

class MessageService;
class PreviewPageView;
class ThumbnailModel;

// The preview of a print: the pages exactly as they will print, one at a time, with zoom,
// page and print buttons, a thumbnail panel and the page count. A normal 500 x 500 window
// that opens zoomed to fit the page.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    PreviewWindow(MessageService& messages, const QString& documentName, const QSizeF& paperMm, JobPages pages,
                  QWidget* parent);
    ~PreviewWindow() override;

    int currentPage() const;
    int pageCount() const { return m_pages.pageCount; }
    void showPage(int page);
    PreviewPageView* view() const { return m_view; }

protected:
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updatePageStatus();
    void fitOuterSize();
    QToolButton* addButton(const char* name, const QString& caption);

    MessageService& m_messages;
    // The pages as the preview shows them, and their recipe for a print.
    PrintSource m_pages;
    JobPages m_job;
    std::unique_ptr<QPrinter> m_printer;
    PreviewPageView* m_view = nullptr;
    QListView* m_thumbnails = nullptr;
    ThumbnailModel* m_thumbnailModel = nullptr;
    QLabel* m_progress = nullptr;
    QLabel* m_pageStatus = nullptr;
    QToolBar* m_toolbar = nullptr;
    bool m_outerSizeFitted = false;
};

} // namespace kelvaro
