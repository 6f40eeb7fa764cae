/*
 * Delivers text to a widget as one committed input-method event, after focusing it and, for a line
 * edit, moving its cursor to the end so the text is appended.
 */
#include "guihelpers.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>

namespace kelvaro::test {

void typeText(QWidget* widget, const QString& text)
{
    widget->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->end(false);
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace kelvaro::test
