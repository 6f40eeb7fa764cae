#pragma once

#include "sheetsink.h"
#include "ziparchive.h"

#include <QIODevice>

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

// Expat for the large parts of an .xlsx: a part fed through the parser into a handler, in
// linear time whatever its tokens, and the bounded text buffer the handlers gather text in.
namespace kelvaro::workbook {

// The local part of a name: "x:c" is "c". Namespaces are not resolved (cheaper by a good
// part of the parse): a workbook part uses one namespace for its elements, whatever prefix.
inline const char* localName(const char* name)
{
    for (const char* p = name; *p; ++p)
        if (*p == ':')
            return p + 1;
    return name;
}

// An attribute without a prefix (r, t, s); null when absent.
inline const char* attribute(const char** attributes, const char* name)
{
    for (const char** a = attributes; *a; a += 2)
        if (std::strcmp(a[0], name) == 0)
            return a[1];
    return nullptr;
}

// Feeds a part through expat into a handler with start(name, attributes), end(name) and
// text(data, length). A handler's exception stops the parser and is thrown again here.
template <typename Handler>
class ExpatParse {
public:
    ExpatParse(Handler& handler, QIODevice& part, const QString& name, const Limits& limits)
        : m_handler(handler), m_part(part), m_name(name), m_maxMarkup(limits.maxMarkupBytes),
          m_parser(XML_ParserCreate(nullptr))
    {
        if (!m_parser)
            throw WorkbookError(Failure::TooLarge, QStringLiteral("XML parser"));
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &ExpatParse::onStart, &ExpatParse::onEnd);
        XML_SetCharacterDataHandler(m_parser, &ExpatParse::onText);
        // No document type in a workbook part: refusing it refuses entity tricks with it.
        XML_SetStartDoctypeDeclHandler(m_parser, &ExpatParse::onDoctype);
    }
    ~ExpatParse() { XML_ParserFree(m_parser); }
    ExpatParse(const ExpatParse&) = delete;
    ExpatParse& operator=(const ExpatParse&) = delete;

    void run()
    {
        constexpr qint64 kChunk = 1 << 18;
        qint64 fed = 0;
        for (;;) {
            // Expat (2.5, without reparse deferral) scans a token it has not seen the end of again
            // from its start with every buffer: a token fed a chunk at a time costs its length
            // squared. Feeding at least as much as is pending keeps that linear; never past the
            // cap's length from the token's start, so that a token longer than the cap is
            // refused before it ends and one within it never is.
            const XML_Index parsed = XML_GetCurrentByteIndex(m_parser);
            const qint64 pending = parsed < 0 ? 0 : fed - parsed;
            if (pending >= m_maxMarkup)
                throw WorkbookError(Failure::MarkupTooLong, QString::number(m_maxMarkup >> 20));
            const qint64 wanted = std::min(std::max(kChunk, pending), m_maxMarkup - pending);
            auto* buffer = static_cast<char*>(XML_GetBuffer(m_parser, static_cast<int>(wanted)));
            if (!buffer)
                throw WorkbookError(Failure::TooLarge, m_name);
            // In pieces, so that the part's reports of progress (and a cancel) keep coming.
            qint64 n = 0;
            while (n < wanted) {
                const qint64 got = m_part.read(buffer + n, std::min(kChunk, wanted - n));
                if (got < 0)
                    partFailed();
                if (got == 0)
                    break;
                n += got;
            }
            const XML_Status status = XML_ParseBuffer(m_parser, static_cast<int>(n), n == 0);
            if (m_error)
                std::rethrow_exception(m_error);
            if (status != XML_STATUS_OK)
                throw WorkbookError(Failure::Damaged,
                                    m_name + QStringLiteral(": ") + QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser))));
            if (n == 0)
                return;
            fed += n;
        }
    }

private:
    [[noreturn]] void partFailed() const
    {
        if (const auto* zipPart = dynamic_cast<const ZipPartDevice*>(&m_part); zipPart && zipPart->failure())
            throw WorkbookError(*zipPart->failure(), m_name);
        throw WorkbookError(Failure::Damaged, m_name + QStringLiteral(": ") + m_part.errorString());
    }

    template <typename F>
    static void guarded(void* self, F&& f)
    {
        auto* me = static_cast<ExpatParse*>(self);
        if (me->m_error)
            return;
        try {
            f(me->m_handler);
        } catch (...) {
            me->m_error = std::current_exception();
            XML_StopParser(me->m_parser, XML_FALSE);
        }
    }
    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        guarded(self, [&](Handler& h) { h.start(localName(name), attributes); });
    }
    static void XMLCALL onEnd(void* self, const XML_Char* name)
    {
        guarded(self, [&](Handler& h) { h.end(localName(name)); });
    }
    static void XMLCALL onText(void* self, const XML_Char* data, int length)
    {
        guarded(self, [&](Handler& h) { h.text(data, length); });
    }
    static void XMLCALL onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        guarded(self, [](Handler&) { throw WorkbookError(Failure::Damaged, QStringLiteral("document type")); });
    }

    Handler& m_handler;
    QIODevice& m_part;
    QString m_name;
    qint64 m_maxMarkup;
    XML_Parser m_parser;
    std::exception_ptr m_error;
};

// Text gathered from character data, bounded: far past any cell, a hostile part stops.
class TextBuffer {
public:
    explicit TextBuffer(const Limits& limits) : m_max(4 * static_cast<size_t>(limits.maxCellLength) + 256) {}
    void clear() { m_bytes.clear(); }
    void append(const char* data, int length, qint64 row)
    {
        if (m_bytes.size() + static_cast<size_t>(length) > m_max)
            throw WorkbookError(Failure::CellTooLong, {}, row);
        m_bytes.append(data, static_cast<size_t>(length));
    }
    QString text() const { return QString::fromUtf8(m_bytes.data(), static_cast<qsizetype>(m_bytes.size())); }

private:
    size_t m_max;
    std::string m_bytes;
};

} // namespace kelvaro::workbook
