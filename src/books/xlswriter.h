#pragma once

#include "compounddocument.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kelvaro {

// An Excel 97-2003 workbook (.xls: BIFF8 in a compound document) of texts: a title row and
// the rows under it, every cell a text cell, so "000123" and "13812345678" stay as typed.
// A sheet holds 65,536 rows; longer tables go on in "Sheet2", "Sheet3", ..., each with the
// title row again. Empty texts give empty cells.
//
// Rows are taken one by one and kept as indices into the shared strings (each text once);
// write() then lays the file out and writes it straight to the sink.
class XlsWriter {
public:
    static constexpr qsizetype kRowsPerSheet = 65536;
    static constexpr qsizetype kDataRowsPerSheet = kRowsPerSheet - 1;
    static constexpr int kMaxColumns = 256;
    static constexpr qsizetype kMaxTextLength = 32767;

    // Throws FileError when there are more titles than a sheet has columns.
    explicit XlsWriter(const QStringList& titles);

    // The next row: one text per title. Throws FileError for a text longer than a cell holds.
    void addRow(const QStringView* cells);

    static int sheetCountFor(qsizetype rowCount);
    qsizetype rowCount() const { return m_rowCount; }
    int sheetCount() const { return sheetCountFor(m_rowCount); }

    // Writes the whole file; false as soon as the sink fails. Throws FileError when the rows
    // make a file larger than the format allows.
    bool write(const CompoundDocumentWriter::Sink& sink);
    // Bytes of the BIFF stream ("Workbook") as the last write() laid it out.
    quint64 streamSize() const { return m_streamSize; }

private:
    struct BucketStart {
        quint32 streamOffset; // from the start of the SST record
        quint16 recordOffset; // from the start of the record that holds the string
    };
    // The shared strings, each once, in blocks of characters that never move; found again
    // through an open-addressing table whose slots carry the hash, so that a search touches
    // a string only when its hash matches (a book of 200,000 rows has over a million).
    struct SharedString {
        const char16_t* characters;
        quint32 length;
        bool wide; // a character above U+00FF: stored as UTF-16, else one byte each
    };

    quint32 sharedIndex(QStringView text);
    QStringView sharedText(size_t index) const;
    const char16_t* keep(QStringView text);
    void layOut();
    template <typename Records>
    void emitSharedStrings(Records& records, std::vector<BucketStart>* buckets) const;
    quint64 sheetSize(int sheet) const;

    QStringList m_titles;
    int m_columns;
    qsizetype m_rowCount = 0;

    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    size_t m_blockUsed = 0;
    size_t m_blockSize = 0;
    std::vector<SharedString> m_strings;
    std::vector<quint64> m_slots; // hash << 32 | index + 1; 0 for a free slot; a power of two in size
    std::vector<quint32> m_titleCells;
    std::vector<quint32> m_cells; // rows x columns, shared-string index or kNoText
    std::vector<quint64> m_sheetCellCounts;

    // Layout.
    quint64 m_cellCount = 0;
    int m_stringsPerBucket = 8;
    std::vector<BucketStart> m_buckets;
    quint64 m_sstStart = 0;
    std::vector<quint64> m_sheetOffsets;
    quint64 m_streamSize = 0;
};

} // namespace kelvaro
