// Start-up of the real program as a whole process on a virtual display (Xvfb): from launch
// until its main window has painted the grid of the page in front (the program's start-up
// hook, KELVARO_EXIT_WHEN_SHOWN, prints a marker then), on empty books and on 100,000 rows
// in inr and 100,000 in excel, side by side in the same run with the floor: a Qt Widgets
// program that only shows a window of the same size. Runs alternate between the three so
// that a change in the machine's load touches each alike; medians are reported with the
// peak memory of each process.
// Targets: 100k + 100k at most 1.5 times the empty books; empty books at most 3 times the floor.
#include "bookdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kTimeoutMs = 60000;

struct Launch {
    double ms = 0;      // launch until the marker
    long peakKb = 0;    // the process's peak resident memory
    bool ok = false;
};

std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& overrides,
                                         const std::vector<std::string>& removed)
{
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        const bool dropped = std::find(removed.begin(), removed.end(), name) != removed.end()
            || std::any_of(overrides.begin(), overrides.end(), [&](const auto& o) { return o.first == name; });
        if (!dropped)
            result.push_back(entry);
    }
    for (const auto& [name, value] : overrides)
        result.push_back(name + '=' + value);
    return result;
}

// Starts program in folder, waits for the marker line on its standard output.
Launch launch(const std::string& program, const std::string& folder, const std::vector<std::string>& environment)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return {};
    std::vector<char*> envp;
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0 || dup2(out[1], STDOUT_FILENO) < 0)
            _exit(127);
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    close(out[1]);
    Launch result;
    std::string seen;
    char buffer[256];
    while (seen.find("kelvaro: shown\n") == std::string::npos) {
        pollfd p{out[0], POLLIN, 0};
        const int remaining = kTimeoutMs - static_cast<int>(timer.elapsed());
        if (remaining <= 0 || poll(&p, 1, remaining) <= 0)
            break;
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, static_cast<size_t>(n));
    }
    result.ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    result.ok = seen.find("kelvaro: shown\n") != std::string::npos;
    if (!result.ok)
        kill(pid, SIGKILL);
    close(out[0]);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.peakKb = usage.ru_maxrss;
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// An Xvfb server of our own: its display number as Xvfb chose it.
struct VirtualDisplay {
    pid_t pid = -1;
    std::string display;

    bool start(const std::string& runtimeFolder)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char number[32] = {};
        pollfd p{fds[0], POLLIN, 0};
        ssize_t n = 0;
        if (poll(&p, 1, 10000) > 0)
            n = read(fds[0], number, sizeof number - 1);
        close(fds[0]);
        if (n <= 0)
            return false;
        display = ':' + std::string(number, static_cast<size_t>(n));
        display.erase(display.find_last_not_of("\n ") + 1);
        return true;
    }
    ~VirtualDisplay()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const int rows = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;

    QTemporaryDir dir;
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(runtime);
    QDir().mkpath(home);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString empty = dir.filePath(QStringLiteral("empty"));
    const QString big = dir.filePath(QStringLiteral("big"));
    QDir().mkpath(empty);
    QDir().mkpath(big);
    if (!kelvaro::bench::createDatabase(empty + QStringLiteral("/data.mdb"))
        || !kelvaro::bench::createDatabase(big + QStringLiteral("/data.mdb"))) {
        std::fprintf(stderr, "cannot create the databases in %s\n", qPrintable(dir.path()));
        return 1;
    }
    std::printf("filling %d recipients in inr and %d in excel...\n", rows, rows);
    std::fflush(stdout);
    kelvaro::bench::fillRecipients(big + QStringLiteral("/data.mdb"), rows, 20261211, QStringLiteral("inr"));
    kelvaro::bench::fillRecipients(big + QStringLiteral("/data.mdb"), rows, 20261212, QStringLiteral("excel"));

    VirtualDisplay display;
    if (!display.start(runtime.toStdString())) {
        std::fprintf(stderr, "cannot start Xvfb (Debian package xvfb)\n");
        return 1;
    }
    // The program's desktop launcher goes into the temporary home, not the user's.
    const std::vector<std::string> environment =
        environmentWith({{"DISPLAY", display.display},
                         {"QT_QPA_PLATFORM", "xcb"},
                         {"KELVARO_EXIT_WHEN_SHOWN", "1"},
                         {"HOME", home.toStdString()},
                         {"XDG_CONFIG_HOME", home.toStdString() + "/.config"},
                         {"XDG_RUNTIME_DIR", runtime.toStdString()}},
                        {"WAYLAND_DISPLAY", "XAUTHORITY"});

    struct Subject {
        const char* name;
        std::string program;
        std::string folder;
        std::vector<double> ms;
        std::vector<double> peakKb;
    };
    std::vector<Subject> subjects = {
        {"floor (a bare Qt window)", KELVARO_FLOOR_EXECUTABLE, dir.path().toStdString(), {}, {}},
        {"kelvaro, empty books", KELVARO_EXECUTABLE, empty.toStdString(), {}, {}},
        {"kelvaro, 100k inr + 100k excel", KELVARO_EXECUTABLE, big.toStdString(), {}, {}},
    };
    subjects[2].name = rows == 100000 ? subjects[2].name : "kelvaro, filled books";
    // One launch of each first, so that every measured one finds the files in the page cache.
    for (int run = -1; run < runs; ++run) {
        for (Subject& s : subjects) {
            const Launch l = launch(s.program, s.folder, environment);
            if (!l.ok) {
                std::fprintf(stderr, "%s: no marker within %d s\n", s.name, kTimeoutMs / 1000);
                return 1;
            }
            if (run >= 0) {
                s.ms.push_back(l.ms);
                s.peakKb.push_back(static_cast<double>(l.peakKb));
            }
        }
    }

    std::printf("start-up until the main window is shown with its grid filled, on Xvfb, median of %d runs each\n", runs);
    for (const Subject& s : subjects)
        std::printf("  %-32s %7.1f ms   peak memory %6.1f MiB\n", s.name, median(s.ms), median(s.peakKb) / 1024);
    const double floor = median(subjects[0].ms);
    const double emptyMs = median(subjects[1].ms);
    const double bigMs = median(subjects[2].ms);
    std::printf("  filled / empty books: %.2fx (target at most 1.5x)\n", bigMs / emptyMs);
    std::printf("  empty books / floor:  %.2fx (target at most 3x)\n", emptyMs / floor);
    std::printf("  memory of the filled books at start: %+.1f MiB over the empty books\n",
                (median(subjects[2].peakKb) - median(subjects[1].peakKb)) / 1024);
    return 0;
}
