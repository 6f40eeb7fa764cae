#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

namespace kelvaro {

class BookQuery;

// A book query as a table for a grid: the chosen columns with their titles, rows in
// listing order, alternate rows shaded, the current row marked. Asks the query for the
// cells it shows (the query reads them in blocks); holds no data itself.
class BookTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString name;  // book column
        QString title; // grid title
        int relativeWidth;
    };

    BookTableModel(BookQuery& query, QList<Column> columns, QObject* parent = nullptr);

    BookQuery& query() const { return m_query; }
    const QList<Column>& bookColumns() const { return m_columns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    static QColor currentRowColor() { return QColor(200, 224, 255); }
    // The grid's font, of which the titles and the current row's number are the bold cut.
    void setFont(const QFont& font) { m_boldFont = font; m_boldFont.setBold(true); }

private:
    void refreshColumnIndexes();

    BookQuery& m_query;
    QList<Column> m_columns;
    QList<int> m_queryIndexes;
    int m_markedRow = -1;
    QFont m_boldFont;
};

} // namespace kelvaro
