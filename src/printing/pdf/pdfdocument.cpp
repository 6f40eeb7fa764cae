/*
 * Writes one PDF file front to back through a 256 KiB buffer, recording each object's byte offset
 * as its header goes out so that the cross-reference table can be built at the end without
 * seeking. begin() must come first; addPage() and addImage() write their objects at once under
 * numbers from newObject(); finish() writes the fonts, then the objects with fixed numbers
 * (resources, page tree, information, catalog), which the pages already refer to, and then the
 * table and trailer. Offsets count bytes handed to the device plus those still buffered, so they
 * stay right across flushes.
 */
#include "pdfdocument.h"

#include "deflatequeue.h"
#include "pdffonts.h"
#include "pdfsyntax.h"

#include <QDateTime>
#include <QIODevice>
#include <QImage>

namespace kelvaro::pdf {

namespace {

// Objects with fixed numbers; the rest are numbered as they are written.
constexpr int kCatalog = 1, kPages = 2, kResources = 3, kInfo = 4, kFirstFree = 5;
// The fonts and pictures, compressed once, at zlib's default level.
constexpr int kDeflateLevel = 6;
// The output is handed to the device in pieces of this size.
constexpr qsizetype kWriteChunk = 256 * 1024;

} // namespace

PdfDocument::PdfDocument(QIODevice* out) : m_out(out) {}

void PdfDocument::begin()
{
    // Entry 0 is the free head of the table and entries 1 to 4 are held for the fixed objects, so
    // the first number newObject() gives out is 5.
    m_offsets.assign(kFirstFree, -1);
    output("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

void PdfDocument::addPage(const QByteArray& deflatedContent, const QSizeF& sizePt)
{
    // The content stream gets its number and is written before the page object, so the page can
    // refer to it; parent 2 and resources 3 are referred to ahead of being written, which the
    // table allows.
    const int contents = newObject();
    writeStream(contents, "/Filter /FlateDecode", deflatedContent);
    const int object = newObject();
    m_pageObjects.push_back(object);
    QByteArray dictionary = "/Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    // Sizes are written with at most four decimals and trailing zeros dropped, e.g. a width of
    // 595.0 as "595".
    put(dictionary, sizePt.width(), 4);
    dictionary += ' ';
    put(dictionary, sizePt.height(), 4);
    dictionary += "] /Resources 3 0 R /Contents ";
    putInt(dictionary, contents);
    dictionary += " 0 R";
    writeObject(object, dictionary);
}

int PdfDocument::addImage(const QImage& image)
{
    // Format_ARGB32 is not premultiplied, so the colour channels are written as they are and the
    // alpha goes separately into the mask.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width(), h = argb.height();
    QByteArray rgb(qsizetype(w) * h * 3, Qt::Uninitialized), alpha(qsizetype(w) * h, Qt::Uninitialized);
    bool seeThrough = false;
    char* c = rgb.data();
    char* a = alpha.data();
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            *c++ = char(qRed(line[x]));
            *c++ = char(qGreen(line[x]));
            *c++ = char(qBlue(line[x]));
            *a++ = char(qAlpha(line[x]));
            // A single pixel with alpha below 255 is enough to add a soft mask; an opaque picture
            // gets none.
            seeThrough |= qAlpha(line[x]) != 255;
        }
    }
    // The mask and the picture share the same size, depth and filter entries; only the colour
    // space differs.
    const QByteArray size = "/Type /XObject /Subtype /Image /Width " + QByteArray::number(w) + " /Height " + QByteArray::number(h) +
                            " /BitsPerComponent 8 /Filter /FlateDecode";
    QByteArray dictionary = size + " /ColorSpace /DeviceRGB";
    if (seeThrough) {
        // The mask takes its number and is written before the picture, which refers to it.
        const int mask = newObject();
        writeStream(mask, size + " /ColorSpace /DeviceGray", deflate(alpha, kDeflateLevel));
        dictionary += " /SMask " + QByteArray::number(mask) + " 0 R";
    }
    const int object = newObject();
    writeStream(object, dictionary, deflate(rgb, kDeflateLevel));
    return object;
}

void PdfDocument::finish(const FontSet& fonts, const QString& creator, const QByteArray& moreResources)
{
    // The fonts are written first, so their numbers are known when the shared resource dictionary
    // is written.
    const std::vector<int> fontObjects = fonts.write(
        [&](const QByteArray& dictionary, const QByteArray* stream) {
            const int number = newObject();
            if (stream)
                writeStream(number, dictionary, *stream);
            else
                writeObject(number, dictionary);
            return number;
        },
        [](const QByteArray& data) { return deflate(data, kDeflateLevel); });
    QByteArray resources = "/ProcSet [/PDF /Text /ImageC] " + moreResources + " /Font <<";
    for (size_t f = 0; f < fontObjects.size(); ++f) {
        // A zero marks a face that cannot be embedded; the index of each remaining face is the
        // face number that page content uses as /F<number>.
        if (!fontObjects[f])
            continue;
        resources += " /F" + QByteArray::number(qulonglong(f)) + ' ' + QByteArray::number(fontObjects[f]) + " 0 R";
    }
    resources += ">>";
    writeObject(kResources, resources);

    QByteArray kids = "/Type /Pages /Count " + QByteArray::number(qulonglong(m_pageObjects.size())) + " /Kids [";
    for (size_t i = 0; i < m_pageObjects.size(); ++i) {
        // A line break comes before the first reference and every tenth one after it, which keeps
        // the lines short.
        kids += i % 10 ? " " : "\n";
        putInt(kids, m_pageObjects[i]);
        kids += " 0 R";
    }
    kids += "]";
    writeObject(kPages, kids);
    writeObject(kInfo, "/Creator " + textString(creator) + " /Producer " + textString(creator) + " /CreationDate (D:" +
                           QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)");
    writeObject(kCatalog, "/Type /Catalog /Pages 2 0 R");

    // The table's own offset, for startxref, is every byte written so far, buffered or not.
    const qint64 xref = m_written + m_buffer.size();
    QByteArray table = "xref\n0 " + QByteArray::number(qulonglong(m_offsets.size())) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < m_offsets.size(); ++i)
        table += QByteArray::number(m_offsets[i]).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer\n<</Size " + QByteArray::number(qulonglong(m_offsets.size())) +
             " /Root 1 0 R /Info 4 0 R>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    output(table);
    flush();
}

