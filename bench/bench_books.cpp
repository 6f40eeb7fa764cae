// How 100,000-row books behave. First the recipient book alone through the page's own code
// (a book query and the grid over it): a search on 手机 and a full reopen (targets 100 ms and
// 300 ms). Then the whole program on the offscreen platform with 100,000 rows in inr and
// 100,000 in excel: switching pages, 查询 and 刷新, each from the button press until the
// grid in front has painted its rows (target 50 ms each), scrolling to the end, and the
// memory the books hold for their rows. Last, the reads a book query makes, each on its own.
// Prints medians.
#include "bookdata.h"

#include "app/mainwindow.h"
#include "consolemessages.h"
#include "app/pages/bookgrid.h"
#include "app/platform/platformservices.h"
#include "app/startup.h"
#include "books/bookquery.h"
#include "books/bookreader.h"
#include "books/booksearch.h"
#include "books/database.h"
#include "books/mainbooks.h"
#include "books/statements.h"
#include "printing/fontmap.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

using namespace kelvaro;

namespace {

double medianMs(int runs, const std::function<void()>& step, const std::function<void()>& before = {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (before) {
            before();
            QCoreApplication::processEvents();
        }
        QElapsedTimer timer;
        timer.start();
        step();
        QCoreApplication::processEvents(); // the grid takes the new listing
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}


// No desktop to write to or grab keys from.
class NoDesktop : public PlatformServices {
public:
    void writeDesktopShortcut(const QString&) override {}
    bool registerHelpHotKey(QWidget*, std::function<void()>) override { return false; }
    void releaseHelpHotKey() override {}
    void openHelp(const QString&, const QString&) override {}
    void openUrl(const QString&) override {}
};

long statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QString::fromLatin1(field)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

// The book query and grid alone, as before the whole program was measured.
void measureQueryAndGrid(const QString& path, int rows, int runs)
{
    DatabaseConnection connection(path, QStringLiteral("bench"));
    BookQuery recipients(connection, BookTable::Recipients);
    recipients.reopen(statements::selectAll(BookTable::Recipients));
    QList<BookTableModel::Column> columns;
    for (const QString& name : bookColumns(BookTable::Recipients))
        columns.append({name, name, 80});
    BookGrid grid(recipients, columns);
    grid.resize(976, 296);
    grid.show();
    QCoreApplication::processEvents();

    int matches = 0;
    const double search = medianMs(runs, [&] {
        searchBook(recipients, {{QStringLiteral("姓名"), QString()}, {QStringLiteral("手机"), QStringLiteral("1234")}});
        grid.viewport()->repaint();
        matches = recipients.rowCount();
    });
    const double reopen = medianMs(runs, [&] {
        recipients.reopen(statements::selectAll(BookTable::Recipients));
        grid.viewport()->repaint();
    });

    std::printf("recipient book of %d rows (query and grid), %d runs each\n", rows, runs);
    std::printf("  search 手机 \"1234\" (%d matches): median %6.1f ms (target 100 ms, %.2fx of target)\n", matches, search,
                search / 100.0);
    std::printf("  full reopen (%d rows):           median %6.1f ms (target 300 ms, %.2fx of target)\n",
                recipients.rowCount(), reopen, reopen / 300.0);
}

// The whole main window: the buttons as a user presses them.
void measureProgram(const QString& path, int rows, int runs)
{
    const long before = statusKb("VmRSS");
    bench::ConsoleMessages messages;
    NoDesktop desktop;
    Startup startup(messages, desktop, path);
    MainWindow& window = startup.mainWindow();
    window.show();
    QCoreApplication::processEvents();
    MainBooks& books = window.books();
    const auto find = [&window](const char* name) { return window.findChild<QWidget*>(QString::fromLatin1(name)); };
    const auto press = [&find](const char* button) { static_cast<QToolButton*>(find(button))->click(); };
    const auto gridInFront = [&window] {
        const int page = window.pageControl()->currentIndex();
        return window.findChild<BookGrid*>(QStringLiteral("DBGridEh%1").arg(page + 1));
    };
    // From the press until the grid in front has painted its rows; `before` is not timed.
    const auto timed = [&](const std::function<void()>& action, const std::function<void()>& before = {}) {
        return medianMs(
            runs,
            [&] {
                action();
                QCoreApplication::processEvents();
                gridInFront()->viewport()->repaint();
            },
            before);
    };

    const double toSenders = timed([&] { press("SpeedButton1"); }, [&] { press("SpeedButton2"); });
    const double toImports = timed([&] { press("SpeedButton5"); }, [&] { press("SpeedButton2"); });
    const double toRecipients = timed([&] { press("SpeedButton2"); }, [&] { press("SpeedButton5"); });
    auto* mobile = static_cast<QLineEdit*>(find("Edit21"));
    int matches = 0;
    const double search = timed([&] {
        mobile->setText(QStringLiteral("1234"));
        press("SpeedButton19");
        matches = books.recipients().rowCount();
    });
    const double refresh = timed([&] { press("SpeedButton20"); });
    const double toEnd = timed(
        [&] {
            QScrollBar* bar = gridInFront()->verticalScrollBar();
            bar->setValue(bar->maximum());
        },
        [&] { press("SpeedButton20"); });
    const auto held = [](const BookQuery& book) { return static_cast<double>(book.heldBytes()) / 1024; };
    const double recipientsHeld = held(books.recipients());

    std::printf("the program with %d rows in inr and %d in excel, from the press until the grid has painted, %d runs each\n",
                rows, rows, runs);
    std::printf("  page switch to 寄件信息 (reopens outr):     median %6.1f ms (target 50 ms)\n", toSenders);
    std::printf("  page switch to Excel导入 (reopens excel):   median %6.1f ms (target 50 ms)\n", toImports);
    std::printf("  page switch to 收件信息:                    median %6.1f ms (target 50 ms)\n", toRecipients);
    std::printf("  查询 手机 \"1234\" (%d matches):              median %6.1f ms (target 50 ms)\n", matches, search);
    std::printf("  刷新 (%d rows):                         median %6.1f ms (target 50 ms)\n", books.recipients().rowCount(),
                refresh);
    std::printf("  scroll to the last row after 刷新:          median %6.1f ms\n", toEnd);
    std::printf("  rows held after scrolling to the end: recipient book %.0f KiB, import book %.0f KiB\n", recipientsHeld,
                held(books.imports()));
    std::printf("  process memory: %.1f MiB resident with the window up, %.1f MiB of it since before the books opened\n",
                static_cast<double>(statusKb("VmRSS")) / 1024, static_cast<double>(statusKb("VmRSS") - before) / 1024);
}

// The reads a book query makes, each timed alone: what a grid's scrolling, a book's opening
// and a block of rows cost on SQLite.
void timeReads(const QString& path, int runs)
{
    DatabaseConnection connection(path, QStringLiteral("reads"));
    const Statement all = statements::selectAll(BookTable::Recipients);
    size_t sink = 0;
    // Every rowid of the book, as scrolling to its end reads them.
    const double rowids = medianMs(runs, [&] {
        sink += bookreader::rowids(connection, all, std::nullopt, std::numeric_limits<qint64>::max(),
                                   std::numeric_limits<int>::max())
                    .size();
    });
    // The count a book opens with.
    const double count = medianMs(runs, [&] { sink += static_cast<size_t>(bookreader::extentOf(connection, BookTable::Recipients).count); });
    // Blocks of 64 rows all over the book, every cell as text.
    std::vector<qint64> block(64);
    const auto blockAt = [&block](int i) {
        for (size_t r = 0; r < block.size(); ++r)
            block[r] = 1 + static_cast<qint64>(i % 1500) * 64 + static_cast<qint64>(r);
    };
    int blocks = 0;
    const double blockMs = medianMs(runs, [&] {
        for (int i = 0; i < 100; ++i, ++blocks) {
            blockAt(blocks * 7);
            bookreader::readRows(connection, BookTable::Recipients, block,
                                 [&sink](qint64, const QStringView* cells) { sink += static_cast<size_t>(cells[0].size()); });
        }
    }) / 100;
    std::printf("the reads of a book query, %d runs each\n", runs);
    std::printf("  all 100,000 rowids:       %6.2f ms\n", rowids);
    std::printf("  the count at opening:     %6.2f ms\n", count);
    std::printf("  a block of 64 rows:       %6.3f ms\n", blockMs);
    if (sink == 0)
        std::printf("  (nothing read)\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fonts::installSubstitutions();
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 15;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    if (!bench::createDatabase(path)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
        return 1;
    }
    bench::fillRecipients(path, rows, 20261211, QStringLiteral("inr"));
    bench::fillRecipients(path, rows, 20261212, QStringLiteral("excel"));

    measureQueryAndGrid(path, rows, runs);
    measureProgram(path, rows, runs);
    timeReads(path, runs);
    return 0;
}
