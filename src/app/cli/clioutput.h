#pragma once

#include <QString>

namespace kelvaro::cli {

// Called first thing: a standard stream that the caller closed (`>&-`) gets a stand-in
// that refuses every write, so the failure shows instead of a file opened later taking
// the stream's number and receiving the output.
void guardStandardStreams();

// UTF-8 to standard output / standard error. A failed write to standard output is
// remembered; finishOutput() flushes it and tells whether everything arrived.
void writeOut(const QString& text);
void writeErr(const QString& text);

// Flushes standard output. False (after saying why on standard error) when any write
// since the start failed: the command then exits 1.
bool finishOutput();

// A cell of tab-separated output: backslash, tab, line breaks and NUL are escaped so that
// every row stays one line and every value survives the trip.
QString tsvCell(const QString& text);

} // namespace kelvaro::cli
