// How a 100,000-recipient book behaves on the recipient page: a search on 手机 and a full
// reopen, each through the page's own code (the book query and the grid over it).
// Prints medians; the targets are 100 ms for the search and 300 ms for the reopen.
#include "bookdata.h"

#include "app/pages/bookgrid.h"
#include "books/bookquery.h"
#include "books/booksearch.h"
#include "books/database.h"
#include "books/statements.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kelvaro;

namespace {

double medianMs(int runs, const std::function<void()>& step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        QCoreApplication::processEvents(); // the grid takes the new listing
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 15;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    if (!bench::createDatabase(path)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
        return 1;
    }
    bench::fillRecipients(path, rows);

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
        matches = recipients.rowCount();
    });
    const double reopen = medianMs(runs, [&] { recipients.reopen(statements::selectAll(BookTable::Recipients)); });

    std::printf("recipient book of %d rows, %d runs each\n", rows, runs);
    std::printf("search 手机 \"1234\" (%d matches): median %.1f ms (target 100 ms, %.2fx of target)\n", matches, search,
                search / 100.0);
    std::printf("full reopen (%d rows):           median %.1f ms (target 300 ms, %.2fx of target)\n",
                recipients.rowCount(), reopen, reopen / 300.0);
    return 0;
}
