/*
 * Builds the fixed-position controls of the book pages: fonts, flat edits, labels set against a
 * control, focusless buttons, a vertical title and a heading set into a separator line. Each
 * builder creates its widget as a child of the given page, so the page owns it and deletes it, and
 * returns the pointer for the caller to keep or connect. The builders share fixed pixel sizes:
 * edits are 22 px tall and labelBefore centres its label on that height, so a change to one needs
 * the same change in the other.
 */
#include "pagewidgets.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace kelvaro::pagewidgets {

namespace {
const QColor kBlue(0, 0, 255);
}

QFont songFont(int pixels, bool bold)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLineEdit* edit(QWidget* page, const QString& objectName, int left, int top, int width, int fontPixels)
{
    auto* e = new QLineEdit(page);
    e->setObjectName(objectName);
    e->setFont(songFont(fontPixels));
    e->setFrame(false);
    e->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #7f9db9; background: white; padding: 0 2px; }"));
    // Height 22 is the row height that labelBefore centres its label on.
    e->setGeometry(left, top, width, 22);
    return e;
}

void empty(QLineEdit* edit)
{
    // clear() counts as a user's edit; setText() resets the flag.
    edit->setText(QString());
}

QLabel* label(QWidget* page, const QString& text, int left, int top)
{
    auto* l = new QLabel(text, page);
    l->setFont(songFont(14));
    l->adjustSize();
    l->move(left, top);
    return l;
}

QLabel* labelBefore(QWidget* page, const QString& text, int controlLeft, int top)
{
    QLabel* l = label(page, text, 0, 0);
    // The label is first built at 0,0 so that adjustSize has fixed its size. It then ends 6 px
    // before the control and is centred in the 22 px row. Example: a label 28 px wide and 16 px
    // high, placed before a control at x 88 on row 16, lands at x 54, y 19.
    l->move(controlLeft - 6 - l->width(), top + (22 - l->height()) / 2);
    return l;
}

QToolButton* button(QWidget* page, const QString& objectName, const QString& caption, int left, int top, int width,
                    int height)
{
    auto* b = new QToolButton(page);
    b->setObjectName(objectName);
    b->setText(caption);
    b->setFont(songFont(14));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Buttons are pressed with the mouse; Tab runs through the edits and the grid only.
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(left, top, width, height);
    return b;
}

void verticalTitle(QWidget* page, const QString& fourCharacters)
{
    QFont font(QStringLiteral("黑体"));
    font.setPixelSize(19);
    font.setBold(true);
    // There is one label per character, placed 27 px apart from y 14. The loop covers the whole
    // string, so a longer title simply runs further down the page.
    for (int i = 0; i < fourCharacters.size(); ++i) {
        auto* l = new QLabel(fourCharacters.mid(i, 1), page);
        l->setFont(font);
        l->setStyleSheet(QStringLiteral("color: #0000ff;"));
        l->setGeometry(24, 14 + i * 27, 24, 24);
    }
}

QLabel* sectionHeading(QWidget* page, const QString& text, int left, int top)
{
    auto* heading = new QLabel(text, page);
    heading->setFont(songFont(14, true));
    heading->setStyleSheet(QStringLiteral("color: #0000ff;"));
    heading->adjustSize();
    heading->move(left, top);
    // The line runs across the page and breaks for the heading.
    const int y = top + heading->height() / 2 - 1;
    const auto segment = [page, y](int from, int to) {
        auto* line = new QFrame(page);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setGeometry(from, y, to - from, 2);
    };
    // The left piece runs from 8 px in to 4 px before the heading; the right piece runs from 4 px
    // after it to 8 px before the right edge. page->width() is read here, so the page needs its
    // final size before this call.
    segment(8, left - 4);
    segment(left + heading->width() + 4, page->width() - 8);
    return heading;
}

} // namespace kelvaro::pagewidgets
