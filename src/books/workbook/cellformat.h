#pragma once

#include <QString>
#include <QStringView>

// One rule for turning a workbook cell into the text a book column holds, whatever the
// file format: .xls, .xlsx and .csv cells all go through here.
namespace kelvaro::workbook {

// A whole number below 10^15 in magnitude as integer text (a mobile number stored as a
// number reads "13812345678"); any other number as the shortest text that reads back to
// the same value; not-a-number and infinities as empty text.
QString numberText(double value);

// TRUE or FALSE.
QString booleanText(bool value);

// A date serial of a workbook as yyyy-mm-dd, with " hh:mm:ss" when it has a time of day,
// or as hh:mm:ss alone for a time format (timeOnly). Serials count days from 1900 (with
// the 1900-02-29 that never was) or, with date1904, from 1904. A serial outside
// 1900..9999 reads as a plain number.
QString dateText(double serial, bool date1904, bool timeOnly = false);

// Whether a number format shows a date or a time: the built-in formats that do, or a
// format code with y, d, h or s outside quotes, escapes and brackets.
bool isDateFormat(int builtinId);
bool isDateFormatCode(QStringView code);
// A format that shows only a time of day (no year, month or day).
bool isTimeOnlyFormat(int builtinId);
bool isTimeOnlyFormatCode(QStringView code);

} // namespace kelvaro::workbook
