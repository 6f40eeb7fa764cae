#pragma once

#include "sheetsink.h"

#include <QString>

#include <vector>

class QIODevice;

// The sheet of an .xlsx, parsed with expat (as are its shared strings, sharedstrings.h): a
// 100,000-row sheet is tens of megabytes of XML, which QXmlStreamReader takes seconds
// over. The small parts (workbook, relationships, styles) stay with QXmlStreamReader.
namespace kelvaro::workbook {

// How a cell style shows a number.
enum class NumberKind : quint8 { Number, Date, Time };

// Characters that XML cannot carry are written as _xHHHH_ (and a literal "_x" as _x005F_).
void unescapeText(QString& text);

class SharedStrings;
class StringIndexSet;

struct SheetStyles {
    const SharedStrings& strings;
    const std::vector<NumberKind>& numberKinds; // by cell style index
    bool date1904 = false;
    quint64 maxStringIndex = 0; // for readStringReferences: no shared string index reaches it
};

// The rows of a worksheet part into sink.
void readSheetRows(QIODevice& part, const QString& name, const SheetStyles& styles, SheetSink& sink, const Limits& limits);

// Which shared strings the cells of a worksheet part refer to; an index of maxIndex or more is
// a damaged part.
StringIndexSet readStringReferences(QIODevice& part, const QString& name, quint64 maxIndex, const Limits& limits);

} // namespace kelvaro::workbook
