/*
 * Collects the faces that text is drawn in and embeds each as a subset when the document ends.
 * face() maps each raw font (one face at one size) through m_known to a face record; add() merges
 * sizes of one face under a key of family, style and the head table's checksum adjustment, and
 * reads the advance widths and glyph count from the face's tables. use() marks the glyph ids that
 * were drawn, and write(), called once after all use() calls, subsets each embeddable face with
 * HarfBuzz, reading from the face's own mapped file when fontconfig finds it, otherwise from a
 * TrueType file rebuilt from Qt's tables. It then emits the font file, descriptor, CID font,
 * ToUnicode map and Type0 font through a callback.
 */
#include "pdffonts.h"
#include "pdfsyntax.h"

#include "printing/rawfaces.h"

#include <QFile>
#include <QFont>

#ifdef KELVARO_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace kelvaro::pdf {

namespace {

int u16(const QByteArray& table, int at)
{
    // Reads a big-endian 16-bit value; a read past the table's end gives 0, so a short or missing
    // table yields zeros rather than reading out of range.
    if (at + 2 > table.size())
        return 0;
    return int(quint8(table[at])) << 8 | quint8(table[at + 1]);
}
int s16(const QByteArray& table, int at)
{
    // Reinterprets as signed, e.g. 0xFFFF gives -1.
    return int(qint16(quint16(u16(table, at))));
}

void putU16(QByteArray& out, quint32 v)
{
    out.append(char(v >> 8 & 0xff)).append(char(v & 0xff));
}
void putU32(QByteArray& out, quint32 v)
{
    putU16(out, v >> 16);
    putU16(out, v & 0xffff);
}

// A TrueType file of the face's tables that a subset needs: Qt gives a face's tables one by
// one (a face of a .ttc collection too), not its file. The Chinese faces' outlines are
// megabytes: each table is copied in and let go before the next is read.
QByteArray sfntOf(const QRawFont& font)
{
    // The tags are in ascending byte order ("OS/2" sorts before the lower-case tags), which the
    // table directory requires.
    static const char* const tags[] = {"OS/2", "cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"};
    // The outlines are there in a face with glyph locations (see FontSet::face).
    std::vector<const char*> present;
    // glyf is taken on trust without being fetched, so that a test does not read megabytes; only
    // faces with loca get here.
    for (const char* tag : tags)
        if (std::strcmp(tag, "glyf") == 0 || !font.fontTable(tag).isEmpty())
            present.push_back(tag);
    const int n = int(present.size());
    // power ends as the largest power of two not above n, and log2 as its exponent: with 10
    // tables, power is 8, log2 3, the search range 128 and the range shift 160 - 128 = 32.
    int power = 1, log2 = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    putU32(out, 0x00010000);
    putU16(out, quint32(n));
    putU16(out, quint32(power * 16));
    putU16(out, quint32(log2));
    putU16(out, quint32(n * 16 - power * 16));
    const qsizetype directory = out.size();
    // The directory is reserved as zeros and each 16-byte entry is filled in once its table is
    // placed.
    out.append(QByteArray(16 * n, '\0'));
    for (int i = 0; i < n; ++i) {
        // Each table is fetched only here, once, and released at the end of the iteration, so at
        // most one large table is held besides the output.
        const QByteArray data = font.fontTable(present[size_t(i)]);
        const qsizetype offset = out.size();
        out.append(data);
        // Tables start on 4-byte boundaries; the checksum sums big-endian 32-bit words over the
        // table and its padding, while the recorded length leaves the padding out.
        while (out.size() % 4)
            out.append('\0');
        quint32 sum = 0;
        for (qsizetype k = offset; k < out.size(); k += 4)
            sum += quint32(quint8(out[k])) << 24 | quint32(quint8(out[k + 1])) << 16 | quint32(quint8(out[k + 2])) << 8 |
                   quint8(out[k + 3]);
        QByteArray entry(present[size_t(i)], 4);
        putU32(entry, sum);
        putU32(entry, quint32(offset));
        putU32(entry, quint32(data.size()));
        out.replace(directory + 16 * i, 16, entry);
    }
    return out;
}

// The face's own file, mapped, when fontconfig names one whose head table is the face's
// (Qt found the face through fontconfig too): the subsetter then reads only the outlines it
// keeps, where a copy of the tables would read the whole of a Chinese face's megabytes.
struct FaceFile {
    // Keeps the file open, because the mapping stays valid only as long as the file is open.
    std::unique_ptr<QFile> file;
    QByteArray data; // not owning: the mapping
    int index = 0;
};

FaceFile faceFileOf(const QRawFont& font)
{
    FaceFile out;
#ifdef KELVARO_HAVE_FONTCONFIG
    // Looks the face up by family and, where there is one, style; a failed match, a missing file
    // or index, or a file that cannot be opened or mapped leaves the result empty.
    FcPattern* pattern = FcPatternCreate();
    const QByteArray family = familyOf(font).toUtf8(), style = font.styleName().toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    if (!style.isEmpty())
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.constData()));
    // Applies the configuration's and the default substitutions, as a normal fontconfig lookup
    // does before matching.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return out;
    FcChar8* path = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) {
        auto file = std::make_unique<QFile>(QFile::decodeName(reinterpret_cast<const char*>(path)));
        if (file->open(QIODevice::ReadOnly)) {
            if (uchar* mapped = file->map(0, file->size())) {
                out.file = std::move(file);
                out.data = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), out.file->size());
                out.index = index;
            }
        }
    }
    // The path belongs to the match, so the match is destroyed only after the path has been copied
    // into the QFile's name.
    FcPatternDestroy(match);
