/*
 * Adapts the Win32 shell helpers to PlatformServices and Qt. registerHelpHotKey ties F1 to the
 * window's native handle and installs this object as an application-wide native event filter;
 * nativeEventFilter passes the F1 WM_HOTKEY message to the stored callback. m_window also serves
 * as the registered flag, so releaseHelpHotKey and the destructor act only while a key is held.
 */
#include "windowsplatform.h"
#include "win32shell.h"

#include <QCoreApplication>
#include <QWidget>

namespace kelvaro {

WindowsPlatform::~WindowsPlatform()
{
    releaseHelpHotKey();
}

void WindowsPlatform::writeDesktopShortcut(const QString&)
{
    win32::writeDesktopShortcut();
}

bool WindowsPlatform::registerHelpHotKey(QWidget* window, std::function<void()> onPressed)
{
    // A second registration first drops the previous one, so only one window and callback are held
    // at a time.
    releaseHelpHotKey();
    // winId() creates the native window if it does not exist yet, so the handle is valid for
    // RegisterHotKey.
    void* handle = reinterpret_cast<void*>(window->winId());
    if (!win32::registerHelpHotKey(handle))
        return false;
    m_window = handle;
    m_onHelp = std::move(onPressed);
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

void WindowsPlatform::releaseHelpHotKey()
{
    if (!m_window)
        return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    win32::releaseHelpHotKey(m_window);
    m_window = nullptr;
    m_onHelp = nullptr;
}

bool WindowsPlatform::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "windows_generic_MSG" || !win32::isHelpHotKey(message))
        return false;
    if (m_onHelp)
        m_onHelp();
    // Returning true consumes the hot key message, so Qt does not handle it further.
    return true;
}

void WindowsPlatform::openHelp(const QString& helpFile, const QString&)
{
    win32::openFile(helpFile.toStdWString());
}

void WindowsPlatform::openUrl(const QString& url)
{
    win32::openUrl(url.toStdWString());
}

} // namespace kelvaro