void PdfDocument::output(const QByteArray& bytes)
{
    m_buffer += bytes;
    // Nothing goes to the device until at least kWriteChunk bytes are waiting, or until finish()
    // flushes.
    if (m_buffer.size() >= kWriteChunk)
        flush();
}

void PdfDocument::flush()
{
    if (m_buffer.isEmpty())
        return;
    // Once a write has fallen short, nothing more is sent to the device, but m_written still grows
    // so that the offsets stay consistent.
    if (!m_failed && m_out->write(m_buffer) != m_buffer.size())
        m_failed = true;
    m_written += m_buffer.size();
    m_buffer.clear();
}

int PdfDocument::newObject()
{
    m_offsets.push_back(-1);
    return int(m_offsets.size()) - 1;
}

void PdfDocument::beginObject(int number)
{
    // The offset is taken before the "N 0 obj" header, which is where the table must point.
    m_offsets[size_t(number)] = m_written + m_buffer.size();
    QByteArray head;
    putInt(head, number);
    head += " 0 obj\n";
    output(head);
}

void PdfDocument::writeObject(int number, const QByteArray& dictionary)
{
    beginObject(number);
    output("<<" + dictionary + ">>\nendobj\n");
}

void PdfDocument::writeStream(int number, const QByteArray& dictionary, const QByteArray& data)
{
    beginObject(number);
    // /Length counts only the data, not the newline that comes before "endstream".
    output("<<" + dictionary + " /Length " + QByteArray::number(data.size()) + ">>\nstream\n");
    output(data);
    output("\nendstream\nendobj\n");
}

} // namespace kelvaro::pdf
