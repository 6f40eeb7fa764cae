#pragma once

#include <QObject>

class QWidget;

namespace kelvaro {

class BookQuery;
class MessageService;

// 数据导出 (SpeedButton6), 数据备份 (N1) and 数据恢复 (N2) of the main window: the dialogs and
// messages around the core's export, backup and restore of data.mdb.
class DataMaintenance : public QObject {
    Q_OBJECT
public:
    // recipients: the recipient page's book query, on the main connection to data.mdb.
    DataMaintenance(BookQuery& recipients, MessageService& messages, QWidget* window);

    // Writes the rows the recipient page lists to an .xls workbook; the page's current row
    // is the last row afterwards.
    void exportRecipients();
    void backup();
    // Checks the chosen file; only a good one replaces data.mdb, after which the program
    // ends (restored()).
    void restore();

signals:
    // data.mdb was replaced and every connection to it is closed: the program ends.
    void restored();

private:
    QString databasePath() const;

    BookQuery& m_recipients;
    MessageService& m_messages;
    QWidget* m_window;
};

} // namespace kelvaro
