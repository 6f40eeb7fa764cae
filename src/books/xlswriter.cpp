#include "xlswriter.h"
#include "exporttexts.h"
#include "fileerror.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace kelvaro {

namespace {

constexpr quint32 kNoText = 0xFFFFFFFF;
// A record holds at most this many bytes after its 4-byte header; longer ones go on in
// CONTINUE records.
constexpr int kMaxRecordData = 8224;
constexpr int kStyleXfCount = 15;
constexpr quint16 kCellXf = kStyleXfCount; // the one cell format: text ("@")
constexpr int kFontCount = 4;               // indices 0-3; index 4 does not exist in BIFF

enum Record : quint16 {
    Eof = 0x000A,
    Codepage = 0x0042,
    Window1 = 0x003D,
    Font = 0x0031,
    Xf = 0x00E0,
    Style = 0x0293,
    BoundSheet = 0x0085,
    Sst = 0x00FC,
    Continue = 0x003C,
    ExtSst = 0x00FF,
    Bof = 0x0809,
    Dimensions = 0x0200,
    Window2 = 0x023E,
    LabelSst = 0x00FD,
};

// Record sizes, header included.
constexpr quint64 kBofSize = 4 + 16;
constexpr quint64 kDimensionsSize = 4 + 14;
constexpr quint64 kWindow2Size = 4 + 18;
constexpr quint64 kLabelSstSize = 4 + 10;
constexpr quint64 kEofSize = 4;

QString sheetName(int sheet)
{
    return QStringLiteral("Sheet%1").arg(sheet + 1);
}

// FNV-1a over the UTF-16 code units; the wide flag comes from the same pass.
quint32 hashOf(QStringView text, bool& wide)
{
    quint32 hash = 2166136261u;
    char16_t any = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        any |= u;
        hash = (hash ^ u) * 16777619u;
    }
    wide = any > 0xFF;
    return hash;
}

// The stream as it is written: records go into a buffer that is handed on in large pieces.
class StreamOut {
public:
    explicit StreamOut(CompoundDocumentWriter& document) : m_document(document), m_buffer(new char[kCapacity]) {}

    bool ok() const { return m_ok; }
    quint64 position() const { return m_flushed + m_used; }

    // Room for size more bytes, to be filled by the caller.
    char* reserve(size_t size)
    {
        if (m_used + size > kCapacity)
            flush();
        char* at = m_buffer.get() + m_used;
        m_used += size;
        return at;
    }
    void bytes(const void* data, size_t size)
    {
        while (size > kCapacity / 2) { // larger than the buffer: in pieces
            bytes(data, kCapacity / 2);
            data = static_cast<const char*>(data) + kCapacity / 2;
            size -= kCapacity / 2;
        }
        std::memcpy(reserve(size), data, size);
    }
    void u8(quint8 v) { *reserve(1) = static_cast<char>(v); }
    void u16(quint16 v) { qToLittleEndian(v, reserve(2)); }
    void u32(quint32 v) { qToLittleEndian(v, reserve(4)); }
    void header(quint16 type, quint64 size)
    {
        u16(type);
        u16(static_cast<quint16>(size));
    }
    void flush()
    {
        if (m_ok && m_used)
            m_ok = m_document.writeStream(m_buffer.get(), static_cast<qsizetype>(m_used));
        m_flushed += m_used;
        m_used = 0;
    }

private:
    static constexpr size_t kCapacity = 1 << 18;
    CompoundDocumentWriter& m_document;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    quint64 m_flushed = 0;
    bool m_ok = true;
};

// Characters of a string, one byte each when none is above U+00FF, else UTF-16LE.
void putChars(char* at, const QChar* text, qsizetype count, bool wide)
{
    if (wide) {
        for (qsizetype i = 0; i < count; ++i)
            qToLittleEndian(text[i].unicode(), at + 2 * i);
    } else {
        for (qsizetype i = 0; i < count; ++i)
            at[i] = static_cast<char>(text[i].unicode());
    }
}

