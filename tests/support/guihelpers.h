#pragma once

#include <QString>
#include <QWidget>

namespace kelvaro::test {

// Types text as an input method commits it, so Chinese text arrives as a user's would
// (and the edit counts as changed by the user).
void typeText(QWidget* widget, const QString& text);

// Child by objectName; fails the test (QVERIFY-style, returns nullptr) if missing.
template <typename T>
T* child(QObject* parent, const QString& name)
{
    return parent->findChild<T*>(name);
}

} // namespace kelvaro::test
