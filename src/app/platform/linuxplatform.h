#pragma once

#include "platformservices.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>

namespace kelvaro {

// Linux desktops: an XDG launcher on the desktop, F1 grabbed on the X11 root window,
// files and addresses opened through the desktop's handlers.
class LinuxPlatform : public PlatformServices, private QAbstractNativeEventFilter {
public:
    // desktopFolder overrides the XDG desktop folder (tests write into a temporary one).
    // The launcher goes into the desktop folder the user's XDG user-dirs name (made when it
    // is not there yet), and is written only when it is missing or says something else.
    explicit LinuxPlatform(QString desktopFolder = {});
    ~LinuxPlatform() override;

    void writeDesktopShortcut(const QString& executablePath) override;
    bool registerHelpHotKey(QWidget* window, std::function<void()> onPressed) override;
    void releaseHelpHotKey() override;
    void openHelp(const QString& helpFile, const QString& htmlFallback) override;
    void openUrl(const QString& url) override;

    // The launcher's text for a program at executablePath.
    static QString desktopEntry(const QString& executablePath);
    QString desktopFolder() const;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    QString m_desktopFolder;
    std::function<void()> m_onHelp;
    std::uint8_t m_keycode = 0;
    std::uint32_t m_root = 0;
    bool m_grabbed = false;
};

} // namespace kelvaro
