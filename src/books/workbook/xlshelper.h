#pragma once

#include "sheetsink.h"

#include <QByteArray>
#include <QStringList>

// FreeXL is a C library that a hostile .xls can make misbehave (the fuzz target found
// reads past its buffers). So the program reads an .xls in a helper process, itself run
// with a hidden command: whatever the file does to FreeXL there, this process gets rows,
// a WorkbookError, or a helper that died, which reads as a damaged workbook.
namespace kelvaro::workbook {

// The program to start as the helper and its arguments before the path and sheet name.
// Unset (the default), .xls files are read in this process.
void setXlsHelper(const QString& program, const QStringList& arguments);
// The running program as the helper, with the hidden command below (a QCoreApplication must exist).
inline constexpr auto kXlsHelperCommand = "--xls-helper";
void useThisProgramAsXlsHelper();

// Reads an .xls through the helper when one is set, else in this process.
void readXls(const QString& path, const QString& sheetName, SheetSink& sink, const Limits& limits);

// The helper's side: reads path's sheet with FreeXL and writes the rows, progress and any
// failure to standard output as frames. Returns the exit code (0 whatever the file held).
int runXlsHelper(const QString& path, const QString& sheetName);

// Turns the helper's frames into sink calls. Frames from a helper that FreeXL corrupted
// are checked like any outside data. Throws WorkbookError.
class XlsHelperFrames {
public:
    XlsHelperFrames(SheetSink& sink, const Limits& limits) : m_sink(sink), m_limits(limits) {}
    // Takes more of the helper's output; returns true once the end frame arrived.
    bool feed(const QByteArray& bytes);
    bool finished() const { return m_finished; }

private:
    bool parseOne();

    SheetSink& m_sink;
    const Limits& m_limits;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    bool m_finished = false;
    QList<QString> m_cells;
};

} // namespace kelvaro::workbook
