// 数据导出 at size, as a whole process: `kelvaro export` of 65,535 and 200,000 realistic
// recipients, side by side with gnumeric's ssconvert turning the same rows from .csv into an
// .xls in the same run. Prints medians, the ratio and each program's peak memory.
// Targets: 65,535 rows under 0.3 s, at least 20x faster than ssconvert.
#include "bookdata.h"

#include "books/databaseerror.h"
#include "books/sqlite/connection.h"
#include "books/sqlite/statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so each child gets this process's environment, PATH included, which is
// how a bare "ssconvert" is found.
extern char** environ;

namespace {

// One whole-process measurement; status holds the raw wait4 status and stays -1 when the spawn
// itself fails, so main's check of status != 0 also catches a program that never started.
struct Run {
    double seconds = 0;
    double cpuSeconds = 0; // user and system time: what the process itself used
    long peakKiB = 0;
    int status = -1;
};

// One whole process in a folder: its wall time and its peak resident memory.
Run runProcess(const QString& folder, const QStringList& arguments)
{
    // The 8-bit copies must outlive the spawn, because argv only points into their buffers; the
    // trailing null ends the list as exec expects.
    std::vector<QByteArray> bytes;
    for (const QString& a : arguments)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    // The working directory is changed for this whole process because the child inherits it;
    // relative outputs such as the export's "out" land in folder, and the old directory is put
    // back after the wait.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both output streams of the child go to /dev/null so its messages neither mix with the table
    // nor add terminal time.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The clock starts before the spawn, so process start-up counts in the wall time.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    Run run;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        struct rusage usage {};
        // Blocks until the child ends; usage then describes that child.
        wait4(pid, &run.status, 0, &usage);
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.peakKiB = usage.ru_maxrss;
        // Seconds and microseconds are summed apart: user 1.7 s and system 0.5 s give 1 + (700000
        // + 500000) / 1e6 = 2.2 s.
        run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    posix_spawn_file_actions_destroy(&actions);
    QDir::setCurrent(previous);
    return run;
}

// Sorts by wall time and takes the middle run, the upper middle for an even count (7 runs give
// index 3), but reports the highest peak memory of all runs; main keeps at least one run per
// program.
Run median(std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    Run m = runs[runs.size() / 2];
    for (const Run& r : runs)
        m.peakKiB = std::max(m.peakKiB, r.peakKiB);
    return m;
}

// A field is quoted only when it holds a comma, a quote or a newline; inner quotes are doubled, so
// a"b becomes "a""b".
QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The recipient book as .csv: the title row, then every row, as the export writes them.
bool writeCsv(const QString& databasePath, const QString& csvPath)
{
    QFile csv(csvPath);
    if (!csv.open(QIODevice::WriteOnly))
        return false;
    try {
        using namespace kelvaro;
        sqlite::Connection db(databasePath, sqlite::Connection::Access::ReadOnly);
        sqlite::Statement rows(db, QStringLiteral("SELECT * FROM inr"));
        QStringList titles;
        // Only the first 11 columns of inr go out, titles taken from the column names.
        for (int c = 0; c < 11; ++c)
            titles << csvField(rows.columnName(c));
        csv.write(titles.join(QLatin1Char(',')).toUtf8() + '\n');
        while (rows.step()) {
            QStringList cells;
            for (int c = 0; c < 11; ++c)
                cells << csvField(rows.columnText(c));
            csv.write(cells.join(QLatin1Char(',')).toUtf8() + '\n');
        }
    } catch (const kelvaro::DatabaseError&) {
        // A failure to open or read the book makes main stop with an error.
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // atoi of a non-number gives 0, so std::max keeps each count at one run or more.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int peerRuns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QString kelvaro = QStringLiteral(KELVARO_EXECUTABLE);

    std::printf("bench_export: kelvaro export against ssconvert (.csv to .xls), whole processes\n");
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0)
        std::printf("load average at the start: %.2f (the figures are wall times; a busy machine stretches them)\n", load[0]);
    std::printf("%8s  %14s %10s  %14s %10s  %8s\n", "rows", "kelvaro (med)", "peak", "ssconvert (med)", "peak", "ratio");
    bool met = true;
    // Each size gets its own temporary folder, deleted with it at the end of the iteration.
    for (int rows : {65535, 200000}) {
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("data.mdb"));
        if (!kelvaro::bench::createDatabase(database)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(database));
            return 1;
        }
        kelvaro::bench::fillRecipients(database, rows);
        const QString csv = dir.filePath(QStringLiteral("rows.csv"));
        if (!writeCsv(database, csv)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(csv));
            return 1;
        }

        std::vector<Run> ours;
        std::vector<Run> theirs;
        // The two programs alternate; with 7 and 3 runs, iterations 0 to 2 run both and 3 to 6 run
        // kelvaro alone.
        for (int i = 0; i < std::max(runs, peerRuns); ++i) {
            if (i < runs)
                ours.push_back(runProcess(dir.path(), {kelvaro, QStringLiteral("export"), QStringLiteral("out")}));
            if (i < peerRuns)
                theirs.push_back(runProcess(dir.path(), {QStringLiteral("ssconvert"), QStringLiteral("-T"),
                                                         QStringLiteral("Gnumeric_Excel:excel_biff8"), csv,
                                                         dir.filePath(QStringLiteral("peer.xls"))}));
        }
        // Only kelvaro's failures stop the bench; a failed ssconvert is only flagged in the
        // workbook line.
        for (const Run& r : ours)
            if (r.status != 0) {
                std::fprintf(stderr, "kelvaro export failed (status %d)\n", r.status);
                return 1;
            }
        const Run a = median(ours);
        const Run b = median(theirs);
        // Above 1 means kelvaro is faster: 4.0 s for ssconvert over 0.2 s for kelvaro gives 20x.
        const double ratio = b.seconds / a.seconds;
        std::printf("%8d  %12.3f s %7.1f MiB  %12.3f s %7.1f MiB  %7.1fx\n", rows, a.seconds, a.peakKiB / 1024.0, b.seconds,
                    b.peakKiB / 1024.0, ratio);
        std::printf("          processor time (user + system) of the median runs: %.3f s (kelvaro), %.3f s (ssconvert)\n",
                    a.cpuSeconds, b.cpuSeconds);
        std::printf("          workbook %.1f MiB (kelvaro), %.1f MiB (ssconvert)%s\n",
                    QFileInfo(dir.filePath(QStringLiteral("out.xls"))).size() / 1048576.0,
                    QFileInfo(dir.filePath(QStringLiteral("peer.xls"))).size() / 1048576.0,
                    b.status == 0 ? "" : "  (ssconvert failed)");
        if (rows > 65536)
            std::printf("          (ssconvert reads every row but writes only the first 65,536 of them, on one sheet)\n");
        // The targets are judged only at 65,535 rows; any miss makes the exit status 1.
        if (rows == 65535) {
            const bool fast = a.seconds < 0.3;
            const bool faster = ratio >= 20;
            met = met && fast && faster;
            std::printf("          target: under 0.3 s (%.2fx of it) and 20x ssconvert: %s\n", a.seconds / 0.3,
                        fast && faster ? "met" : "NOT met");
        }
    }
    return met ? 0 : 1;
}
