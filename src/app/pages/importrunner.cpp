#include "importrunner.h"

#include "books/importtexts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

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

// Reports from the worker thread, kept for the user-interface thread to show.
class ReadingProgress : public ImportProgress {
public:
    bool report(Stage, qint64 done, qint64 total) override
    {
        m_done = done;
        m_total = total;
        return !cancelled;
    }
    qint64 done() const { return m_done; }
    qint64 total() const { return m_total; }
    std::atomic<bool> cancelled = false;

private:
    std::atomic<qint64> m_done = 0;
    std::atomic<qint64> m_total = 0;
};

// Reports while the book is written, on this thread: the window is kept alive by hand.
class WritingProgress : public ImportProgress {
public:
    explicit WritingProgress(ProgressWindow& window) : m_window(window) {}
    bool report(Stage stage, qint64 done, qint64 total) override
    {
        m_window.update(stage, done, total);
        if (m_window.shown())
            QCoreApplication::processEvents();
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
    ReadingProgress reading;
    RowTexts rows;
    QString failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            rows = readImportRows(path, &reading);
        } catch (const ImportError& e) {
            failure = e.reason();
        } catch (const std::exception&) {
            // Nothing may leave the worker thread: that would end the program.
            failure = importtexts::damaged();
        }
    }));

    QEventLoop loop;
    bool finished = false;
    QObject::connect(worker.get(), &QThread::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer tick;
    tick.setInterval(40);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const bool wasShown = window.shown();
        window.update(ImportProgress::Stage::Reading, reading.done(), reading.total());
        if (window.cancelled())
            reading.cancelled = true;
        if (!wasShown && window.shown())
            loop.exit(1); // from now on the progress window takes the user's input
    });
    worker->start();
    tick.start();
    if (loop.exec(QEventLoop::ExcludeUserInputEvents) == 1 && !finished)
        loop.exec();
    tick.stop();
    worker->wait();

    if (!failure.isEmpty())
        return {false, importFailureMessage(failure)};
    if (window.cancelled())
        return {false, importFailureMessage(importtexts::cancelled())};
    WritingProgress writing(window);
    try {
        replaceImportBook(m_connection, rows, &writing);
    } catch (const ImportError& e) {
        return {false, importFailureMessage(e.reason())};
    }
    return {true, importtexts::succeeded()};
}

} // namespace kelvaro