#else
    Q_UNUSED(font);
#endif
    return out;
}

QByteArray hex4(quint32 v)
{
    QByteArray out;
    // Only the low 16 bits are written.
    putHex4(out, v & 0xffff);
    return out;
}

QByteArray utf16Hex(quint32 cp)
{
    if (cp < 0x10000)
        return hex4(cp);
    cp -= 0x10000;
    // A code point above the BMP becomes a surrogate pair: U+1F600 gives 0xF600, so the high unit
    // is D83D and the low unit is DE00.
    return hex4(0xd800 + (cp >> 10)) + hex4(0xdc00 + (cp & 0x3ff));
}

struct HbFace {
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    explicit HbFace(const QByteArray& sfnt, int index = 0)
    {
        // The blob does not copy the bytes and has no release callback, so the data must outlive
        // this object; in write() the buffers are declared before the HbFace, so they are
        // destroyed after it.
        blob = hb_blob_create(sfnt.constData(), unsigned(sfnt.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        face = hb_face_create(blob, unsigned(index));
    }
    // The face's head table, as its file has it.
    QByteArray head() const
    {
        // A face without a head table gives an empty array.
        hb_blob_t* table = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
        unsigned length = 0;
        const char* data = hb_blob_get_data(table, &length);
        QByteArray out(data, qsizetype(length));
        hb_blob_destroy(table);
        return out;
    }
    ~HbFace()
    {
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    HbFace(const HbFace&) = delete;
    HbFace& operator=(const HbFace&) = delete;
};

// The face cut down to the used glyphs, every glyph keeping its id, without hinting; the
// missing glyph keeps its outline (a box in most faces), which is what a reader draws for a
// character the face lacks, as on screen.
QByteArray subsetOf(const HbFace& source, const std::vector<bool>& used)
{
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    // Every failure returns an empty array, and write() then embeds the whole face.
    if (!input)
        return {};
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    for (size_t g = 0; g < used.size(); ++g)
        if (used[g])
            hb_set_add(glyphs, hb_codepoint_t(g));
    // Keeping glyph ids lets the page content's glyph ids and the identity CID-to-glyph map stay
    // valid in the subset.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    QByteArray out;
    if (hb_face_t* subset = hb_subset_or_fail(source.face, input)) {
        hb_blob_t* blob = hb_face_reference_blob(subset);
        unsigned length = 0;
        const char* data = hb_blob_get_data(blob, &length);
        out = QByteArray(data, qsizetype(length));
        hb_blob_destroy(blob);
        hb_face_destroy(subset);
    }
    hb_subset_input_destroy(input);
    return out;
}

// The ToUnicode map: each used glyph to the character the face's cmap draws with it (the
// lowest, where several share a glyph).
QByteArray toUnicodeOf(const HbFace& source, const std::vector<bool>& used)
{
    std::vector<quint32> unicodeOf(used.size(), 0);
    hb_font_t* font = hb_font_create(source.face);
    hb_set_t* unicodes = hb_set_create();
    hb_face_collect_unicodes(source.face, unicodes);
    hb_codepoint_t cp = HB_SET_VALUE_INVALID;
    // The set is walked in ascending order and a glyph keeps its first character, so the lowest
    // one wins; glyph ids outside the face's count or not used are skipped.
    while (hb_set_next(unicodes, &cp)) {
        hb_codepoint_t glyph = 0;
        if (hb_font_get_nominal_glyph(font, cp, &glyph) && glyph < used.size() && used[glyph] && !unicodeOf[glyph])
            unicodeOf[glyph] = cp;
    }
    hb_set_destroy(unicodes);
    hb_font_destroy(font);

    std::vector<std::pair<quint32, quint32>> pairs;
    for (size_t g = 0; g < unicodeOf.size(); ++g)
        if (unicodeOf[g])
            pairs.emplace_back(quint32(g), unicodeOf[g]);
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // Mappings go in blocks of at most 100, the limit for a bfchar block: 250 pairs give blocks of
    // 100, 100 and 50.
    for (size_t i = 0; i < pairs.size(); i += 100) {
        const size_t n = std::min<size_t>(100, pairs.size() - i);
        out += QByteArray::number(qulonglong(n)) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k)
            out += '<' + hex4(pairs[k].first) + "> <" + utf16Hex(pairs[k].second) + ">\n";
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// The /W array: runs of consecutive used glyphs with their widths.
QByteArray widthsArray(const std::vector<int>& widths, const std::vector<bool>& used)
{
    QByteArray out = "[";
    // Each run of consecutive used ids becomes "first [w w ...]": used ids 0, 1, 2 and 5 give "0
    // [w0 w1 w2]" and "5 [w5]".
    for (size_t g = 0; g < used.size();) {
        if (!used[g]) {
            ++g;
            continue;
        }
        out += QByteArray::number(qulonglong(g)) + " [";
        bool first = true;
        for (; g < used.size() && used[g]; ++g) {
            if (!first)
                out += ' ';
            out += QByteArray::number(g < widths.size() ? widths[g] : 0);
            first = false;
        }
        out += "]\n";
    }
    out += ']';
    return out;
}

QByteArray subsetTag(int number, const QByteArray& name)
{
    // Six capitals that differ from face to face, as subset names carry.
    quint32 h = quint32(qHash(name)) ^ quint32(number) * 2654435761u;
    QByteArray tag;
    for (int i = 0; i < 6; ++i) {
        tag += char('A' + h % 26);
        h /= 26;
        // When the hash has run out of digits, it is refilled from the face number, so the tag
        // always has six letters.
        if (!h)
            h = quint32(number + 7) * 40503u;
    }
    return tag;
}

} // namespace

FontSet::Face FontSet::face(const QRawFont& font)
{
    int number = kUnseen;
    // The search is linear and compares raw fonts, so each size of a face is looked up once and
    // then found here.
    for (const auto& [known, n] : m_known)
        if (known == font) {
            number = n;
            break;
        }
    if (number == kUnseen) {
        // Qt's stand-in face of boxes has no tables to embed.
        number = isFileFace(font) ? add(font) : kNoFace;
        m_known.emplace_back(font, number);
    }
    // A raw font without a face file gives an empty Face: number -1, no widths and no glyphs.
    if (number == kNoFace)
        return {};
    const FaceData& data = m_faces[size_t(number)];
    // A face that cannot be embedded still gives its widths and glyph count, with number -1.
    return {data.embeddable ? number : -1, &data.widths, data.glyphCount};
}

int FontSet::add(const QRawFont& font)
{
    const QByteArray head = font.fontTable("head");
    const QString family = familyOf(font);
    // Every size of one face has the same key; the head table's checksum adjustment (bytes 8 to
    // 11) separates different files that share a family and style.
    const QString key = family + QLatin1Char('\n') + font.styleName() + QLatin1Char('\n') + QString::fromLatin1(head.mid(8, 4).toHex());
    auto same = std::find_if(m_faces.begin(), m_faces.end(), [&](const FaceData& f) { return f.key == key; });
    if (same == m_faces.end()) {
        FaceData data;
        data.font = font;
        data.key = key;
        const QByteArray maxp = font.fontTable("maxp"), hhea = font.fontTable("hhea"), hmtx = font.fontTable("hmtx");
        // unitsPerEm from head, with at least 16, so that a broken head still gives a divisor.
        data.upem = std::max(16, u16(head, 18));
        data.glyphCount = u16(maxp, 4);
        // TrueType outlines: glyph locations (a CFF face has none); the outlines
        // themselves, megabytes in a Chinese face, are read only when it is embedded.
        data.embeddable = !font.fontTable("loca").isEmpty() && data.glyphCount > 0 && hhea.size() >= 36;
        // numberOfHMetrics from hhea, at most the glyph count; glyphs past it reuse the last
        // advance. With upem 2048, an advance of 1229 gives 1229 × 1000 / 2048 ≈ 600.
        const int metrics = std::min(u16(hhea, 34), data.glyphCount);
        data.widths.resize(size_t(data.glyphCount), 0);
        int last = 0;
        for (int g = 0; g < data.glyphCount; ++g) {
            if (g < metrics)
                last = u16(hmtx, 4 * g);
            data.widths[size_t(g)] = int(std::lround(last * 1000.0 / data.upem));
        }
        data.used.resize(size_t(data.glyphCount), false);
        if (!data.used.empty())
            data.used[0] = true; // .notdef, which every face keeps
        // Only ASCII letters and digits are kept: family "Noto Sans" with style "Bold" gives
        // "NotoSansBold".
        for (QChar c : family + font.styleName())
            if (c.isLetterOrNumber() && c.unicode() < 128)
                data.psName += char(c.unicode());
        if (data.psName.isEmpty())
            data.psName = "Face";
        // Sets `same` to the new record, so the new and the known case both return its index.
        same = m_faces.insert(m_faces.end(), std::move(data));
    }
    return int(same - m_faces.begin());
}

void FontSet::use(int number, const quint32* glyphs, qsizetype count)
{
    // `number` must be a registered face, not -1; glyph ids at or past the face's count are
    // ignored.
    std::vector<bool>& used = m_faces[size_t(number)].used;
    for (qsizetype i = 0; i < count; ++i)
        if (glyphs[i] < used.size())
            used[glyphs[i]] = true;
}

std::vector<int> FontSet::write(const WriteObject& object, const std::function<QByteArray(const QByteArray&)>& deflate) const
{
    std::vector<int> fonts;
    for (size_t n = 0; n < m_faces.size(); ++n) {
        const FaceData& f = m_faces[n];
        if (!f.embeddable) {
            // A zero keeps the returned list aligned with the face numbers.
            fonts.push_back(0);
            continue;
        }
        const QByteArray head = f.font.fontTable("head"), hhea = f.font.fontTable("hhea");
        const FaceFile faceFile = faceFileOf(f.font);
        QByteArray whole;
        std::unique_ptr<HbFace> source;
        if (faceFile.file) {
            source = std::make_unique<HbFace>(faceFile.data, faceFile.index);
            // The file fontconfig found is used only if its head table matches Qt's byte for byte,
            // so a different version or face of the family is not embedded.
            if (source->head() != head)
                source.reset(); // another face than Qt's
        }
        if (!source) {
            whole = sfntOf(f.font);
            source = std::make_unique<HbFace>(whole);
        }
        QByteArray program = subsetOf(*source, f.used);
        if (program.isEmpty())
            program = whole.isEmpty() ? sfntOf(f.font) : whole; // a face the subsetter refuses goes in whole

        // Converts font units to 1/1000 em, the unit of the widths.
        const auto em = [&](int units) { return QByteArray::number(std::lround(units * 1000.0 / f.upem)); };
        const QByteArray name = subsetTag(int(n), f.psName) + '+' + f.psName;

        const QByteArray packed = deflate(program);
        // /Length1 is the size of the uncompressed font program.
        const int file = object("/Length1 " + QByteArray::number(program.size()) + " /Filter /FlateDecode", &packed);
        // The bounding box is head's xMin, yMin, xMax and yMax at bytes 36 to 42; ascent and
        // descent are hhea's at 4 and 6, and the ascent also serves as the cap height.
        const int descriptor = object("/Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [" + em(s16(head, 36)) +
                                          ' ' + em(s16(head, 38)) + ' ' + em(s16(head, 40)) + ' ' + em(s16(head, 42)) +
                                          "] /ItalicAngle 0 /Ascent " + em(s16(hhea, 4)) + " /Descent " + em(s16(hhea, 6)) +
                                          " /CapHeight " + em(s16(hhea, 4)) + " /StemV 80 /FontFile2 " +
                                          QByteArray::number(file) + " 0 R",
                                      nullptr);
        const int cidFont = object("/Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                                       " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                                       " /FontDescriptor " +
                                       QByteArray::number(descriptor) + " 0 R /CIDToGIDMap /Identity /DW 1000 /W " +
                                       widthsArray(f.widths, f.used),
                                   nullptr);
        const QByteArray cmap = deflate(toUnicodeOf(*source, f.used));
        const int toUnicode = object("/Filter /FlateDecode", &cmap);
        // Each object refers only to ones written before it; the Type0 font written last is the
        // one the resources name.
        fonts.push_back(object("/Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" +
                                   QByteArray::number(cidFont) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R",
                               nullptr));
    }
    return fonts;
}

} // namespace kelvaro::pdf
