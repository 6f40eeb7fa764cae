#pragma once

#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>

#include <type_traits>

namespace kelvaro::test {

// Types text as an input method commits it, so Chinese text arrives as a user's would
// (and the edit counts as changed by the user).
void typeText(QWidget* widget, const QString& text);

// What a test works on when the object it looked for is missing: one object of the type,
// never shown, so that the test goes on to its end instead of crashing the whole binary.
// Types that need more than a default constructor provide their own.
template <typename T>
T* standIn()
{
    static_assert(std::is_default_constructible_v<T>, "give this type a standIn<T>() of its own");
    static T* object = new T();
    return object;
}

// A child by objectName. A missing one fails the running test, naming it, and the test
// carries on with a stand-in.
template <typename T = QWidget>
T* child(QObject* parent, const QString& name)
{
    if (parent) {
        if (T* found = parent->findChild<T*>(name))
            return found;
    }
    const QString where = parent ? parent->objectName() : QStringLiteral("(no window)");
    QTest::qFail(qPrintable(QStringLiteral("no %1 in %2").arg(name, where)), __FILE__, __LINE__);
    return standIn<T>();
}

} // namespace kelvaro::test
