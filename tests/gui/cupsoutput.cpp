/*
 * Helpers for GUI tests that print through CUPS to the cups-pdf queue: they ask lpstat about the
 * scheduler and the queue, read the output folder from the cups-pdf configuration, poll that
 * folder for finished PDFs, and compare rasterised pages by counting dark pixels. A test first
 * makes a name with uniqueJobName, prints under it, then calls waitForPdfs, or nothingPrinted when
 * the job was cancelled or refused. RefusingQueue switches the default queue to refusing for its
 * lifetime.
 */
#include "cupsoutput.h"

#include "support/poppler.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace kelvaro::test::cups {

namespace {

// The output of a program; exitCode gets its exit code (-1 when it crashed or timed out).
QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    // Waits at most 30000 ms for the program.
    const ProcessResult result = runProgram(program, arguments, {}, 30000);
    if (exitCode)
        *exitCode = result.code;
    return result.out;
}

int jobNumber(const QString& fileName)
{
    // Pulls N out of a cups-pdf name holding job_N, so results sort by number: job_9 before
    // job_10, unlike a string sort. A name without it gives 0 and sorts first.
    static const QRegularExpression job(QStringLiteral("job_(\\d+)"));
    const QRegularExpressionMatch m = job.match(fileName);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QImage greyMask(const QImage& image)
{
    // An image already in Grayscale8 is returned unchanged.
    return image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_Grayscale8);
}

bool dark(const QImage& grey, int x, int y)
{
    // Ink is a grey value below 160 of 255. The image must be Grayscale8 and x, y inside it;
    // callers ensure both.
    return grey.constScanLine(y)[x] < 160;
}

// Ink of `a` farther than `slack` px from any ink of `b`.
int inkAwayFrom(const QImage& a, const QImage& b, int slack)
{
    // For every dark pixel of a, searches a square of side 2 * slack + 1 in b (5 x 5 for slack 2)
    // and stops at the first dark pixel found. Neighbours outside b are skipped. The count is
    // one-sided, which is why inkMismatch adds both directions.
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!dark(a, x, y))
                continue;
            bool near = false;
            for (int dy = -slack; dy <= slack && !near; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= b.height())
                    continue;
                for (int dx = -slack; dx <= slack && !near; ++dx) {
                    const int xx = x + dx;
                    near = xx >= 0 && xx < b.width() && dark(b, xx, yy);
                }
            }
            count += near ? 0 : 1;
        }
    }
    return count;
}

} // namespace

bool schedulerRunning()
{
    int code = 0;
    const QString status = run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &code);
    // Needs both exit code 0 and the phrase is running in lpstat's output.
    return code == 0 && status.contains(QLatin1String("is running"));
}

bool queueEmpty()
{
    int code = 0;
    const QString jobs = run(QStringLiteral("lpstat"), {QStringLiteral("-o")}, &code);
    // A failing lpstat counts as a queue that is not empty.
    return code == 0 && jobs.trimmed().isEmpty();
}

QString uniqueJobName(const QString& tag)
{
    // The counter grows with every call, so two names made in the same millisecond by one process
    // still differ.
    static int counter = 0;
    // cups-pdf cuts long titles: the name stays short and ASCII.
    return QStringLiteral("kt-%1-%2-%3-%4")
        .arg(tag)
        .arg(QCoreApplication::applicationPid())
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(++counter);
}

QString outputFolder()
{
    // Stays the default when the file cannot be read or has no Out line. With several Out lines,
    // the last one wins.
    QString folder = QStringLiteral("${HOME}/PDF");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly)) {
        for (const QByteArray& raw : conf.readAll().split('\n')) {
            const QString line = QString::fromLocal8Bit(raw).trimmed();
            if (line.startsWith(QLatin1String("Out ")))
                folder = line.mid(4).trimmed();
        }
    }
    folder.replace(QLatin1String("${HOME}"), QDir::homePath());
    return folder;
}

QStringList waitForPdfs(const QString& jobName, int count, int timeoutMs)
{
    // The do-while scans at least once, even when the timeout has already run out.
    const QDeadlineTimer deadline(timeoutMs);
    QStringList found;
    do {
        // Lets the test's own widgets handle events while the wait goes on.
        QCoreApplication::processEvents();
        // Each pass rescans from scratch and reads the configuration again.
        found.clear();
        const QDir dir(outputFolder());
        for (const QString& name : dir.entryList({QStringLiteral("*.pdf")}, QDir::Files))
            if (name.contains(jobName))
                found << dir.filePath(name);
        // cups-pdf writes the file in place: it is done when the queue is empty.
        if (found.size() >= count && queueEmpty() &&
            std::all_of(found.cbegin(), found.cend(), [](const QString& p) { return pdfInfo(p).pages > 0; })) {
            // Sorting happens only on success; a timed-out result keeps the directory's order.
            std::sort(found.begin(), found.end(),
                      [](const QString& a, const QString& b) { return jobNumber(a) < jobNumber(b); });
            return found;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return found;
}

PdfInfo pdfInfo(const QString& path)
{
    const QList<QSizeF> sizes = poppler::pageSizes(path);
    // With no pages, sizes.value(0) gives an empty QSizeF and pages is 0. waitForPdfs also treats
    // 0 pages as a file not yet complete.
    return {static_cast<int>(sizes.size()), sizes.value(0)};
}

QImage rasterise(const QString& path, int page, int dpi)
{
    return poppler::rasterise(path, page, dpi);
}

int inkIn(const QImage& grey, const QRect& rect)
{
    const QImage g = greyMask(grey);
    // Clipping to the image means any part of rect outside it counts no ink.
    const QRect r = rect & g.rect();
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += dark(g, x, y) ? 1 : 0;
    return count;
}

int inkCount(const QImage& grey)
{
    return inkIn(grey, grey.rect());
}

int inkMismatch(const QImage& a, const QImage& b, int slack)
{
    const QImage ga = greyMask(a);
    const QImage gb = greyMask(b);
    return inkAwayFrom(ga, gb, slack) + inkAwayFrom(gb, ga, slack);
}

bool printAndCancel(QWidget* window, QAbstractButton* print)
{
    bool cancelled = false;
    // A zero timer fires only when events are processed, that is, while click() runs the print
    // job. cancelled is true on return only if the progress window existed at that moment.
    QTimer::singleShot(0, window, [window, &cancelled] {
        if (auto* progress = window->findChild<QProgressDialog*>(QStringLiteral("PrintProgress"))) {
            progress->cancel();
            cancelled = true;
        }
    });
    print->click();
    return cancelled;
}

bool nothingPrinted(const QString& jobName)
{
    QElapsedTimer settling;
    settling.start();
    // Polls for up to 60 s while still processing events.
    while (!queueEmpty() && settling.elapsed() < 60000)
        QTest::qWait(100);
    // One more second for cups-pdf to finish its file after the queue empties.
    QTest::qWait(1000);
    // A single look, waiting at most 2000 ms, for any file under the job name.
    return queueEmpty() && waitForPdfs(jobName, 1, 2000).isEmpty();
}

RefusingQueue::RefusingQueue() : m_name(QPrinterInfo::defaultPrinter().printerName())
{
    // refusing() is true only when cupsreject exited with 0.
    m_refusing = QProcess::execute(QStringLiteral("cupsreject"), {m_name}) == 0;
}

RefusingQueue::~RefusingQueue()
{
    // Accepts jobs again whether or not the reject succeeded.
    QProcess::execute(QStringLiteral("cupsaccept"), {m_name});
}

} // namespace kelvaro::test::cups
