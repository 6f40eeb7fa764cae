#pragma once

// The real printer in tests: CUPS with the cups-pdf queue as the default printer. What it
// printed is read back from the PDF that cups-pdf wrote, with poppler's tools. cups-pdf
// turns fonts into Type 3, so pages are judged as pictures (pdftoppm), not as text.

#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

class QAbstractButton;
class QWidget;

namespace kelvaro::test::cups {

// True when the CUPS scheduler answers.
bool schedulerRunning();

// True when no job waits or prints.
bool queueEmpty();

// A job name no other test or run uses; cups-pdf puts it into the file name when it
// begins the job's title.
QString uniqueJobName(const QString& tag);

// Waits until `count` PDFs whose names hold `jobName` are complete (the queue is empty and
// poppler reads them) and returns them in job order; fewer when the wait timed out.
QStringList waitForPdfs(const QString& jobName, int count = 1, int timeoutMs = 60000);

// The folder cups-pdf writes to, from its configuration.
QString outputFolder();

struct PdfInfo {
    int pages = 0;
    QSizeF pageSizePt; // of the first page
};
PdfInfo pdfInfo(const QString& path);

// One page (1-based) as an 8-bit grey image at `dpi`.
QImage rasterise(const QString& path, int page, int dpi);

// Dark pixels (ink) inside a rectangle of a grey image.
int inkIn(const QImage& grey, const QRect& rect);

// Ink of one image that is not near ink of the other, both ways: 0 for the same marks,
// small for the same marks drawn by another rasteriser. `slack` px of misplacement is
// tolerated.
int inkMismatch(const QImage& a, const QImage& b, int slack = 2);
int inkCount(const QImage& grey);

// Clicks a print button of `window` and presses 取消 of its progress window as soon as the job
// lets the window breathe; true when there was a progress window to cancel.
bool printAndCancel(QWidget* window, QAbstractButton* print);

// After the queue has settled, no PDF whose name holds `jobName` has arrived.
bool nothingPrinted(const QString& jobName);

// The default queue refuses jobs (cupsreject) for as long as this lives, then takes them again.
class RefusingQueue {
public:
    RefusingQueue();
    ~RefusingQueue();
    RefusingQueue(const RefusingQueue&) = delete;
    RefusingQueue& operator=(const RefusingQueue&) = delete;
    const QString& name() const { return m_name; }
    bool refusing() const { return m_refusing; }

private:
    QString m_name;
    bool m_refusing = false;
};

} // namespace kelvaro::test::cups
