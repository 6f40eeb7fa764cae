#include "importrunner.h"

#include "app/workerthread.h"
#include "books/database.h"
#include "books/importtexts.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace kelvaro {

namespace {

// The progress window, made when the import has run for the delay. Until then the user's
// input to any window is dropped: the import page must not start a second import, nor the
// grid change the book, under the running one; afterwards the window holds every other.
class ProgressWindow : public QObject {
public:
    ProgressWindow(QWidget* parent, int delayMs, WorkerReports& reports) : m_parent(parent), m_reports(reports)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { show(); });
        m_timer.start(delayMs);
    }
    ~ProgressWindow() override
    {
        // The dialog's own destruction hides it: that is not a cancel, and by then it is no
        // longer a progress dialog to compare with.
        if (m_dialog)
            m_dialog->removeEventFilter(this);
        delete m_dialog;
    }

    // Shows how far the import is, once the window is up.
    void update(ImportProgress::Stage stage, qint64 done, qint64 total)
    {
        m_stage = stage;
        m_done = done;
        m_total = total;
        if (m_dialog)
            showProgress();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only 取消, Esc or the close box hide it before the import ends.
        if (watched == m_dialog && event->type() == QEvent::Hide)
            m_reports.cancel();
        return false;
    }

private:
    void show()
    {
        m_dialog = new QProgressDialog(m_parent);
        m_dialog->setObjectName(QStringLiteral("ImportProgress"));
        m_dialog->setWindowTitle(importtexts::progressTitle());
        m_dialog->setCancelButtonText(importtexts::cancel());
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(0);
        m_dialog->installEventFilter(this);
        showProgress();
        m_dialog->show();
        m_hold.allow(m_dialog);
    }

    void showProgress()
    {
        m_dialog->setLabelText(m_stage == ImportProgress::Stage::Reading ? importtexts::reading() : importtexts::writing());
        if (m_total <= 0) {
            m_dialog->setRange(0, 0); // still reading, length not known
        } else {
            m_dialog->setRange(0, 1000);
            m_dialog->setValue(static_cast<int>(std::clamp<qint64>(m_done * 1000 / m_total, 0, 1000)));
        }
    }

    QWidget* m_parent;
    WorkerReports& m_reports;
    InputHold m_hold;
    QTimer m_timer;
    QPointer<QProgressDialog> m_dialog;
    ImportProgress::Stage m_stage = ImportProgress::Stage::Reading;
    qint64 m_done = 0;
    qint64 m_total = 0;
};

// The import's reports, passed to the window's thread; 取消 passed back.
class WorkerProgress : public ImportProgress {
public:
    WorkerProgress(ProgressWindow& window, WorkerReports& reports) : m_window(window), m_reports(reports) {}
    bool report(Stage stage, qint64 done, qint64 total) override
    {
        m_reports.post([this, stage, done, total] { m_window.update(stage, done, total); });
        return !m_reports.cancelled();
    }

private:
    ProgressWindow& m_window;
    WorkerReports& m_reports;
};

} // namespace

ImportRunner::ImportRunner(QWidget* parent, DatabaseConnection& connection, int progressDelayMs)
    : m_parent(parent), m_connection(connection), m_delay(progressDelayMs)
{
}

ImportOutcome ImportRunner::run(const QString& path)
{
    WorkerReports reports;
    ProgressWindow window(m_parent, m_delay, reports);
    WorkerProgress progress(window, reports);
    ImportOutcome outcome;
    runOffWindowThread([&] {
        // A connection belongs to the thread that opened it.
        try {
            const std::unique_ptr<DatabaseConnection> own = m_connection.openAnother(QStringLiteral("import"));
            outcome = importWorkbook(*own, path, &progress);
        } catch (const DatabaseError& error) {
            outcome = {false, importFailureMessage(importtexts::databaseFailed(error.message()))};
        }
    });
    return outcome;
}

} // namespace kelvaro
