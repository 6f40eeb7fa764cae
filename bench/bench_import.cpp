// `kelvaro import` as a whole process on a 65,535-row .xls and a 100,000-row .xlsx of
// realistic recipients (written by xlwt and openpyxl through make_workbooks.py), side by
// side with gnumeric's ssconvert turning the same file into .csv. Prints the medians of
// wall-clock and CPU time, the ratio to ssconvert and the peak memory of each.
// Targets: the .xls under 1 s, the .xlsx under 2 s, each at least 3x faster than ssconvert.
// Arguments: bench_import [RUNS]
#include "bookdata.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Sample {
    double wallS = 0;
    double cpuS = 0;
    long peakKiB = 0;
    bool ok = false;
};

// Runs a program to its end in folder; the wait reports its CPU time and peak memory,
// helpers it waited for included.
Sample runProcess(const QString& folder, const QStringList& command)
{
    std::vector<QByteArray> args;
    for (const QString& a : command)
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(folder);

    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.constData()) != 0)
            _exit(127);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Sample s;
    s.wallS = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    s.cpuS = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    s.peakKiB = usage.ru_maxrss;
    s.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return s;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Summary {
    double wallS, cpuS;
    long peakKiB;
};

Summary summarise(const std::vector<Sample>& samples)
{
    std::vector<double> wall, cpu;
    long peak = 0;
    for (const Sample& s : samples) {
        wall.push_back(s.wallS);
        cpu.push_back(s.cpuS);
        peak = std::max(peak, s.peakKiB);
    }
    return {median(wall), median(cpu), peak};
}

// The workbook, made once and kept beside the benchmark.
QString workbook(const QString& name, int rows)
{
    const QString dir = QStringLiteral(KELVARO_BENCH_DATA_DIR);
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    if (QFileInfo::exists(path))
        return path;
    std::printf("writing %s (%d rows) ...\n", qPrintable(path), rows);
    std::fflush(stdout);
    const QString partial = dir + QStringLiteral("/partial-") + name;
    const int code = QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                       {QStringLiteral(KELVARO_BENCH_SOURCE_DIR "/make_workbooks.py"), partial,
                                        QString::number(rows)});
    if (code != 0 || !QFile::rename(partial, path))
        return {};
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    struct Case {
        const char* name;
        int rows;
        double targetS;
    };
    const Case cases[] = {{"recipients-65535.xls", 65535, 1.0}, {"recipients-100000.xlsx", 100000, 2.0}};
    std::printf("bench_import: whole processes, median of %d runs (wall-clock; CPU = user + system)\n", runs);
    for (const Case& c : cases) {
        const QString file = workbook(QString::fromLatin1(c.name), c.rows);
        QTemporaryDir dir;
        if (file.isEmpty() || !dir.isValid() || !kelvaro::bench::createDatabase(dir.filePath(QStringLiteral("data.mdb")))) {
            std::fprintf(stderr, "cannot prepare %s\n", c.name);
            return 1;
        }
        std::vector<Sample> ours, peer;
        for (int i = 0; i < runs; ++i) {
            ours.push_back(runProcess(dir.path(), {QStringLiteral(KELVARO_EXECUTABLE), QStringLiteral("import"), file}));
            peer.push_back(runProcess(dir.path(), {QStringLiteral("ssconvert"),
                                                   QStringLiteral("--export-type=Gnumeric_stf:stf_csv"), file,
                                                   dir.filePath(QStringLiteral("out.csv"))}));
            if (!ours.back().ok || !peer.back().ok) {
                std::fprintf(stderr, "%s: %s failed\n", c.name, ours.back().ok ? "ssconvert" : "kelvaro import");
                return 1;
            }
        }
        const Summary k = summarise(ours);
        const Summary s = summarise(peer);
        const double ratio = s.wallS / k.wallS;
        const bool met = k.wallS < c.targetS && ratio >= 3.0;
        std::printf("%-24s kelvaro import %6.3f s (CPU %6.3f s, peak %4ld MiB) | ssconvert to .csv %6.3f s "
                    "(CPU %6.3f s, peak %4ld MiB) | %4.1fx faster (CPU %4.1fx) | target < %.0f s and >= 3x: %s\n",
                    c.name, k.wallS, k.cpuS, k.peakKiB / 1024, s.wallS, s.cpuS, s.peakKiB / 1024, ratio, s.cpuS / k.cpuS,
                    c.targetS, met ? "met" : "NOT met");
    }
    return 0; // a benchmark reports; it does not fail the build
}
