/*
 * Checks a label PDF with qpdf's library. It parses the bytes from memory with recovery off,
 * writes them to a discarding pipeline with every stream decoded, and compares the page count.
 * Then it walks each page's content with TextCheck, which checks each shown glyph id against the
 * number of glyphs HarfBuzz counts in the font's embedded TrueType face. A fault comes back as
 * text, empty when none is found, and pdfFaults turns a thrown exception into its message.
 */
#include "pdfcheck.h"

// qpdf's own smart pointers give way to the standard ones.
#define POINTERHOLDER_TRANSITION 4

#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <hb.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvaro::fuzz {

namespace {

// The number of glyphs of a Type0 font's embedded TrueType face; 0 when there is none.
unsigned glyphCountOf(QPDFObjectHandle font)
{
    // Any missing link in the chain (DescendantFonts[0], FontDescriptor, FontFile2) gives 0, which
    // TextCheck reports as a font with no embedded face.
    if (!font.isDictionary())
        return 0;
    QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
    if (!descendants.isArray() || descendants.getArrayNItems() < 1)
        return 0;
    QPDFObjectHandle cidFont = descendants.getArrayItem(0);
    // A null handle is no dictionary, so a missing key falls through to the isStream test without
    // throwing.
    QPDFObjectHandle descriptor = cidFont.isDictionary() ? cidFont.getKey("/FontDescriptor") : QPDFObjectHandle();
    QPDFObjectHandle file = descriptor.isDictionary() ? descriptor.getKey("/FontFile2") : QPDFObjectHandle();
    if (!file.isStream())
        return 0;
    const std::shared_ptr<Buffer> data = file.getStreamData(qpdf_dl_all);
    // The blob borrows the decoded bytes read-only; data lives until the return, after the face
    // and blob are destroyed.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data->getBuffer()), unsigned(data->getSize()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    const unsigned count = hb_face_get_glyph_count(face);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return count;
}

// Follows a page's content: each Tf names a font of the page, and each string shown in it is
// glyph ids (two bytes each) below the number of glyphs its face has.
class TextCheck : public QPDFObjectHandle::ParserCallbacks {
public:
    explicit TextCheck(QPDFObjectHandle fonts) : m_fonts(std::move(fonts)) {}

    std::string fault;

    void handleObject(QPDFObjectHandle object) override
    {
        // After the first fault, the rest of the page is skipped, so the reported fault is the
        // first one.
        if (!fault.empty())
            return;
        if (!object.isOperator()) {
            m_operands.push_back(object);
            return;
        }
        const std::string op = object.getOperatorValue();
        // As in "/F1 12 Tf": the font's resource name and its size are the two operands.
        if (op == "Tf" && m_operands.size() == 2 && m_operands[0].isName()) {
            const std::string name = m_operands[0].getName();
            if (!m_fonts.isDictionary() || !m_fonts.hasKey(name)) {
                fault = "Tf " + name + " names no font of the page";
            } else {
                QPDFObjectHandle font = m_fonts.getKey(name);
                const auto known = m_glyphs.find(name);
                // Each font name's glyph count is worked out once per page, and m_current keeps it
                // for the Tj and TJ that follow.
                m_current = known != m_glyphs.end() ? known->second : (m_glyphs[name] = glyphCountOf(font));
                if (m_current == 0)
                    fault = "font " + name + " embeds no TrueType face";
            }
        } else if (op == "TJ" || op == "Tj") {
            std::vector<QPDFObjectHandle> shown;
            if (op == "Tj" && m_operands.size() == 1)
                shown.push_back(m_operands[0]);
            else if (op == "TJ" && m_operands.size() == 1 && m_operands[0].isArray())
                shown = m_operands[0].getArrayAsVector();
            for (QPDFObjectHandle& s : shown) {
                if (!s.isString())
                    continue;
                const std::string ids = s.getStringValue();
                if (ids.size() % 2)
                    fault = "a shown string of an odd number of bytes";
                // Ids are big-endian pairs: bytes 01 2C give 300, a fault in a face of 300 glyphs,
                // whose ids run 0 to 299.
                for (size_t i = 0; i + 1 < ids.size() && fault.empty(); i += 2) {
                    const unsigned id = unsigned(static_cast<unsigned char>(ids[i])) << 8 | static_cast<unsigned char>(ids[i + 1]);
                    // A string shown before any Tf meets m_current 0, so any id in it is a fault.
                    if (id >= m_current)
                        fault = "glyph " + std::to_string(id) + " shown in a face of " + std::to_string(m_current) + " glyphs";
                }
            }
        }
        // Operands are dropped after every operator, checked or not, so none carry over to the
        // next one.
        m_operands.clear();
    }
    void handleEOF() override {}

private:
    QPDFObjectHandle m_fonts;
    std::map<std::string, unsigned> m_glyphs;
    unsigned m_current = 0;
    std::vector<QPDFObjectHandle> m_operands;
};

std::string check(const QByteArray& bytes, int expectedPages)
{
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // With recovery off, a damaged cross-reference table throws instead of being rebuilt.
    pdf.setAttemptRecovery(false);
    pdf.processMemoryFile("label.pdf", bytes.constData(), size_t(bytes.size()));
    // The whole file read and every stream decoded, as qpdf --check does.
    QPDFWriter writer(pdf);
    Pl_Discard discard;
    // Writing the whole file with every stream decoded makes qpdf read each object, as qpdf
    // --check does.
    writer.setOutputPipeline(&discard);
    writer.setDecodeLevel(qpdf_dl_all);
    writer.write();
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (int(pages.size()) != expectedPages)
        return std::to_string(pages.size()) + " pages, expected " + std::to_string(expectedPages);
    int number = 0;
    for (QPDFPageObjectHelper& page : pages) {
        ++number;
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        // A page whose resources are no dictionary gets a null font dictionary, so any Tf on it is
        // a fault.
        TextCheck text(resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle());
        page.parseContents(&text);
        if (!text.fault.empty())
            return "page " + std::to_string(number) + ": " + text.fault;
    }
    // Warnings are kept though not printed; the first one counts as a fault.
    if (pdf.anyWarnings())
        return std::string("warning: ") + pdf.getWarnings().front().what();
    return {};
}

} // namespace

QString pdfFaults(const QByteArray& pdf, int pages)
{
    // qpdf reports an unreadable file by throwing; its message becomes the fault text.
    try {
        return QString::fromStdString(check(pdf, pages));
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
}

} // namespace kelvaro::fuzz
