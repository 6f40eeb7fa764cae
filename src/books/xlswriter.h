#pragma once

#include "compounddocument.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kelvaro {

// An Excel 97-2003 workbook (.xls: BIFF8 in a compound document) of texts: a title row and
// the rows under it, every cell a text cell, so "000123" and "13812345678" stay as typed.
// A sheet holds 65,536 rows; longer tables go on in "Sheet2", "Sheet3", ..., each with the
// title row again. Empty texts give empty cells.
//
// The cells are read twice: once to gather the shared strings and lay the file out, once
// while writing. The file itself goes straight to the sink.
class XlsWriter {
public:
    static constexpr qsizetype kRowsPerSheet = 65536;
    static constexpr qsizetype kDataRowsPerSheet = kRowsPerSheet - 1;
    static constexpr int kMaxColumns = 256;
    static constexpr qsizetype kMaxTextLength = 32767;

    // A cell's text; the view needs to stay valid only until the next call.
    using CellText = std::function<QStringView(qsizetype row, int column)>;

    // Reads the table and lays the workbook out. Throws FileError when it does not fit an
    // .xls file (too many columns, a text longer than a cell holds, too large a file).
    XlsWriter(const QStringList& titles, qsizetype rowCount, CellText cell);

    static int sheetCountFor(qsizetype rowCount);
    int sheetCount() const { return static_cast<int>(m_sheetOffsets.size()); }
    // Bytes of the BIFF stream ("Workbook") and of the whole file.
    quint64 streamSize() const { return m_streamSize; }
    quint64 fileSize() const;

    // Writes the whole file; false as soon as the sink fails.
    bool write(const CompoundDocumentWriter::Sink& sink) const;

private:
    struct BucketStart {
        quint32 streamOffset; // from the start of the SST record
        quint16 recordOffset; // from the start of the record that holds the string
    };

    quint32 sharedIndex(QStringView text);
    QStringView sharedText(size_t index) const;
    template <typename Records>
    void emitSharedStrings(Records& records, std::vector<BucketStart>* buckets) const;
    quint64 sheetSize(int sheet) const;

    QStringList m_titles;
    qsizetype m_rowCount;
    int m_columns;

    // The shared strings, each once, in one block of characters; found again through an
    // open-addressing table of their indices (a book of 200,000 rows has over a million).
    struct SharedString {
        quint64 begin;
        quint32 length;
        quint32 hash;
        bool wide; // a character above U+00FF: stored as UTF-16, else one byte each
    };
    std::vector<char16_t> m_characters;
    std::vector<SharedString> m_strings;
    std::vector<quint32> m_slots; // index + 1, 0 for a free slot; a power of two in size
    std::vector<quint32> m_titleCells;
    std::vector<quint32> m_cells; // rows x columns, shared-string index or kNoText
    std::vector<quint64> m_sheetCellCounts;
    quint64 m_cellCount = 0;
    int m_stringsPerBucket = 8;
    std::vector<BucketStart> m_buckets;
    quint64 m_sstSize = 0;
    quint64 m_sstStart = 0;
    std::vector<quint64> m_sheetOffsets;
    quint64 m_streamSize = 0;
};

} // namespace kelvaro
