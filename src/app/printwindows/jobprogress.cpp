#include "jobprogress.h"

#include "printtexts.h"

#include <QEvent>

namespace kelvaro {

namespace {

bool g_printing = false;

} // namespace

bool printJobRunning()
{
    return g_printing;
}

PrintJobMark::PrintJobMark()
{
    g_printing = true;
}

PrintJobMark::~PrintJobMark()
{
    g_printing = false;
}

JobProgress::JobProgress(QWidget* parent, int pageCount)
    : m_pageCount(pageCount), m_dialog(printtexts::printing(1, pageCount), printtexts::cancel(), 0, pageCount, parent)
{
    m_dialog.setObjectName(QStringLiteral("PrintProgress"));
    m_dialog.setWindowTitle(printtexts::printTitle());
    // Every window waits: nothing may change the rows or the printer under the job.
    m_dialog.setWindowModality(Qt::ApplicationModal);
    // Shown at once, even for one page, and kept up until the job has gone to the
    // printer: the last page is spooled after it is drawn.
    m_dialog.setMinimumDuration(0);
    m_dialog.setAutoReset(false);
    m_dialog.setAutoClose(false);
    m_dialog.setValue(0);
    m_dialog.show();
    // 取消, Esc, the close box and cancel() all hide the dialog, which nothing else does
    // before the job has ended (it neither resets nor closes by itself).
    m_dialog.installEventFilter(&m_cancelWatch);
}

JobProgress::~JobProgress()
{
    m_dialog.removeEventFilter(&m_cancelWatch);
}

PrintHooks JobProgress::hooks()
{
    PrintHooks hooks;
    hooks.pageDone = [this](int done) {
        m_reports.post([this, done] {
            m_dialog.setValue(done);
            m_dialog.setLabelText(printtexts::printing(std::min(done + 1, m_pageCount), m_pageCount));
        });
        return !m_reports.cancelled();
    };
    return hooks;
}

void JobProgress::setCancelAction(std::function<void()> action)
{
    std::lock_guard lock(m_actionMutex);
    m_cancelAction = std::move(action);
}

bool JobProgress::CancelWatch::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Hide) {
        m_progress.m_reports.cancel();
        std::lock_guard lock(m_progress.m_actionMutex);
        if (m_progress.m_cancelAction)
            m_progress.m_cancelAction();
    }
    return false;
}

} // namespace kelvaro
