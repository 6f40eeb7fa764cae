#pragma once

#include "platformservices.h"

#include <QAbstractNativeEventFilter>

namespace kelvaro {

// Windows: the shell link, the global F1 hot key and ShellExecute, all through win32shell.
class WindowsPlatform : public PlatformServices, private QAbstractNativeEventFilter {
public:
    ~WindowsPlatform() override;

    void writeDesktopShortcut(const QString& executablePath) override;
    bool registerHelpHotKey(QWidget* window, std::function<void()> onPressed) override;
    void releaseHelpHotKey() override;
    void openHelp(const QString& helpFile, const QString& htmlFallback) override;
    void openUrl(const QString& url) override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    void* m_window = nullptr;
    std::function<void()> m_onHelp;
};

} // namespace kelvaro
