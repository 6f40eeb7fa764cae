/*
 * Writes a single stream as a Compound File Binary document (version 3, 512-byte sectors) by
 * handing bytes to a sink. The constructor works out the layout from the promised size: the
 * stream's sectors first from sector 0, then one directory sector, then the FAT, then any DIFAT
 * sectors. begin() writes the header, writeStream() passes stream bytes straight to the sink, and
 * finish() checks the byte count and then writes padding, directory, FAT and DIFAT. The calls must
 * come in that order.
 */
#include "compounddocument.h"

#include <QtEndian>

#include <algorithm>

namespace kelvaro {

namespace {

// These are the format's sentinel sector values: free, end of chain, a FAT sector and a DIFAT
// sector. kNoStream marks an absent directory link.
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
// FAT and DIFAT sectors hold 4-byte sector numbers, so a 512-byte sector holds 128 of them.
constexpr quint32 kEntriesPerSector = CompoundDocumentWriter::kSectorSize / 4;
constexpr quint32 kHeaderDifatEntries = 109;
constexpr int kDirectoryEntrySize = 128;

quint32 sectorsFor(quint64 bytes)
{
    // Rounds up: 100000 bytes need 196 sectors of 512.
    return static_cast<quint32>((bytes + CompoundDocumentWriter::kSectorSize - 1) / CompoundDocumentWriter::kSectorSize);
}

void put16(QByteArray& bytes, int at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void put32(QByteArray& bytes, int at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void putEntry(QByteArray& sector, int index, const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    const int base = index * kDirectoryEntrySize;
    // The 64-byte name field holds 32 UTF-16 units, and the last is kept for the terminating zero,
    // which leaves at most 31 characters.
    const QString shortName = name.left(31);
    for (int i = 0; i < shortName.size(); ++i)
        put16(sector, base + 2 * i, shortName[i].unicode());
    // The stored length is in bytes and counts the terminator: Root Entry, with 10 characters,
    // gives 22. Unused entries store 0.
    put16(sector, base + 64, static_cast<quint16>(name.isEmpty() ? 0 : (shortName.size() + 1) * 2));
    sector[base + 66] = static_cast<char>(type);
    sector[base + 67] = static_cast<char>(type == 0 ? 0 : 1); // black: a tree of one node
    put32(sector, base + 68, kNoStream);                       // left sibling
    put32(sector, base + 72, kNoStream);                       // right sibling
    // Only the root has a child, the stream entry. With no siblings, each tree is that single
    // node.
    put32(sector, base + 76, child);
    put32(sector, base + 116, start);
    put32(sector, base + 120, size); // the upper half of the 64-bit size stays 0 in version 3
}

} // namespace

CompoundDocumentWriter::CompoundDocumentWriter(const QString& streamName, quint64 streamSize, Sink sink)
    : m_streamName(streamName), m_streamSize(streamSize), m_paddedSize(std::max<quint64>(streamSize, kMinimumStreamSize)),
      m_sink(std::move(sink))
{
    m_streamSectors = sectorsFor(m_paddedSize);
    // The FAT must also describe its own sectors and the DIFAT's: grow both until they cover
    // every sector of the file.
    for (;;) {
        // Counts the sectors after the header: stream, one directory sector, FAT and DIFAT. For
        // example, 196 stream sectors give 197, so 2 FAT sectors. The next pass gives 199, still 2
        // FAT sectors and no DIFAT, and the loop stops. The counts only grow, so it settles.
        const quint64 total = quint64(m_streamSectors) + 1 + m_fatSectors + m_difatSectors;
        const auto fat = static_cast<quint32>((total + kEntriesPerSector - 1) / kEntriesPerSector);
        // The header lists 109 FAT sectors, and each DIFAT sector lists 127 more, rounded up: 300
        // FAT sectors need 2.
        const quint32 difat =
            fat > kHeaderDifatEntries ? (fat - kHeaderDifatEntries + kEntriesPerSector - 2) / (kEntriesPerSector - 1) : 0;
        if (fat == m_fatSectors && difat == m_difatSectors)
            break;
        m_fatSectors = fat;
        m_difatSectors = difat;
    }
}

quint64 CompoundDocumentWriter::documentSize() const
{
    // The size is one header block, the stream, one directory sector, then the FAT and DIFAT
    // sectors.
    return kSectorSize * (1 + quint64(m_streamSectors) + 1 + m_fatSectors + m_difatSectors);
}

QByteArray CompoundDocumentWriter::header() const
{
    QByteArray h(kSectorSize, '\0');
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(signature), std::end(signature), h.data());
    put16(h, 24, 0x003E);  // minor version
    put16(h, 26, 0x0003);  // major version 3: 512-byte sectors
    put16(h, 28, 0xFFFE);  // little-endian
    put16(h, 30, 9);       // sector size 2^9
    put16(h, 32, 6);       // mini sector size 2^6
    put32(h, 44, m_fatSectors);
    put32(h, 48, m_streamSectors); // the directory follows the stream
    put32(h, 56, kMinimumStreamSize);
    put32(h, 60, kEndOfChain); // no mini FAT
    put32(h, 64, 0);
    const quint32 firstFat = m_streamSectors + 1;
    const quint32 firstDifat = firstFat + m_fatSectors;
    // With no DIFAT sectors, the DIFAT chain is empty.
    put32(h, 68, m_difatSectors ? firstDifat : kEndOfChain);
    put32(h, 72, m_difatSectors);
    for (quint32 i = 0; i < kHeaderDifatEntries; ++i)
        put32(h, 76 + 4 * static_cast<int>(i), i < m_fatSectors ? firstFat + i : kFreeSector);
    return h;
}

QByteArray CompoundDocumentWriter::directory() const
{
    QByteArray sector(kSectorSize, '\0');
    // The root has no mini stream, so its start is end of chain and its size 0. Its child is entry
    // 1.
    putEntry(sector, 0, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    // The stream starts at sector 0, and its recorded size is the padded one, so readers see the
    // zero padding as part of the stream.
    putEntry(sector, 1, m_streamName, 2, kNoStream, 0, static_cast<quint32>(m_paddedSize));
    // Entries 2 and 3 fill the rest of the 512-byte sector as unused entries.
    putEntry(sector, 2, QString(), 0, kNoStream, 0, 0);
    putEntry(sector, 3, QString(), 0, kNoStream, 0, 0);
    return sector;
}

bool CompoundDocumentWriter::begin()
{
    return put(header());
}

bool CompoundDocumentWriter::writeStream(const char* data, qsizetype size)
{
    m_written += static_cast<quint64>(size);
    // The count grows even when the sink fails, so finish() compares the bytes the caller tried to
    // write.
    return m_sink(data, size);
}

bool CompoundDocumentWriter::finish()
{
    // A byte count other than the promised one would not match the layout worked out in the
    // constructor, so nothing more is written.
    if (m_written != m_streamSize)
        return false;
    // Zeroes fill the stream up to the end of its last sector, covering both the padding up to
    // kMinimumStreamSize and a partly filled last sector.
    const quint64 padding = quint64(m_streamSectors) * kSectorSize - m_written;
    if (padding && !put(QByteArray(static_cast<qsizetype>(padding), '\0')))
        return false;
    if (!put(directory()))
        return false;

    const quint32 directorySector = m_streamSectors;
    const quint32 firstFat = directorySector + 1;
    const quint32 firstDifat = firstFat + m_fatSectors;
    const quint32 end = firstDifat + m_difatSectors;
    // One buffer serves all FAT sectors. Every entry is rewritten on each pass, so nothing carries
    // over.
    QByteArray fat(kSectorSize, '\0');
    quint32 entry = 0;
    for (quint32 s = 0; s < m_fatSectors; ++s) {
        for (quint32 i = 0; i < kEntriesPerSector; ++i, ++entry) {
            quint32 value = kFreeSector;
            // Each stream sector chains to the next. The last stream sector and the single
            // directory sector end their chains, and FAT and DIFAT sectors carry their markers.
            // Entries past the end of the file stay free.
            if (entry + 1 < m_streamSectors)
                value = entry + 1;
            else if (entry + 1 == m_streamSectors || entry == directorySector)
                value = kEndOfChain;
            else if (entry >= firstFat && entry < firstDifat)
                value = kFatSector;
            else if (entry >= firstDifat && entry < end)
                value = kDifatSector;
            put32(fat, static_cast<int>(4 * i), value);
        }
        if (!put(fat))
            return false;
    }

    // FAT sectors beyond the header's 109 are listed in DIFAT sectors of 127 each, chained
    // through their last entry.
    QByteArray difat(kSectorSize, '\0');
    quint32 next = kHeaderDifatEntries;
    for (quint32 d = 0; d < m_difatSectors; ++d) {
        for (quint32 i = 0; i < kEntriesPerSector - 1; ++i, ++next)
            put32(difat, static_cast<int>(4 * i), next < m_fatSectors ? firstFat + next : kFreeSector);
        // The last entry links to the next DIFAT sector, or ends the chain after the last one.
        put32(difat, kSectorSize - 4, d + 1 < m_difatSectors ? firstDifat + d + 1 : kEndOfChain);
        if (!put(difat))
            return false;
    }
    return true;
}

} // namespace kelvaro
