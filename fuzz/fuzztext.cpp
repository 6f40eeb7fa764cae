#include "fuzztext.h"

#include <QChar>

#include <vector>

namespace kelvaro::fuzz {

namespace {

// Every code point of each kind, in order, made once.
struct Repertoire {
    std::vector<std::vector<char32_t>> scripts; // by QChar::Script; the empty ones stay empty
    std::vector<char32_t> unassigned;
    std::vector<char32_t> privateUse;

    Repertoire() : scripts(QChar::ScriptCount)
    {
        for (char32_t cp = 0; cp <= QChar::LastValidCodePoint; ++cp) {
            if (QChar::isSurrogate(cp))
                continue;
            switch (QChar::category(cp)) {
            case QChar::Other_NotAssigned: unassigned.push_back(cp); continue;
            case QChar::Other_PrivateUse: privateUse.push_back(cp); continue;
            default: break;
            }
            scripts[size_t(QChar::script(cp))].push_back(cp);
        }
    }
};

const Repertoire& repertoire()
{
    static const Repertoire r;
    return r;
}

// Reads an index of `width` bytes at `at` (missing bytes are 0) and moves past it.
quint32 index(const QByteArray& bytes, qsizetype& at, int width)
{
    quint32 v = 0;
    for (int k = 0; k < width; ++k, ++at)
        v = v << 8 | (at < bytes.size() ? quint8(bytes[at]) : 0);
    return v;
}

void appendCodePoint(QString& out, char32_t cp)
{
    if (QChar::requiresSurrogates(cp)) {
        out += QChar(QChar::highSurrogate(cp));
        out += QChar(QChar::lowSurrogate(cp));
    } else {
        out += QChar(char16_t(cp));
    }
}

// How many index bytes follow an escape byte.
int indexWidth(quint8 escape)
{
    switch (escape) {
    case 0xF8:
    case 0xF9:
    case 0xFA:
    case 0xFC: return 3;
    case 0xFB: return 2;
    case 0xFD: return 1;
    default: return 0;
    }
}

char32_t pick(const std::vector<char32_t>& from, quint32 i)
{
    return from.empty() ? U'?' : from[i % from.size()];
}

} // namespace

QList<QList<QByteArray>> splitRows(const QByteArray& input)
{
    QList<QList<QByteArray>> rows(1, QList<QByteArray>(1));
    for (qsizetype at = 0; at < input.size(); ++at) {
        const char c = input[at];
        // The bytes after an escape are its index, never a separator.
        const int width = indexWidth(quint8(c));
        if (c == kNextRow) {
            rows.push_back(QList<QByteArray>(1));
        } else if (c == kNextColumn) {
            rows.last().push_back({});
        } else {
            rows.last().last() += input.mid(at, 1 + width);
            at += width;
        }
    }
    return rows;
}

QString textOf(const QByteArray& bytes)
{
    const Repertoire& r = repertoire();
    QString out;
    QByteArray pending; // UTF-8 read as a whole, malformed sequences and all
    const auto flush = [&] {
        out += QString::fromUtf8(pending);
        pending.clear();
    };
    for (qsizetype at = 0; at < bytes.size();) {
        const quint8 c = quint8(bytes[at]);
        if (c < 0xF8) {
            pending += char(c);
            ++at;
            continue;
        }
        flush();
        ++at;
        switch (c) {
        case 0xF8: {
            const quint32 script = index(bytes, at, 1), i = index(bytes, at, 2);
            // Script numbers past the last wrap round, so every byte names a script.
            appendCodePoint(out, pick(r.scripts[script % r.scripts.size()], i));
            break;
        }
        case 0xF9: appendCodePoint(out, pick(r.unassigned, index(bytes, at, 3))); break;
        case 0xFA: appendCodePoint(out, pick(r.privateUse, index(bytes, at, 3))); break;
        case 0xFB: out += QChar(char16_t(0xD800 + index(bytes, at, 2) % 0x800)); break;
        case 0xFC: {
            const char32_t cp = index(bytes, at, 3) % (QChar::LastValidCodePoint + 1);
            if (QChar::isSurrogate(cp))
                out += QChar(char16_t(cp));
            else
                appendCodePoint(out, cp);
            break;
        }
        case 0xFD: {
            const quint32 n = index(bytes, at, 1) + 1;
            if (out.isEmpty())
                break;
            // The last character, a surrogate pair whole.
            const qsizetype last = out.size() >= 2 && out.back().isLowSurrogate() && out[out.size() - 2].isHighSurrogate() ? 2 : 1;
            const QString unit = out.right(last);
            for (quint32 k = 0; k < n; ++k)
                out += unit;
            break;
        }
        default: break; // the separators, which splitRows took away
        }
    }
    flush();
    return out;
}

} // namespace kelvaro::fuzz