// Shared strings are cut into records of at most kMaxRecordData bytes. The same walk lays
// them out (sizes only) and writes them, so both always agree.
class SstMeasure {
public:
    void beginRecord() { m_used = 0; }
    void endRecord() { m_total += 4 + m_used; }
    void data(const void*, int size) { m_used += size; }
    void chars(const QChar*, qsizetype count, bool wide) { m_used += static_cast<int>(count) * (wide ? 2 : 1); }
    int used() const { return m_used; }
    quint64 total() const { return m_total; }

private:
    int m_used = 0;
    quint64 m_total = 0;
};

class SstWrite {
public:
    explicit SstWrite(StreamOut& out) : m_out(out) {}
    void beginRecord() { m_used = 0; }
    void endRecord()
    {
        m_out.header(m_first ? Sst : Continue, m_used);
        m_out.bytes(m_record, m_used);
        m_first = false;
    }
    void data(const void* bytes, int size)
    {
        std::memcpy(m_record + m_used, bytes, static_cast<size_t>(size));
        m_used += size;
    }
    void chars(const QChar* text, qsizetype count, bool wide)
    {
        putChars(m_record + m_used, text, count, wide);
        m_used += static_cast<int>(count) * (wide ? 2 : 1);
    }
    int used() const { return m_used; }

private:
    StreamOut& m_out;
    char m_record[kMaxRecordData];
    int m_used = 0;
    bool m_first = true;
};

template <typename T>
void little(char* at, T value)
{
    qToLittleEndian(value, at);
}

} // namespace

int XlsWriter::sheetCountFor(qsizetype rowCount)
{
    return rowCount <= 0 ? 1 : static_cast<int>((rowCount + kDataRowsPerSheet - 1) / kDataRowsPerSheet);
}

QStringView XlsWriter::sharedText(size_t index) const
{
    const SharedString& s = m_strings[index];
    return QStringView(s.characters, s.length);
}

const char16_t* XlsWriter::keep(QStringView text)
{
    constexpr size_t kBlock = 1 << 20;
    const auto length = static_cast<size_t>(text.size());
    if (m_blocks.empty() || m_blockUsed + length > m_blockSize) {
        m_blockSize = std::max(kBlock, length);
        m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(m_blockSize));
        m_blockUsed = 0;
    }
    char16_t* at = m_blocks.back().get() + m_blockUsed;
    std::copy_n(text.utf16(), length, at);
    m_blockUsed += length;
    return at;
}

quint32 XlsWriter::sharedIndex(QStringView text)
{
    bool wide = false;
    const quint32 hash = hashOf(text, wide);
    const quint64 tag = quint64(hash) << 32;
    size_t mask = m_slots.size() - 1;
    size_t slot = hash & mask;
    for (quint64 entry; (entry = m_slots[slot]) != 0; slot = (slot + 1) & mask) {
        if ((entry & 0xFFFFFFFF00000000ull) != tag)
            continue;
        const auto index = static_cast<quint32>(entry) - 1;
        if (m_strings[index].length == static_cast<quint32>(text.size()) && sharedText(index) == text)
            return index;
    }
    const auto index = static_cast<quint32>(m_strings.size());
    m_strings.push_back({keep(text), static_cast<quint32>(text.size()), wide});
    m_slots[slot] = tag | (index + 1);
    // Kept at most half full, so that a search ends after a few slots.
    if (m_strings.size() * 2 > m_slots.size()) {
        std::vector<quint64> grown(m_slots.size() * 2, 0);
        mask = grown.size() - 1;
        for (quint64 entry : m_slots) {
            if (!entry)
                continue;
            size_t at = (entry >> 32) & mask;
            while (grown[at])
                at = (at + 1) & mask;
            grown[at] = entry;
        }
        m_slots.swap(grown);
    }
    return index;
}

