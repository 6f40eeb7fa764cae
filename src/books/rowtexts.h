#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace kelvaro {

// The texts of a run of rows, held compactly: each row's cells in one string with their end
// offsets, so a row costs one allocation however many columns it has. Rows are added one by
// one (beginRow, then addCell for each column), or a run of blank rows is made at once and
// filled by setRow.
class RowTexts {
public:
    explicit RowTexts(int width = 0) : m_width(width) {}
    static RowTexts blank(int rows, int width);

    int count() const { return static_cast<int>(m_texts.size()); }
    int width() const { return m_width; }
    // The cell without a copy; valid while the rows are unchanged.
    QStringView cellView(int row, int column) const;
    QString cell(int row, int column) const { return cellView(row, column).toString(); }

    void beginRow(qsizetype expectedLength = 0);
    void addCell(const QChar* text, qsizetype length);
    // Replaces a row's cells (width of them).
    void setRow(int row, const QStringView* cells);
    void setCell(int row, int column, const QString& text);
    // Memory the texts take, roughly.
    size_t bytes() const;

private:
    int m_width;
    std::vector<QString> m_texts;
    std::vector<quint32> m_ends; // width end offsets per row
};

} // namespace kelvaro
