// libFuzzer target: any bytes as a workbook file, through the same entry the import uses
// (the format told by content), into a sink that reads every cell. A crash, a hang, a
// sanitizer report or memory past libFuzzer's limit is a finding; WorkbookError is the
// expected answer to a bad file.
#include "books/workbook/workbookreader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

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
    TouchingSink sink;
    try {
        readWorkbook(path, QStringLiteral("Sheet1"), sink, limits);
    } catch (const WorkbookError&) {
    }
    return 0;
}
