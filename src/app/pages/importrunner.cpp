#include "importrunner.h"

#include "books/importtexts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>

namespace kelvaro {

namespace {

// The progress window, made when the import has run for the delay.
class ProgressWindow {
public:
    ProgressWindow(QWidget* parent, int delayMs) : m_parent(parent), m_delay(delayMs) { m_clock.start(); }
    ~ProgressWindow() { delete m_dialog; }

    bool shown() const { return m_dialog != nullptr; }
    bool cancelled() const { return m_dialog && m_dialog->wasCanceled(); }

    // Shows how far the import is; makes the window once the delay has passed.
    void update(ImportProgress::Stage stage, qint64 done, qint64 total)
    {
        if (!m_dialog) {
            if (m_clock.elapsed() < m_delay)
                return;
            m_dialog = new QProgressDialog(m_parent);
            m_dialog->setObjectName(QStringLiteral("ImportProgress"));
            m_dialog->setWindowTitle(importtexts::progressTitle());
            m_dialog->setCancelButtonText(importtexts::cancel());
            m_dialog->setWindowModality(Qt::WindowModal);
            m_dialog->setAutoClose(false);
            m_dialog->setAutoReset(false);
            m_dialog->setMinimumDuration(0);
            m_dialog->show();
        }
        m_dialog->setLabelText(stage == ImportProgress::Stage::Reading ? importtexts::reading() : importtexts::writing());
        if (total <= 0) {
            m_dialog->setRange(0, 0); // still reading, length not known
        } else {
            m_dialog->setRange(0, 1000);
            m_dialog->setValue(static_cast<int>(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
        }
    }

private:
    QWidget* m_parent;
    int m_delay;
    QElapsedTimer m_clock;
    QPointer<QProgressDialog> m_dialog;
};

// Shows each report. Until the progress window is up the window keeps painting but the
// user's input waits; from then on the progress window takes it, and its 取消 cancels.
class WindowProgress : public ImportProgress {
public:
    explicit WindowProgress(ProgressWindow& window) : m_window(window) {}
    bool report(Stage stage, qint64 done, qint64 total) override
    {
        m_window.update(stage, done, total);
        QCoreApplication::processEvents(m_window.shown() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        return !m_window.cancelled();
    }

private:
    ProgressWindow& m_window;
};

} // namespace

ImportRunner::ImportRunner(QWidget* parent, DatabaseConnection& connection, int progressDelayMs)
    : m_parent(parent), m_connection(connection), m_delay(progressDelayMs)
{
}

ImportOutcome ImportRunner::run(const QString& path)
{
    ProgressWindow window(m_parent, m_delay);
    WindowProgress progress(window);
    return importWorkbook(m_connection, path, &progress);
}

} // namespace kelvaro
