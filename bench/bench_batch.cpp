// A batch of recipients on template 15 (韵达 / 模板一) written to PDF through the batch
// window's own pages: TPdForm reads its book, hands out its PageSource, and the PDF writer
// lays out and paints one page at a time. Reports the median wall time per page and the
// peak memory (VmHWM) before and after the job, for 1,000 and for 10,000 rows, each size in
// a process of its own so that the peaks do not mix.
// Targets: a median under 0.5 ms per page; memory that does not grow with the row count.
#include "bookdata.h"

#include "consolemessages.h"
#include "app/printwindows/templateprintwindow.h"
#include "books/mainbooks.h"
#include "printing/fontmap.h"
#include "printing/pageoutput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kelvaro;

namespace {

// Peak resident memory of this process in KiB.
long peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression hwm(QStringLiteral("^VmHWM:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = hwm.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One size: prints one line of key=value pairs for the parent.
int measure(int rows, int runs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    if (!bench::createDatabase(path)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
        return 1;
    }
    bench::fillRecipients(path, rows);
    MainBooks books(path);
    books.senders().append({{QStringLiteral("姓名"), QStringLiteral("王建华")},
                            {QStringLiteral("城市"), QStringLiteral("杭州")},
                            {QStringLiteral("寄件单位"), QStringLiteral("杭州星河电子商务有限公司")},
                            {QStringLiteral("地址"), QStringLiteral("浙江省杭州市西湖区文三路 90 号东部软件园 3 号楼 501 室")},
                            {QStringLiteral("邮编"), QStringLiteral("310012")},
                            {QStringLiteral("手机"), QStringLiteral("13805711234")},
                            {QStringLiteral("签名"), QStringLiteral("王")},
                            {QStringLiteral("年"), QStringLiteral("2026")},
                            {QStringLiteral("月"), QStringLiteral("12")},
                            {QStringLiteral("日"), QStringLiteral("11")}});
    bench::ConsoleMessages messages;
    TemplatePrintWindow window(TemplateWindow::RecipientBatch, books, messages, nullptr);
    window.prepare(QStringLiteral("韵达快递单模板"), 15);
    window.reloadBatch(); // what activating the window does
    if (window.pages().pageCount != rows) {
        std::fprintf(stderr, "the window has %d pages for %d rows\n", window.pages().pageCount, rows);
        return 1;
    }
    const long before = peakMemoryKb();

    std::vector<double> perPage;
    std::vector<double> perRun;
    qint64 pdfBytes = 0;
    for (int run = 0; run < runs; ++run) {
        // Each page's time runs from the request for it to the request for the next: its
        // layout, its painting and the writer's page break.
        const PageSource pages = window.pages();
        QElapsedTimer clock;
        qint64 last = -1;
        PageSource timed{pages.pageCount, [&](int index) {
                             const qint64 now = clock.nsecsElapsed();
                             if (last >= 0)
                                 perPage.push_back(double(now - last) / 1e6);
                             last = now;
                             return pages.page(index);
                         }};
        const QString pdf = dir.filePath(QStringLiteral("batch.pdf"));
        QString error;
        clock.start();
        if (!writePdf(pdf, timed, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const qint64 end = clock.nsecsElapsed();
        perPage.push_back(double(end - last) / 1e6);
        perRun.push_back(double(end) / 1e6 / rows);
        pdfBytes = QFileInfo(pdf).size();
    }
    const long after = peakMemoryKb();
    std::printf("rows=%d median=%.4f mean=%.4f before=%ld after=%ld pdf=%lld\n", rows, median(perPage), median(perRun),
                before, after, static_cast<long long>(pdfBytes));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fonts::installSubstitutions();
    const QStringList args = QCoreApplication::arguments();
    const int runs = args.contains(QStringLiteral("--runs")) ? args.value(args.indexOf(QStringLiteral("--runs")) + 1).toInt() : 3;
    if (args.contains(QStringLiteral("--rows")))
        return measure(args.value(args.indexOf(QStringLiteral("--rows")) + 1).toInt(), std::max(1, runs));

    std::printf("batch print of template 15 to PDF through TPdForm's pages, %d runs per size\n", runs);
    static const QRegularExpression line(
        QStringLiteral("rows=(\\d+) median=([\\d.]+) mean=([\\d.]+) before=(-?\\d+) after=(-?\\d+) pdf=(\\d+)"));
    for (const int rows : {1000, 10000}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--rows"), QString::number(rows), QStringLiteral("--runs"), QString::number(runs)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "the run over %d rows failed\n", rows);
            return 1;
        }
        const QRegularExpressionMatch m = line.match(QString::fromLatin1(child.readAllStandardOutput()));
        if (!m.hasMatch()) {
            std::fprintf(stderr, "the run over %d rows reported nothing\n", rows);
            return 1;
        }
        const double medianMs = m.captured(2).toDouble();
        std::printf("%6d rows: median %.3f ms per page (target 0.5 ms, %.2fx of target), mean %.3f ms per page; "
                    "peak memory %.1f MiB before the job, %.1f MiB after (+%.1f MiB); PDF %.1f MiB\n",
                    rows, medianMs, medianMs / 0.5, m.captured(3).toDouble(), m.captured(4).toDouble() / 1024,
                    m.captured(5).toDouble() / 1024, (m.captured(5).toDouble() - m.captured(4).toDouble()) / 1024,
                    m.captured(6).toDouble() / (1024 * 1024));
    }
    return 0;
}
