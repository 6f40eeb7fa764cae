// Labels to a label printer's own bytes, against the driver path. The same realistic recipients
// (bookdata's generator, 运单号 of 12 to 15 digits) go through `kelvaro render --thermal --batch`
// as a whole process, as TSPL and as ZPL at 203 dpi; and in the same run through the path a
// system printer takes: the label PDF, then CUPS's own Zebra ZPL driver chain (`cupsfilter` with
// the Zebra PPD of CUPS's sample driver: pdftopdf, gstoraster, rastertolabel) to the printer's
// ZPL. Reports median wall time, bytes a label and peak memory at 1,000 and 10,000 labels, and
// the ratio of the driver path to each language.
// Targets: the printer's bytes at least 10 times sooner than the driver path; memory flat in
// the label count.
//
// usage: bench_labelprinter [RUNS] [--no-peer]
#include "bookdata.h"
#include "timedrun.h"

#include "books/databaseerror.h"
#include "books/sqlite/connection.h"
#include "books/sqlite/statement.h"
#include "books/sqlite/transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

bool makeBook(const QString& path, int rows)
{
    using namespace kelvaro;
    if (!bench::createDatabase(path))
        return false;
    try {
        bench::fillRecipients(path, rows, 20261213);
        sqlite::Connection db(path, sqlite::Connection::Access::ReadWrite);
        sqlite::Transaction transaction(db);
        const QStringList s = bench::RecipientGenerator(20261214).next();
        sqlite::Statement sender(db, QStringLiteral("INSERT INTO outr (姓名, 城市, 寄件单位, 邮编, 地址, 手机, 签名) VALUES (?,?,?,?,?,?,?)"));
        int index = 0;
        for (const QString& value : {s[0], s[1], s[1] + QStringLiteral("贸易有限公司"), s[3], s[4], s[5], s[0]})
            bench::bindCell(sender, ++index, value);
        sender.step();
        transaction.commit();
    } catch (const DatabaseError&) {
        return false;
    }
    return true;
}

using kelvaro::bench::timedRun;
using Run = kelvaro::bench::TimedRun;

// The labels 直接打印 sends to a 203-dpi printer: in its language, or as the PDF for its driver.
QStringList render(const QString& output)
{
    return {QStringLiteral(KELVARO_EXECUTABLE_PATH), QStringLiteral("render"), QStringLiteral("--thermal"), QStringLiteral("--batch"),
            QStringLiteral("--date"), QStringLiteral("2026-03-05"), QStringLiteral("--dpi"), QStringLiteral("203"),
            QStringLiteral("-o"), output};
}

struct Figure {
    double seconds = 0;
    double peakMiB = 0;
    double bytesPerLabel = 0;
    QString check;
};

