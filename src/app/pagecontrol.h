#pragma once

#include <QTabWidget>

namespace kelvaro {

// A page control whose pages the program alone changes: its tabs lie under a toolbar, and
// the keyboard's page switching (Ctrl+Tab, Ctrl+PgUp / PgDn) is passed on, not acted on.
// A page that came to the front by a key would skip what the program does when it shows a
// page (re-reading a book, emptying edits), and a template window would change template.
class PageControl : public QTabWidget {
public:
    using QTabWidget::QTabWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace kelvaro
