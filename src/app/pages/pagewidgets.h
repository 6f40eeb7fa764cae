#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

// Small builders for the book pages, whose controls sit at fixed pixel positions.
namespace kelvaro::pagewidgets {

// 宋体 at the given pixel height.
QFont songFont(int pixels, bool bold = false);

// A flat edit at left, top with the given width; height 22 as a flat edit in 宋体 14 px.
QLineEdit* edit(QWidget* page, const QString& objectName, int left, int top, int width, int fontPixels = 14);
// Empties an edit as the program does (not the user): its changed-by-user flag is cleared
// too, so a later 修改 does not take the emptiness for the user's change.
void empty(QLineEdit* edit);
// A label whose text ends 6 px left of the control at controlLeft, vertically centred on its row.
QLabel* labelBefore(QWidget* page, const QString& text, int controlLeft, int top);
QLabel* label(QWidget* page, const QString& text, int left, int top);
// A page button: 宋体 14 px caption, given size.
QToolButton* button(QWidget* page, const QString& objectName, const QString& caption, int left, int top, int width,
                    int height = 21);
// The four characters down the page's left edge (黑体 19 px bold blue).
void verticalTitle(QWidget* page, const QString& fourCharacters);
// A bold blue heading drawn into a thin separator line across the page.
QLabel* sectionHeading(QWidget* page, const QString& text, int left, int top);

} // namespace kelvaro::pagewidgets
