#pragma once

// A PDF judged by qpdf's library, as `qpdf --check` judges a file (every object and stream
// read and decoded, every page's content parsed, no warning), and a little more that a
// reader relies on: the number of pages, and that every text draws with a font of its page
// in glyph ids the embedded face has.

#include <QByteArray>
#include <QString>

namespace kelvaro::fuzz {

// What is wrong with the file; empty when nothing is.
QString pdfFaults(const QByteArray& pdf, int pages);

} // namespace kelvaro::fuzz