XlsWriter::XlsWriter(const QStringList& titles) : m_titles(titles), m_columns(static_cast<int>(titles.size()))
{
    if (titles.size() > kMaxColumns)
        throw FileError(exporttexts::tooManyColumns(titles.size(), kMaxColumns));
    m_slots.assign(1024, 0);
    for (const QString& title : titles) {
        if (title.size() > kMaxTextLength)
            throw FileError(exporttexts::textTooLong(1, title, kMaxTextLength));
        m_titleCells.push_back(title.isEmpty() ? kNoText : sharedIndex(title));
    }
}

void XlsWriter::addRow(const QStringView* cells)
{
    const size_t sheet = static_cast<size_t>(m_rowCount / kDataRowsPerSheet);
    if (sheet == m_sheetCellCounts.size())
        m_sheetCellCounts.push_back(0);
    quint64& sheetCells = m_sheetCellCounts[sheet];
    for (int c = 0; c < m_columns; ++c) {
        const QStringView text = cells[c];
        if (text.isEmpty()) {
            m_cells.push_back(kNoText);
            continue;
        }
        if (text.size() > kMaxTextLength)
            throw FileError(exporttexts::textTooLong(m_rowCount + 2, m_titles[c], kMaxTextLength));
        m_cells.push_back(sharedIndex(text));
        ++sheetCells;
    }
    ++m_rowCount;
}

void XlsWriter::layOut()
{
    // The globals come first and list every sheet's offset, so everything is measured first.
    const int sheets = sheetCount();
    const auto titleCells = static_cast<quint64>(
        std::count_if(m_titleCells.begin(), m_titleCells.end(), [](quint32 i) { return i != kNoText; }));
    m_cellCount = titleCells * static_cast<quint64>(sheets);
    for (quint64 n : m_sheetCellCounts)
        m_cellCount += n;

    m_stringsPerBucket = std::max(8, static_cast<int>((m_strings.size() + 127) / 128));
    m_buckets.clear();
    SstMeasure measure;
    emitSharedStrings(measure, &m_buckets);

    quint64 globals = kBofSize + (4 + 2) /*CODEPAGE*/ + (4 + 18) /*WINDOW1*/;
    globals += kFontCount * (4 + 16 + 4);      // FONT with the 2-character name 宋体
    globals += (kStyleXfCount + 1) * (4 + 20); // XF
    globals += 4 + 4;                          // STYLE
    for (int s = 0; s < sheets; ++s)
        globals += 4 + 8 + static_cast<quint64>(sheetName(s).size()); // BOUNDSHEET8
    m_sstStart = globals;
    globals += measure.total();
    globals += 4 + 2 + 8 * m_buckets.size(); // EXTSST
    globals += kEofSize;

    m_sheetOffsets.clear();
    quint64 offset = globals;
    for (int s = 0; s < sheets; ++s) {
        m_sheetOffsets.push_back(offset);
        offset += sheetSize(s);
    }
    m_streamSize = offset;
    if (m_streamSize > CompoundDocumentWriter::kMaximumStreamSize)
        throw FileError(exporttexts::workbookTooLarge());
}

quint64 XlsWriter::sheetSize(int sheet) const
{
    const auto titleCells = static_cast<quint64>(
        std::count_if(m_titleCells.begin(), m_titleCells.end(), [](quint32 i) { return i != kNoText; }));
    const quint64 cells = titleCells + (static_cast<size_t>(sheet) < m_sheetCellCounts.size()
                                            ? m_sheetCellCounts[static_cast<size_t>(sheet)] : 0);
    return kBofSize + kDimensionsSize + kWindow2Size + kLabelSstSize * cells + kEofSize;
}