// Labels a job's bytes hold: TSPL prints with PRINT, ZPL ends each with ^XZ, the driver's ZPL
// recalls its graphic with ^XG once a label; a PDF's pages as pdfinfo counts them.
int countLabels(const QString& file, const QByteArray& marker)
{
    if (marker.isEmpty()) {
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {file});
        info.waitForFinished(60000);
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        const qsizetype at = out.indexOf(QLatin1String("Pages:"));
        return at < 0 ? -1 : out.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return int(f.readAll().count(marker));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool peer = !args.removeAll(QStringLiteral("--no-peer"));
    const int runs = args.isEmpty() ? 5 : std::max(1, args.first().toInt());
    QTemporaryDir dir;

    QString ppd;
    const QString cupsfilter =
        QStandardPaths::findExecutable(QStringLiteral("cupsfilter"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (peer) {
        if (cupsfilter.isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("ppdc")).isEmpty()) {
            std::fprintf(stderr, "bench_labelprinter: cupsfilter and ppdc are needed for the driver path (cups, cups-ppdc)\n");
            return 1;
        }
        // The Zebra ZPL driver of CUPS's sample drivers, as `lpadmin -m drv:///sample.drv/zebra.ppd` makes it.
        QProcess ppdc;
        ppdc.start(QStringLiteral("ppdc"), {QStringLiteral("-d"), dir.path(), QStringLiteral("/usr/share/cups/drv/sample.drv")});
        ppdc.waitForFinished(60000);
        ppd = dir.filePath(QStringLiteral("zebra.ppd"));
        if (!QFileInfo::exists(ppd)) {
            std::fprintf(stderr, "bench_labelprinter: ppdc made no zebra.ppd\n");
            return 1;
        }
    }

    std::printf("Labels at 203 dpi, whole processes, median of %d runs (the driver path: 3 runs)\n", runs);
    std::printf("%8s  %-28s %10s %10s %12s %10s  %s\n", "labels", "path", "median s", "ms/label", "bytes/label", "peak MiB", "check");
    for (int rows : {1000, 10000}) {
        const QString folder = dir.filePath(QStringLiteral("k%1").arg(rows));
        QDir().mkpath(folder);
        if (!makeBook(folder + QStringLiteral("/data.mdb"), rows)) {
            std::fprintf(stderr, "bench_labelprinter: cannot make the book of %d rows\n", rows);
            return 1;
        }
        const auto measure = [&](const QString& name, int count, const std::function<Run()>& once, const QString& file,
                                 const QByteArray& marker) {
            std::vector<double> times;
            long peak = 0;
            for (int i = 0; i < count; ++i) {
                const Run run = once();
                if (!run.ok)
                    return Figure{-1, 0, 0, QStringLiteral("failed")};
                times.push_back(run.seconds);
                peak = std::max(peak, run.peakKb);
            }
            Figure f{median(times), peak / 1024.0, double(QFileInfo(file).size()) / rows, {}};
            const int labels = countLabels(file, marker);
            f.check = QStringLiteral("%1 labels").arg(labels);
            std::printf("%8d  %-28s %10.3f %10.3f %12.0f %10.1f  %s\n", rows, qPrintable(name), f.seconds, f.seconds * 1000 / rows,
                        f.bytesPerLabel, f.peakMiB, qPrintable(f.check));
            std::fflush(stdout);
            return f;
        };
        const QString tspl = folder + QStringLiteral("/labels.tspl");
        const QString zpl = folder + QStringLiteral("/labels.zpl");
        const Figure t = measure(QStringLiteral("kelvaro TSPL"), runs, [&] { return timedRun(folder, render(tspl)); }, tspl, "PRINT 1,1");
        const Figure z = measure(QStringLiteral("kelvaro ZPL"), runs, [&] { return timedRun(folder, render(zpl)); }, zpl, "^XZ");
        if (t.seconds < 0 || z.seconds < 0) {
            std::fprintf(stderr, "bench_labelprinter: kelvaro render failed\n");
            return 1;
        }
        if (!peer)
            continue;
        const QString pdf = folder + QStringLiteral("/labels.pdf");
        const QString driven = folder + QStringLiteral("/driver.zpl");
        const Figure p = measure(QStringLiteral("kelvaro PDF"), runs, [&] { return timedRun(folder, render(pdf)); }, pdf, {});
        const Figure d = measure(QStringLiteral("cupsfilter, Zebra ZPL driver"), 3, [&] {
            return timedRun(folder,
                         {cupsfilter, QStringLiteral("-p"), ppd, QStringLiteral("-e"), QStringLiteral("-m"), QStringLiteral("printer/foo"),
                          QStringLiteral("-o"), QStringLiteral("media=Custom.100.01x180.45mm"), QStringLiteral("-o"),
                          QStringLiteral("Resolution=203dpi"), pdf},
                         driven);
        }, driven, "^XG");
        if (p.seconds < 0 || d.seconds < 0) {
            std::fprintf(stderr, "bench_labelprinter: the driver path failed\n");
            return 1;
        }
        const double driverPath = p.seconds + d.seconds;
        std::printf("%8d  driver path in all (PDF + driver) %.3f s: TSPL %.1f times sooner, ZPL %.1f times sooner (target: at least 10)\n\n",
                    rows, driverPath, driverPath / t.seconds, driverPath / z.seconds);
        std::fflush(stdout);
    }
    return 0;
}
