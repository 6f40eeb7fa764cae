#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace kelvaro {

// Writes a compound document (the OLE2 container of an .xls file) that holds one stream,
// front to back: the stream's size is known before its first byte, so the sector tables
// are laid out first and nothing of the stream is kept in memory.
//
// Layout: header, the stream's sectors, one directory sector ("Root Entry" and the
// stream), the FAT sectors, then the DIFAT sectors a large file needs. The FAT covers every
// sector of the file, its own and the DIFAT's included. A stream under 4,096 bytes would
// belong in a mini stream; it is padded to 4,096 bytes instead.
class CompoundDocumentWriter {
public:
    static constexpr int kSectorSize = 512;
    static constexpr quint32 kMinimumStreamSize = 4096;
    // The largest stream: sizes are 32-bit in version 3 documents.
    static constexpr quint64 kMaximumStreamSize = 0x7FFFFE00;

    // Receives the document's bytes in order; returns false when they could not be written.
    using Sink = std::function<bool(const char* data, qsizetype size)>;

    // streamSize: the exact number of bytes that writeStream() will be given in all.
    CompoundDocumentWriter(const QString& streamName, quint64 streamSize, Sink sink);

    // Writes the header; false when the sink failed.
    bool begin();
    bool writeStream(const char* data, qsizetype size);
    // Pads the stream and writes the directory and the sector tables.
    bool finish();

    quint32 streamSectors() const { return m_streamSectors; }
    quint32 fatSectors() const { return m_fatSectors; }
    quint32 difatSectors() const { return m_difatSectors; }
    // Bytes the whole document takes.
    quint64 documentSize() const;

private:
    bool put(const QByteArray& bytes) { return m_sink(bytes.constData(), bytes.size()); }
    QByteArray header() const;
    QByteArray directory() const;

    QString m_streamName;
    quint64 m_streamSize;
    quint64 m_paddedSize;
    quint64 m_written = 0;
    quint32 m_streamSectors = 0;
    quint32 m_fatSectors = 0;
    quint32 m_difatSectors = 0;
    Sink m_sink;
};

} // namespace kelvaro
