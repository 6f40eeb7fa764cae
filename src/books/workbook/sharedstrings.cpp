/*
 * Holds the shared strings of an .xlsx as one UTF-16 block with the end offset of each kept
 * string. StringIndexSet is a bitset of the indices a sheet uses; seal() fills per-word prefix
 * counts so rank() maps an index to its place among kept strings. SharedStrings either keeps
 * everything within a byte budget or, given a sealed set, only the wanted strings.
 * SharedStringsHandler, driven by ExpatParse, gathers each <si>'s text and appends it.
 */
#include "sharedstrings.h"
#include "expatparse.h"
#include "xlsxparts.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace kelvaro::workbook {

// Example: index 130 sets bit 2 of word 2. An insert after seal() leaves rank stale.
void StringIndexSet::insert(quint64 index)
{
    const size_t word = static_cast<size_t>(index / 64);
    if (word >= m_words.size())
        m_words.resize(word + 1);
    m_words[word] |= quint64(1) << (index % 64);
}

bool StringIndexSet::contains(quint64 index) const
{
    const size_t word = static_cast<size_t>(index / 64);
    return word < m_words.size() && (m_words[word] >> (index % 64)) & 1;
}

void StringIndexSet::seal()
{
    m_before.resize(m_words.size());
    quint64 count = 0;
    for (size_t i = 0; i < m_words.size(); ++i) {
        m_before[i] = count;
        count += static_cast<quint64>(std::popcount(m_words[i]));
    }
}

// Example: set {3, 5, 70} has m_before [0, 2]; rank(70) = 2 + 0 = 2 and rank(5) = 1. An index past
// the last word gets the total.
quint64 StringIndexSet::rank(quint64 index) const
{
    const size_t word = static_cast<size_t>(index / 64);
    if (word >= m_words.size())
        return m_words.empty() ? 0 : m_before.back() + static_cast<quint64>(std::popcount(m_words.back()));
    const quint64 below = m_words[word] & ((quint64(1) << (index % 64)) - 1);
    return m_before[word] + static_cast<quint64>(std::popcount(below));
}

SharedStrings::SharedStrings(StringIndexSet wanted) : m_wanted(std::move(wanted))
{
    m_wanted->seal();
}

bool SharedStrings::append(QStringView text)
{
    const size_t length = static_cast<size_t>(text.size());
    // Unwanted strings only advance m_count, and the wanted mode has no budget.
    if (m_wanted && !m_wanted->contains(m_count)) {
        ++m_count;
        return true;
    }
    if (!m_wanted) {
        // The capacities after this string, as the vectors grow (doubling).
        const auto grown = [](size_t size, size_t capacity, size_t more) {
            // Example: size 10, capacity 16, 10 more: 20 exceeds 16, so max(32, 20) = 32 elements.
            return size + more <= capacity ? capacity : std::max(2 * capacity, size + more);
        };
        const size_t bytes = grown(m_text.size(), m_text.capacity(), length) * sizeof(char16_t)
            + grown(m_ends.size(), m_ends.capacity(), 1) * sizeof(quint32);
        if (bytes > static_cast<quint64>(m_budget))
            return false;
    }
    // m_ends holds 32-bit offsets.
    if (m_text.size() + length > std::numeric_limits<quint32>::max())
        throw WorkbookError(Failure::TooLarge, QStringLiteral("shared strings"));
    m_text.insert(m_text.end(), text.utf16(), text.utf16() + text.size());
    m_ends.push_back(static_cast<quint32>(m_text.size()));
    ++m_count;
    return true;
}

std::optional<QStringView> SharedStrings::text(quint64 index) const
{
    if (index >= m_count)
        return std::nullopt;
    quint64 kept = index;
    if (m_wanted) {
        if (!m_wanted->contains(index))
            return std::nullopt;
        kept = m_wanted->rank(index);
    }
    // Example: "ab", "", "xyz" give m_text "abxyz" and m_ends [2, 2, 5]; kept 2 spans 2 to 5.
    const quint32 begin = kept == 0 ? 0 : m_ends[static_cast<size_t>(kept - 1)];
    const quint32 end = m_ends[static_cast<size_t>(kept)];
    return QStringView(m_text.data() + begin, static_cast<qsizetype>(end - begin));
}

namespace {

struct OverBudget {};

class SharedStringsHandler {
public:
    SharedStringsHandler(const Limits& limits, SharedStrings& strings) : m_strings(strings), m_text(limits) {}

    void start(const char* name, const char**)
    {
        if (std::strcmp(name, "si") == 0) {
            m_inItem = true;
            m_phonetic = 0;
            m_text.clear();
        } else if (m_inItem && std::strcmp(name, "rPh") == 0) {
            ++m_phonetic;
        } else if (m_inItem && m_phonetic == 0 && std::strcmp(name, "t") == 0) {
            m_capture = m_strings.keepsNext();
        }
    }
    void end(const char* name)
    {
        if (std::strcmp(name, "t") == 0) {
            m_capture = false;
        } else if (std::strcmp(name, "rPh") == 0 && m_phonetic > 0) {
            --m_phonetic;
        } else if (std::strcmp(name, "si") == 0 && m_inItem) {
            QString text;
            // A string that is not kept is appended empty so the indices of later strings stay
            // right.
            if (m_strings.keepsNext()) {
                text = m_text.text();
                unescapeText(text);
            }
            m_inItem = false;
            if (!m_strings.append(text))
                throw OverBudget();
        }
    }
    void text(const char* data, int length)
    {
        if (m_capture)
            m_text.append(data, length, -1);
    }

private:
    SharedStrings& m_strings;
    TextBuffer m_text;
    bool m_inItem = false;
    bool m_capture = false;
    int m_phonetic = 0;
};

} // namespace

bool readSharedStrings(QIODevice& part, const QString& name, const Limits& limits, SharedStrings& strings)
{
    SharedStringsHandler handler(limits, strings);
    try {
        // OverBudget is captured by ExpatParse like any handler exception and rethrown from run();
        // only it is caught here, and a WorkbookError still propagates.
        ExpatParse<SharedStringsHandler>(handler, part, name, limits).run();
    } catch (const OverBudget&) {
        return false;
    }
    return true;
}

} // namespace kelvaro::workbook
