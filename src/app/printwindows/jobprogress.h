#pragma once

#include "app/workerthread.h"
#include "printing/pageoutput.h"

#include <QProgressDialog>

#include <functional>

class QWidget;

namespace kelvaro {

// The window's thread serves events while a job runs: a second press, of a shortcut or from a
// window the progress window does not hold, must not start a job beside the running one. True
// while a print job of the program runs.
bool printJobRunning();

// Marks a print job as running for its life.
class PrintJobMark {
public:
    PrintJobMark();
    ~PrintJobMark();
    PrintJobMark(const PrintJobMark&) = delete;
    PrintJobMark& operator=(const PrintJobMark&) = delete;
};

// The progress window of a job, and the hook through which the job's thread moves it on and
// hears a cancel.
class JobProgress {
public:
    JobProgress(QWidget* parent, int pageCount);
    ~JobProgress();

    // Called on the job's thread.
    PrintHooks hooks();
    // Run on the window's thread when the user cancels, besides the job hearing it at its next
    // page: a job that waits on a printer is woken at once.
    void setCancelAction(std::function<void()> action);

private:
    class CancelWatch : public QObject {
    public:
        explicit CancelWatch(JobProgress& progress) : m_progress(progress) {}
        bool eventFilter(QObject*, QEvent* event) override;

    private:
        JobProgress& m_progress;
    };

    int m_pageCount;
    WorkerReports m_reports;
    QProgressDialog m_dialog;
    std::mutex m_actionMutex;
    std::function<void()> m_cancelAction;
    CancelWatch m_cancelWatch{*this};
};

} // namespace kelvaro
