#include "datamaintenance.h"
#include "apptexts.h"
#include "messageservice.h"

#include "books/bookexport.h"
#include "books/bookquery.h"
#include "books/closedconnections.h"
#include "books/database.h"
#include "books/databasebackup.h"
#include "books/databaserestore.h"
#include "books/exporttexts.h"
#include "books/fileerror.h"

#include <QApplication>
#include <QWidget>

namespace kelvaro {

namespace {

// A wait cursor while a large book is written or checked.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

DataMaintenance::DataMaintenance(BookQuery& recipients, MessageService& messages, QWidget* window)
    : QObject(window), m_recipients(recipients), m_messages(messages), m_window(window)
{
}

QString DataMaintenance::databasePath() const
{
    return m_recipients.connection().filePath();
}

void DataMaintenance::exportRecipients()
{
    const QString chosen = m_messages.saveFileName(m_window, apptexts::dataExport(), exporttexts::exportFilter());
    if (chosen.isEmpty())
        return;
    QString message;
    {
        BusyCursor busy;
        try {
            const ExportResult result = exportBook(m_recipients, chosen, databasePath());
            message = result.sheets > 1 ? exporttexts::exportDoneSheets(result.sheets) : exporttexts::exportDone();
        } catch (const FileError& e) {
            message = exporttexts::exportFailed(e.message());
        }
        // Every listed row was walked: the cursor stands on the last one.
        m_recipients.setCurrentRow(m_recipients.rowCount() - 1);
    }
    m_messages.prompt(m_window, message);
}

void DataMaintenance::backup()
{
    const QString chosen = m_messages.saveFileName(m_window, apptexts::backup(), exporttexts::backupFilter());
    if (chosen.isEmpty())
        return;
    QString message;
    try {
        BusyCursor busy;
        backupDatabase(databasePath(), chosen);
        message = exporttexts::backupDone();
    } catch (const FileError& e) {
        message = exporttexts::backupFailed(e.message());
    }
    m_messages.prompt(m_window, message);
}

void DataMaintenance::restore()
{
    const QString chosen = m_messages.openFileName(m_window, apptexts::restore(), exporttexts::restoreFilter());
    if (chosen.isEmpty())
        return;
    QString kept;
    try {
        BusyCursor busy;
        RestoreCandidate candidate(chosen, databasePath());
        // The main connection and the batch windows' own let go of the file; should the
        // replacement fail, they open it again and the program goes on as before.
        ClosedConnections closed;
        kept = candidate.install();
        closed.keepClosed();
    } catch (const FileError& e) {
        m_messages.prompt(m_window, exporttexts::restoreFailed(e.message()));
        return;
    }
    m_messages.prompt(m_window, (kept.isEmpty() ? exporttexts::restoreDoneNothingKept() : exporttexts::restoreDone(kept)) +
                                    QLatin1Char('\n') + exporttexts::restartToUseRestored());
    emit restored();
}

} // namespace kelvaro
