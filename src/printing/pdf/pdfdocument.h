#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <vector>

class QIODevice;
class QImage;

namespace kelvaro::pdf {

class FontSet;

// The objects of one PDF file, written in order to a device that is never sought: the header,
// each page as soon as its compressed content is ready, and at the end the faces, the page
// tree, the document's information and the cross-reference table. Every page shares one
// resource dictionary. Pictures are written as they come.
class PdfDocument {
public:
    explicit PdfDocument(QIODevice* out);

    void begin();
    void addPage(const QByteArray& deflatedContent, const QSizeF& sizePt);
    // A picture as an image object (with a soft mask where it is see-through); its number.
    int addImage(const QImage& image);
    // Writes what is left and hands everything to the device; `resources`: the entries of the
    // shared resource dictionary besides the fonts.
    void finish(const FontSet& fonts, const QString& creator, const QByteArray& resources);
    // A write to the device failed.
    bool failed() const { return m_failed; }

private:
    void output(const QByteArray& bytes);
    void flush();
    int newObject();
    void beginObject(int number);
    void writeObject(int number, const QByteArray& dictionary);
    void writeStream(int number, const QByteArray& dictionary, const QByteArray& data);

    QIODevice* m_out;
    QByteArray m_buffer;
    qint64 m_written = 0;
    std::vector<qint64> m_offsets; // by object number; 0 unused
    std::vector<int> m_pageObjects;
    bool m_failed = false;
};

} // namespace kelvaro::pdf