template <typename Records>
void XlsWriter::emitSharedStrings(Records& records, std::vector<BucketStart>* buckets) const
{
    quint64 recordStart = 0; // offset of the current record from the SST record's start

    records.beginRecord();
    char counts[8];
    little<quint32>(counts, static_cast<quint32>(m_cellCount));
    little<quint32>(counts + 4, static_cast<quint32>(m_strings.size()));
    records.data(counts, 8);
    const auto newRecord = [&] {
        records.endRecord();
        recordStart += 4 + static_cast<quint64>(records.used());
        records.beginRecord();
    };

    for (size_t i = 0; i < m_strings.size(); ++i) {
        const QStringView text = sharedText(i);
        const bool wide = m_strings[i].wide;
        const int charSize = wide ? 2 : 1;
        // The length and option header is never split, and comes with at least one character.
        // A string that would need three records when begun here, but only two when begun
        // in a record of its own, begins there: some readers (FreeXL) follow a string across
        // one record boundary only.
        const qsizetype bytes = text.size() * charSize;
        const qsizetype room = kMaxRecordData - records.used() - 3;
        const auto inTwoRecords = [charSize](qsizetype first) {
            return first / charSize * charSize + (kMaxRecordData - 1) / charSize * charSize;
        };
        const bool threeHere = bytes > inTwoRecords(room);
        const bool twoAlone = bytes <= inTwoRecords(kMaxRecordData - 3);
        if (room < charSize || (threeHere && twoAlone))
            newRecord();
        // EXTSST points at every dsst-th string: where it starts in the stream and in its record.
        if (buckets && i % static_cast<size_t>(m_stringsPerBucket) == 0)
            buckets->push_back({static_cast<quint32>(recordStart + 4 + records.used()),
                               static_cast<quint16>(4 + records.used())});
        char head[3];
        little<quint16>(head, static_cast<quint16>(text.size()));
        head[2] = static_cast<char>(wide ? 0x01 : 0x00);
        records.data(head, 3);

        const QChar* chars = text.constData();
        qsizetype left = text.size();
        for (;;) {
            qsizetype fits = std::min<qsizetype>(left, (kMaxRecordData - records.used()) / charSize);
            // A surrogate pair stays in one piece: readers decode each piece on its own.
            if (fits < left && fits > 0 && chars[fits - 1].isHighSurrogate())
                --fits;
            records.chars(chars, fits, wide);
            chars += fits;
            left -= fits;
            if (left == 0)
                break;
            // The rest goes on in a CONTINUE record that starts with the option byte again.
            newRecord();
            const char option = static_cast<char>(wide ? 0x01 : 0x00);
            records.data(&option, 1);
        }
    }
    records.endRecord();
}

