#pragma once

// Texts of any script made of fuzz input bytes. UTF-8 reads as itself (a malformed sequence
// as U+FFFD, as QString::fromUtf8 reads it), and the bytes UTF-8 never uses pick characters
// byte mutations would seldom reach:
//
//   F8 s i i    a character of script s (every script Qt knows, numbered as QChar::Script)
//   F9 i i i    an unassigned code point
//   FA i i i    a private-use code point
//   FB i i      a lone surrogate (one UTF-16 unit)
//   FC i i i    any code point (i % 0x110000; one in the surrogate range as a lone unit)
//   FD n        the previous character n + 1 times more
//   FE          the next column
//   FF          the next row
//
// The i bytes are an index (big-endian) into the characters of that kind, taken modulo
// their number.

#include <QByteArray>
#include <QList>
#include <QString>

namespace kelvaro::fuzz {

inline constexpr char kNextColumn = char(0xFE);
inline constexpr char kNextRow = char(0xFF);

// The rows of an input: each row's columns as the bytes between separators.
QList<QList<QByteArray>> splitRows(const QByteArray& input);

// The text of one column's bytes.
QString textOf(const QByteArray& bytes);

} // namespace kelvaro::fuzz
