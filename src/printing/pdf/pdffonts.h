#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QString>

#include <functional>
#include <vector>

namespace kelvaro::pdf {

// The faces a PDF's texts are drawn in, each embedded at the end as a subset of the glyphs it
// drew: a TrueType face as a CIDFontType2 font under Identity-H whose character codes are the
// face's own glyph ids (so a text is written as the glyph ids the layout shaped), with its
// widths and a ToUnicode map from the face's cmap, so that text extraction reads the words.
// A face of another kind (CFF outlines, bitmaps) cannot be embedded so; its glyphs are drawn
// as outlines, as are the glyphs of Qt's stand-in face for characters no face has (see
// printing/rawfaces.h). Raw fonts belong to the thread that made them: used on the writing thread only.
class FontSet {
public:
    struct Face {
        int number = -1;              // the resource name is /F<number>; -1: not embeddable
        const std::vector<int>* widths = nullptr; // per glyph id, in 1/1000 em
        int glyphCount = 0;           // glyph ids below it are the face's
    };

    // The face of a raw font (any size), registered on first use.
    Face face(const QRawFont& font);
    // Marks glyph ids as drawn in face `number`.
    void use(int number, const quint32* glyphs, qsizetype count);
    int count() const { return int(m_faces.size()); }

    // Writes every face's objects through `object` (which numbers and writes one object and
    // returns its number), calling it also for the streams; returns the numbers of the Type0
    // fonts, in face order. `deflate` compresses a stream's data.
    using WriteObject = std::function<int(const QByteArray& dictionary, const QByteArray* stream)>;
    std::vector<int> write(const WriteObject& object, const std::function<QByteArray(const QByteArray&)>& deflate) const;

private:
    struct FaceData {
        QRawFont font;              // one size of it; the tables are the same at every size
        QString key;
        QByteArray psName;
        int upem = 1000;
        int glyphCount = 0;
        std::vector<int> widths;    // 1/1000 em per glyph id
        std::vector<bool> used;
        bool embeddable = false;
    };
    static constexpr int kNoFace = -1;  // a raw font without a face of a font file
    static constexpr int kUnseen = -2;
    int add(const QRawFont& font); // the number of its face, registered if new

    std::vector<FaceData> m_faces;
    std::vector<std::pair<QRawFont, int>> m_known; // raw font (a face at a size) to face, or kNoFace
};

} // namespace kelvaro::pdf
