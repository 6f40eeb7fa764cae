#pragma once

#include "sheetsink.h"

#include <QString>

#include <vector>

class QIODevice;

// The two large parts of an .xlsx, the sheet and its shared strings, parsed with expat: a
// 100,000-row sheet is tens of megabytes of XML, which QXmlStreamReader takes seconds
// over. The small parts (workbook, relationships, styles) stay with QXmlStreamReader.
namespace kelvaro::workbook {

// How a cell style shows a number.
enum class NumberKind : quint8 { Number, Date, Time };

// Characters that XML cannot carry are written as _xHHHH_ (and a literal "_x" as _x005F_).
void unescapeText(QString& text);

// Every <si> of a shared strings part: its text, or the text of its rich runs, without the
// phonetic runs.
std::vector<QString> readSharedStrings(QIODevice& part, const QString& name, const Limits& limits);

struct SheetStyles {
    const std::vector<QString>& strings;
    const std::vector<NumberKind>& numberKinds; // by cell style index
    bool date1904 = false;
};

// The rows of a worksheet part into sink. progressTotal is the part's size as the archive
// gives it, for the progress reports.
void readSheetRows(QIODevice& part, const QString& name, qint64 progressTotal, const SheetStyles& styles,
                   SheetSink& sink, const Limits& limits);

} // namespace kelvaro::workbook
