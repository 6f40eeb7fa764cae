#pragma once

#include <QString>

namespace kelvaro::cli {

// UTF-8 to standard output / standard error.
void writeOut(const QString& text);
void writeErr(const QString& text);

// A cell of tab-separated output: backslash, tab and line breaks are escaped so that
// every row stays one line.
QString tsvCell(const QString& text);

} // namespace kelvaro::cli
