#pragma once

#include <QString>

#include <optional>

namespace kelvaro {

// The amount typed into 上下移动 / 左右移动: leading blanks, an optional sign, then decimal
// digits or hexadecimal digits after "$", "x", "X", "0x" or "0X", up to the end of the text.
// Anything else (a trailing blank, "5.5", a lone sign) or a value outside the signed 32-bit
// range gives nullopt. Empty text is not an amount either; the caller treats it as "no press".
std::optional<int> parsePositionAmount(const QString& text);

// The standard error text for a text that is not a whole number.
QString invalidIntegerMessage(const QString& text);

} // namespace kelvaro
