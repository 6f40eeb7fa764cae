#pragma once

#include <QByteArray>
#include <QString>

// The few pieces of PDF syntax the label PDF writer puts out.
namespace kelvaro::pdf {

// A number as short as it can be written at the given number of decimals: "12.5", "0", "-3".
void put(QByteArray& out, double v, int decimals = 3);
void putInt(QByteArray& out, long long v);
// Four hexadecimal digits, as a glyph id of a two-byte encoding is written.
void putHex4(QByteArray& out, quint32 v);
// A text string (the document's information): UTF-16BE with its byte order mark, as hex.
QByteArray textString(const QString& text);

} // namespace kelvaro::pdf