bool XlsWriter::write(const CompoundDocumentWriter::Sink& sink)
{
    layOut();
    CompoundDocumentWriter document(QStringLiteral("Workbook"), m_streamSize, sink);
    if (!document.begin())
        return false;
    StreamOut out(document);

    const auto bof = [&out](quint16 type) {
        out.header(Bof, 16);
        out.u16(0x0600); // BIFF8
        out.u16(type);
        out.u16(0x0DBB); // build
        out.u16(0x07CC); // year
        out.u32(0);      // file history
        out.u32(0x06);   // lowest BIFF version that reads it
    };

    // Globals.
    bof(0x0005);
    out.header(Codepage, 2);
    out.u16(1200); // UTF-16
    out.header(Window1, 18);
    for (quint16 v : {0x0000, 0x0000, 0x4000, 0x2000, 0x0038, 0x0000, 0x0000, 0x0001, 0x0258})
        out.u16(v);
    for (int f = 0; f < kFontCount; ++f) {
        out.header(Font, 16 + 4);
        out.u16(220);    // 11 pt
        out.u16(0);      // plain
        out.u16(0x7FFF); // automatic colour
        out.u16(400);    // normal weight
        out.u16(0);      // no super- or subscript
        out.u8(0);       // no underline
        out.u8(0);       // family
        out.u8(0x86);    // GB2312 character set
        out.u8(0);
        out.u8(2);       // 宋体: two characters, UTF-16
        out.u8(1);
        out.u16(0x5B8B);
        out.u16(0x4F53);
    }
    for (int x = 0; x <= kStyleXfCount; ++x) {
        const bool cellXf = x == kStyleXfCount;
        out.header(Xf, 20);
        out.u16(x == 1 || x == 2 ? 1 : x == 3 || x == 4 ? 2 : 0); // font
        out.u16(cellXf ? 49 : 0);        // number format: "@" (text) for cells, General for styles
        out.u16(cellXf ? 0x0001 : 0xFFF5); // locked; style XFs have no parent, the cell XF has style 0
        out.u8(0x20);                      // aligned to the bottom
        out.u8(0);
        out.u8(0);
        out.u8(cellXf ? 0x04 : x == 0 ? 0x00 : 0xF4); // which attributes the XF sets itself
        out.u32(0);                        // no borders
        out.u32(0);
        out.u16(0x20C0);                   // default pattern colours
    }
    out.header(Style, 4);
    out.u16(0x8000); // built-in style "Normal" on XF 0
    out.u8(0);
    out.u8(0xFF);
    for (int s = 0; s < sheetCount(); ++s) {
        const QByteArray name = sheetName(s).toLatin1();
        out.header(BoundSheet, 8 + name.size());
        out.u32(static_cast<quint32>(m_sheetOffsets[static_cast<size_t>(s)]));
        out.u8(0); // visible
        out.u8(0); // worksheet
        out.u8(static_cast<quint8>(name.size()));
        out.u8(0); // one byte per character
        out.bytes(name.constData(), static_cast<size_t>(name.size()));
    }
    SstWrite sst(out);
    emitSharedStrings(sst, nullptr);
    out.header(ExtSst, 2 + 8 * m_buckets.size());
    out.u16(static_cast<quint16>(m_stringsPerBucket));
    for (const BucketStart& b : m_buckets) {
        out.u32(static_cast<quint32>(m_sstStart + b.streamOffset));
        out.u16(b.recordOffset);
        out.u16(0);
    }
    out.header(Eof, 0);

    // Sheets: the title row, then up to 65,535 rows each.
    const auto labelSst = [&out](quint16 row, quint16 column, quint32 index) {
        char* at = out.reserve(kLabelSstSize);
        qToLittleEndian<quint16>(LabelSst, at);
        qToLittleEndian<quint16>(10, at + 2);
        qToLittleEndian<quint16>(row, at + 4);
        qToLittleEndian<quint16>(column, at + 6);
        qToLittleEndian<quint16>(kCellXf, at + 8);
        qToLittleEndian<quint32>(index, at + 10);
    };
    for (int s = 0; s < sheetCount(); ++s) {
        if (out.position() != m_sheetOffsets[static_cast<size_t>(s)] || !out.ok())
            return false;
        const qsizetype first = s * kDataRowsPerSheet;
        const qsizetype rows = std::min(kDataRowsPerSheet, m_rowCount - first);
        bof(0x0010);
        out.header(Dimensions, 14);
        out.u32(0);
        out.u32(static_cast<quint32>(rows + 1));
        out.u16(0);
        out.u16(static_cast<quint16>(m_columns));
        out.u16(0);
        out.header(Window2, 18);
        out.u16(s == 0 ? 0x06B6 : 0x00B6); // grid, headers, zeros, outline; the first sheet selected
        for (int i = 0; i < 8; ++i)
            out.u16(i == 2 ? 0x0040 : 0);
        for (int c = 0; c < m_columns; ++c)
            if (m_titleCells[static_cast<size_t>(c)] != kNoText)
                labelSst(0, static_cast<quint16>(c), m_titleCells[static_cast<size_t>(c)]);
        const quint32* index = m_cells.data() + static_cast<size_t>(first) * static_cast<size_t>(m_columns);
        for (qsizetype r = 0; r < rows; ++r)
            for (int c = 0; c < m_columns; ++c, ++index)
                if (*index != kNoText)
                    labelSst(static_cast<quint16>(r + 1), static_cast<quint16>(c), *index);
        out.header(Eof, 0);
    }
    out.flush();
    return out.ok() && out.position() == m_streamSize && document.finish();
}

} // namespace kelvaro
