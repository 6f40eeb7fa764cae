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
#include "books/statements.h"
#include "workerthread.h"

#include <QWidget>

#include <memory>

namespace kelvaro {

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
        // Written on a thread of its own from a connection of its own, the book's search
        // listed again there; the window paints meanwhile but takes no input.
        InputHold hold;
        const DatabaseConnection& connection = m_recipients.connection();
        const Statement statement = m_recipients.statement();
        runOffWindowThread([&] {
            try {
                const std::unique_ptr<DatabaseConnection> own = connection.openAnother(QStringLiteral("export"));
                const ExportResult result = exportStatement(*own, statement, chosen);
                message = result.sheets > 1 ? exporttexts::exportDoneSheets(result.sheets) : exporttexts::exportDone();
            } catch (const FileError& e) {
                message = exporttexts::exportFailed(e.message());
            } catch (const DatabaseError& e) {
                message = exporttexts::exportFailed(e.message());
            }
        });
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
    {
        // Copying a large book, or waiting for another program's write, takes a while.
        InputHold hold;
        const QString database = databasePath();
        runOffWindowThread([&] {
            try {
                backupDatabase(database, chosen);
                message = exporttexts::backupDone();
            } catch (const FileError& e) {
                message = exporttexts::backupFailed(e.message());
            }
        });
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
        // The copy and its check, and the replacement, on a thread of their own; the window's
        // connections are closed and opened again on the window's.
        InputHold hold;
        const QString database = databasePath();
        std::unique_ptr<RestoreCandidate> candidate;
        runOffWindowThread([&] { candidate = std::make_unique<RestoreCandidate>(chosen, database); });
        // The main connection and the batch windows' own let go of the file; should the
        // replacement fail, they open it again and the program goes on as before.
        ClosedConnections closed;
        runOffWindowThread([&] { kept = candidate->install(); });
        closed.keepClosed();
        runOffWindowThread([&] { candidate.reset(); });
    } catch (const FileError& e) {
        m_messages.prompt(m_window, exporttexts::restoreFailed(e.message()));
        return;
    }
    m_messages.prompt(m_window, (kept.isEmpty() ? exporttexts::restoreDoneNothingKept() : exporttexts::restoreDone(kept)) +
                                    QLatin1Char('\n') + exporttexts::restartToUseRestored());
    emit restored();
}

} // namespace kelvaro
