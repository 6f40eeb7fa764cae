// Thermal labels in bulk, against the label program a user would pick instead. The same
// 10,000 realistic recipients (bookdata's generator, 运单号 of 12 to 15 digits) are printed to
// PDF by `kelvaro render --thermal --batch` as a whole process, and by glabels-3-batch through
// bench/glabels/run.sh on our own gLabels document of the label (250-row chunks, 2 jobs:
// glabels copies its merge list on every page and does not finish otherwise). Reports the
// median wall time of several runs, ms per label and peak memory at 1,000 and 10,000 labels,
// and the ratio to glabels at 10,000.
// Target: at least 20 times faster than glabels-3-batch; memory flat in the row count.
//
// usage: bench_thermal [RUNS] [--no-peer]
//        bench_thermal --csv FILE   writes the rows glabels merges and ends (for run.sh alone)
#include "bookdata.h"
#include "timedrun.h"

#include "books/databaseerror.h"
#include "books/sqlite/connection.h"
#include "books/sqlite/statement.h"
#include "books/sqlite/transaction.h"
#include "books/workbook/workbookreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The chosen sender, who also signs: the same on every label.
struct Sender {
    QString name, city, company, postcode, address, mobile;
};

// The columns glabels merges beyond the recipient's: the sender's, repeated on every row.
const QStringList kSenderColumns = {QStringLiteral("寄件人"), QStringLiteral("寄件手机"), QStringLiteral("寄件地址")};

// Comma-separated, keys on line 1, UTF-8 without a byte order mark, as glabels' "CSV with
// keys on line 1" merge reads it. A field is quoted when it holds a comma, a quote or a line
// break; glabels would read a backslash as an escape, and the generator writes none.
bool writeCsv(const QString& path, const QList<QStringList>& rows, const Sender& sender)
{
    const auto line = [](const QStringList& cells) {
        QStringList fields;
        for (QString cell : cells) {
            if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\n')))
                cell = QLatin1Char('"') + cell.replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
            fields << cell;
        }
        return fields.join(QLatin1Char(',')).toUtf8() + '\n';
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(line(kelvaro::bench::RecipientGenerator::columns() + kSenderColumns));
    for (const QStringList& row : rows)
        file.write(line(row + QStringList{sender.name, sender.mobile, sender.address}));
    return file.commit();
}

// A data.mdb with the first `rows` rows as the recipient book and the sender as the sender book.
bool makeBook(const QString& path, const QList<QStringList>& csv, int rows, const Sender& s)
{
    if (!kelvaro::bench::createDatabase(path))
        return false;
    try {
        using namespace kelvaro;
        sqlite::Connection db(path, sqlite::Connection::Access::ReadWrite);
        sqlite::Transaction transaction(db);
        sqlite::Statement insert(db, QStringLiteral("INSERT INTO inr VALUES (?,?,?,?,?,?,?,?,?,?,?)"));
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < 11; ++c)
                bench::bindCell(insert, c + 1, csv[r].value(c));
            insert.step();
        }
        sqlite::Statement sender(db, QStringLiteral("INSERT INTO outr (姓名, 城市, 寄件单位, 邮编, 地址, 手机, 签名) VALUES (?,?,?,?,?,?,?)"));
        int index = 0;
        for (const QString& value : {s.name, s.city, s.company, s.postcode, s.address, s.mobile, s.name})
            bench::bindCell(sender, ++index, value);
        sender.step();
        transaction.commit();
    } catch (const kelvaro::DatabaseError&) {
        return false;
    }
    return true;
}

using Run = kelvaro::bench::TimedRun;

// The whole program, start to exit, timed; its peak memory from GNU time.
Run runKelvaro(const QString& folder)
{
    return kelvaro::bench::timedRun(folder, {QStringLiteral(KELVARO_EXECUTABLE_PATH), QStringLiteral("render"),
                                             QStringLiteral("--thermal"), QStringLiteral("--batch"), QStringLiteral("--date"),
                                             QStringLiteral("2026-03-05"), QStringLiteral("-o"), QStringLiteral("labels.pdf")});
}

QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(600000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool peer = !args.removeAll(QStringLiteral("--no-peer"));
    QString csvOnly;
    if (const qsizetype at = args.indexOf(QStringLiteral("--csv")); at >= 0) {
        csvOnly = args.value(at + 1);
        if (csvOnly.isEmpty()) {
            std::fprintf(stderr, "usage: bench_thermal [RUNS] [--no-peer] | bench_thermal --csv FILE\n");
            return 2;
        }
        args.remove(at, 2);
    }
    const int runs = args.isEmpty() ? 5 : std::max(1, args.first().toInt());
    const QString peerDir = QStringLiteral(KELVARO_PEER_DIR);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("peer")));

    // One set of rows for both programs: the generator's recipients with all-digit waybill
    // numbers (the barcode's), written as the CSV glabels merges.
    constexpr int kRows = 10000;
    QList<QStringList> generated;
    kelvaro::bench::RecipientGenerator recipients(20261213, kelvaro::bench::WaybillStyle::Digits);
    for (int r = 0; r < kRows; ++r)
        generated << recipients.next();
    const QStringList senderRow = kelvaro::bench::RecipientGenerator(20261214).next();
    const Sender sender{senderRow[0], senderRow[1], senderRow[1] + QStringLiteral("贸易有限公司"),
                        senderRow[3], senderRow[4], senderRow[5]};
    const QString csvPath = csvOnly.isEmpty() ? dir.filePath(QStringLiteral("peer/labels.csv")) : csvOnly;
    if (!writeCsv(csvPath, generated, sender)) {
        std::fprintf(stderr, "bench_thermal: cannot write %s\n", qPrintable(csvPath));
        return 1;
    }
    if (!csvOnly.isEmpty())
        return 0;
    // The book gets the rows as the import reads the CSV back; they must be the rows written.
    QList<QStringList> csv;
    try {
        const QList<kelvaro::workbook::SheetRow> sheet = kelvaro::workbook::readSheet(csvPath, QStringLiteral("Sheet1"));
        for (qsizetype i = 1; i < sheet.size(); ++i)
            csv << sheet[i].cells;
    } catch (const kelvaro::workbook::WorkbookError& e) {
        std::fprintf(stderr, "bench_thermal: cannot read %s: %s\n", qPrintable(csvPath), e.what());
        return 1;
    }
    if (csv.size() != generated.size()) {
        std::fprintf(stderr, "bench_thermal: %s reads back as %lld rows, not %lld\n", qPrintable(csvPath),
                     static_cast<long long>(csv.size()), static_cast<long long>(generated.size()));
        return 1;
    }
    for (qsizetype r = 0; r < generated.size(); ++r)
        for (qsizetype c = 0; c < generated[r].size(); ++c)
            if (csv[r].value(c) != generated[r][c]) {
                std::fprintf(stderr, "bench_thermal: %s reads back otherwise than written (row %lld, column %lld)\n",
                             qPrintable(csvPath), static_cast<long long>(r + 1), static_cast<long long>(c + 1));
                return 1;
            }

    std::printf("Thermal labels to PDF, kelvaro render --thermal --batch, whole process, median of %d runs\n", runs);
    std::printf("%8s %10s %12s %14s  %s\n", "labels", "median s", "ms/label", "peak MiB", "check");
    double kelvaroAt10k = 0;
    for (int rows : {1000, 10000}) {
        const QString folder = dir.filePath(QStringLiteral("k%1").arg(rows));
        QDir().mkpath(folder);
        if (!makeBook(folder + QStringLiteral("/data.mdb"), csv, rows, sender)) {
            std::fprintf(stderr, "bench_thermal: cannot make the book of %d rows\n", rows);
            return 1;
        }
        std::vector<double> times;
        long peak = 0;
        for (int i = 0; i < runs; ++i) {
            const Run run = runKelvaro(folder);
            if (!run.ok) {
                std::fprintf(stderr, "bench_thermal: kelvaro render failed\n");
                return 1;
            }
            times.push_back(run.seconds);
            peak = std::max(peak, run.peakKb);
        }
        // What was printed: every label, and the first one's barcode as a scanner reads it.
        const QString pdf = folder + QStringLiteral("/labels.pdf");
        const QString pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(runTool(QStringLiteral("pdfinfo"), {pdf})).captured(1);
        runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("203"), QStringLiteral("-gray"), QStringLiteral("-png"),
                                             QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                             QStringLiteral("-singlefile"), pdf, folder + QStringLiteral("/page1")});
        const QString code = runTool(QStringLiteral("zbarimg"), {QStringLiteral("--nodbus"), QStringLiteral("-q"), QStringLiteral("--raw"),
                                                                 folder + QStringLiteral("/page1.png")})
                                 .split(QLatin1Char('\n'))
                                 .first();
        const double m = median(times);
        if (rows == 10000)
            kelvaroAt10k = m;
        std::printf("%8d %10.3f %12.3f %14.1f  %s pages, barcode %s (row 1: %s)\n", rows, m, m * 1000 / rows, peak / 1024.0,
                    qPrintable(pages), qPrintable(code), qPrintable(csv[0].value(9)));
        std::fflush(stdout);
    }

    if (!peer)
        return 0;
    if (QStandardPaths::findExecutable(QStringLiteral("glabels-3-batch")).isEmpty()) {
        std::printf("glabels-3-batch is not installed (Debian package glabels): no comparison\n");
        return 0;
    }
    std::printf("\nThe same 10,000 rows through glabels-3-batch (bench/glabels/run.sh: our gLabels document of the label,\n"
                "250-row chunks, 2 jobs, 3 runs; peak memory of the largest glabels-3-batch process) ...\n");
    std::fflush(stdout);
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MODE"), QStringLiteral("chunked"));
    env.insert(QStringLiteral("CHUNK"), QStringLiteral("250"));
    env.insert(QStringLiteral("JOBS"), QStringLiteral("2"));
    env.insert(QStringLiteral("RUNS"), QStringLiteral("3"));
    env.insert(QStringLiteral("PEER_DIR"), dir.filePath(QStringLiteral("peer")));
    env.insert(QStringLiteral("CSV"), csvPath);
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("bash"), {peerDir + QStringLiteral("/run.sh"), QStringLiteral("10000")});
    run.waitForFinished(-1);
    const QString log = QString::fromUtf8(run.readAll());
    std::vector<double> peerTimes;
    long peerPeak = 0;
    static const QRegularExpression line(QStringLiteral("status=0 wall_s=([\\d.]+) peak_rss_mb=(\\d+)"));
    for (auto it = line.globalMatch(log); it.hasNext();) {
        const auto m = it.next();
        peerTimes.push_back(m.captured(1).toDouble());
        peerPeak = std::max(peerPeak, m.captured(2).toLong());
    }
    if (peerTimes.empty() || kelvaroAt10k <= 0) {
        std::printf("glabels-3-batch gave no time:\n%s\n", qPrintable(log));
        return 1;
    }
    const QString check = QRegularExpression(QStringLiteral("rows=.*")).match(log).captured(0);
    const double peerMedian = median(peerTimes);
    std::printf("%8d %10.3f %12.3f %14ld  %s\n", 10000, peerMedian, peerMedian * 1000 / 10000, peerPeak, qPrintable(check));
    std::printf("\n10,000 labels: kelvaro %.3f s, glabels-3-batch %.3f s: kelvaro is %.1f times faster (target: at least 20)\n",
                kelvaroAt10k, peerMedian, peerMedian / kelvaroAt10k);
    return 0;
}
