// libFuzzer target: any bytes as a workbook file, through the same entry the import uses
// (the format told by content), into a sink that reads every cell. A crash, a hang, a
// sanitizer report or memory past libFuzzer's limit is a finding; WorkbookError is the
// expected answer to a bad file.
#include "books/workbook/workbookreader.h"
#include "books/workbook/xlshelper.h"

#include <QCoreApplication>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace kelvaro::workbook;

namespace {

class TouchingSink : public SheetSink {
public:
    void row(qint64 number, const QList<QString>& cells) override
    {
        total += number;
        for (const QString& cell : cells)
            total += cell.size() ? cell.front().unicode() + cell.back().unicode() : 0;
    }
    qint64 total = 0;
};

QString scratchFile()
{
    // FreeXL reads from a path: one scratch file per fuzzing process, on tmpfs when there is one.
    const QString folder = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return QStringLiteral("%1/kelvaro-fuzz-%2").arg(folder).arg(getpid());
}

} // namespace

// The fuzzer is its own .xls helper, as the program is: FreeXL runs in a child process,
// and whatever the file does to it there reaches this process as a damaged workbook.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (*argc == 4 && std::strcmp((*argv)[1], kXlsHelperCommand) == 0)
        std::exit(runXlsHelper(QString::fromLocal8Bit((*argv)[2]), QString::fromLocal8Bit((*argv)[3])));
    static QCoreApplication app(*argc, *argv);
    // A helper that dies reports quickly: no symbols, no leak check (this process is set up already).
    qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":symbolize=0:detect_leaks=0");
    useThisProgramAsXlsHelper();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = scratchFile();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    // The ordinary limits, smaller where only speed is at stake: a bomb is refused all the same.
    Limits limits;
    limits.maxPartBytes = 64LL << 20;
    // Small shared strings parts take the path of large ones too: only the strings referred to.
    limits.maxAllSharedStringsBytes = 256;
    TouchingSink sink;
    try {
        readWorkbook(path, QStringLiteral("Sheet1"), sink, limits);
    } catch (const WorkbookError&) {
    }
    // The same bytes as a helper's output: this process must stand whatever a broken helper says.
    TouchingSink frameSink;
    XlsHelperFrames frames(frameSink, limits);
    try {
        frames.feed(QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const WorkbookError&) {
    }
    return 0;
}
