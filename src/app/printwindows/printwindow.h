#pragma once

#include "printjob.h"
#include "printwindowparts.h"

#include "printing/pageoutput.h"
#include "templates/waybilltemplate.h"

#include <QDialog>
#include <QFont>
#include <QPoint>
#include <QSize>
#include <QSizeF>

class QFrame;
class QLineEdit;
class QToolButton;

namespace kelvaro {

class BookQuery;
class MainBooks;
class MessageService;

// What the template windows and the thermal windows have in common as windows: a dialog
// with a close box only, whose whole size (its frame included) is given by what it shows,
// centred on the screen and left through 关闭窗口 or the close box; the toolbar with 直接打印,
// the preview, 关闭窗口 and the group 调整打印位置; the recipients of its book; the print and
// the preview of its pages.
class PrintWindow : public QDialog {
    Q_OBJECT
public:
    // The toolbar's height: the window's page or label lies under it.
    static constexpr int kToolbarHeight = 79;

    ~PrintWindow() override;

    TemplateWindow kind() const { return m_kind; }
    bool isBatch() const { return isBatchWindow(m_kind); }

    // Toolbar operations.
    void printDirect();     // 直接打印
    void preview();         // 单张预览 / 批量预览
    void shiftVertical();   // 确定 beside 上下移动
    void shiftHorizontal(); // 确定 beside 左右移动
    void printerSetup();    // 打印机: how 直接打印 prints labels on this computer

    // A batch window re-reads its book whenever it becomes active: each time it is shown
    // and when the preview, the only window of its own it hands over to, closes.
    void reloadBatch();
    BookQuery* batchQuery() const { return m_recipients.batchQuery(); }

protected:
    // `name` is the window's object name, and its batch connection's.
    PrintWindow(TemplateWindow kind, const QString& name, MainBooks& books, MessageService& messages, QWidget* parent);

    // The font of the window and its controls.
    static QFont windowFont();

    // The object names of the toolbar's buttons, which differ from window to window. The
    // buttons stand side by side from the left in this order; 设置字体 and 打印机 only where named.
    struct ToolbarNames {
        const char* fontButton;
        const char* directPrintButton;
        const char* previewButton;
        const char* closeButton;
        const char* printerSetupButton = nullptr; // 打印机, the label printer's settings
        int positionGroupLeft; // the group 调整打印位置
        const char* verticalShiftButton;
        const char* horizontalShiftButton;
    };
    struct Toolbar {
        QFrame* panel = nullptr;          // Panel1, kToolbarHeight high
        QToolButton* fontButton = nullptr; // when named
    };
    Toolbar buildToolbar(QWidget* parent, const ToolbarNames& names);

    // Opening from a menu: the caption, the window's size, centred on the screen, the view
    // up to date.
    void prepareWindow(const QString& caption);

    // What a job of the window prints: waybills go to the printer through QPrinter, labels as
    // a PDF of our own (see printLabelsToDefaultPrinter).
    enum class Output { Waybills, Labels };
    struct Job {
        QSizeF paperMm;
        JobPages pages;
        Output output = Output::Waybills;
    };

    // The whole window's size, its frame included, around a system frame of `frame`;
    // empty while the window has nothing to show yet.
    virtual QSize outerSize(const QSize& frame) const = 0;
    // The pages a print or preview produces right now.
    virtual Job job() const = 0;
    // Before a print or a preview lays out its pages.
    virtual void startJob() {}
    virtual void setShift(QPoint shift) = 0;
    // Shows the page (or label) as the window's state and rows give it now.
    virtual void refreshView() = 0;

    MainBooks& books() const { return m_books; }
    MessageService& messages() const { return m_messages; }
    const printwindow::WindowRecipients& recipients() const { return m_recipients; }

    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitOuterSize();
    void centreOnScreen();
    void shift(const QLineEdit* edit, bool vertical);

    TemplateWindow m_kind;
    MainBooks& m_books;
    MessageService& m_messages;
    printwindow::WindowRecipients m_recipients;
    printwindow::PositionShift m_shift;
    QSize m_fittedFrame{0, 0}; // the system frame the size was last fitted to
    QLineEdit* m_verticalEdit = nullptr;
    QLineEdit* m_horizontalEdit = nullptr;
};

} // namespace kelvaro
