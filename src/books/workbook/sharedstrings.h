#pragma once

#include "sheetsink.h"

#include <QStringView>

#include <limits>
#include <optional>
#include <vector>

class QIODevice;

// The shared strings of an .xlsx, held in one block of text. A shared strings part may list
// millions of strings that no cell refers to (a few hundred kilobytes of zip can hold tens of
// millions of empty ones): when keeping them all would take more than a budget, only the
// strings that the sheet refers to are kept, so that memory follows what the sheet holds, not
// what the part expands to.
namespace kelvaro::workbook {

// Which shared strings a sheet refers to: their indices as bits, and the count of bits set
// before each word, so that a string's place among the referenced ones is found at once.
class StringIndexSet {
public:
    void insert(quint64 index);
    bool contains(quint64 index) const;
    // How many indices below index the set holds; after seal().
    quint64 rank(quint64 index) const;
    void seal();

private:
    std::vector<quint64> m_words;
    std::vector<quint64> m_before; // per word, after seal()
};

class SharedStrings {
public:
    // Keeps every string, as long as they take at most budget bytes.
    explicit SharedStrings(qint64 budget = std::numeric_limits<qint64>::max()) : m_budget(budget) {}
    // Keeps only the strings whose index is in wanted, whatever they take.
    explicit SharedStrings(StringIndexSet wanted);

    // Whether the next string is kept (else append() may be given an empty text).
    bool keepsNext() const { return !m_wanted || m_wanted->contains(m_count); }
    // The next string of the part; false (and nothing kept) when keeping it would take the
    // strings past their budget.
    bool append(QStringView text);
    // The text of string index; nullopt when the part has no such string (or the sheet was
    // found not to refer to it).
    std::optional<QStringView> text(quint64 index) const;
    quint64 count() const { return m_count; }

private:
    qint64 m_budget = std::numeric_limits<qint64>::max();
    std::optional<StringIndexSet> m_wanted;
    quint64 m_count = 0;
    std::vector<char16_t> m_text;
    std::vector<quint32> m_ends; // end of each kept string in m_text
};

// Every <si> of a shared strings part into strings: its text, or the text of its rich runs,
// without the phonetic runs. False when strings went over its budget (the reading stops there).
bool readSharedStrings(QIODevice& part, const QString& name, const Limits& limits, SharedStrings& strings);

} // namespace kelvaro::workbook
