#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace kelvaro {

// What the program asks of the desktop it runs on. One implementation per system;
// every call is silent about failures, as a shortcut or a hot key is a convenience.
class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // Writes the desktop shortcut "Kelvaro" to the program, with the program's folder as
    // working directory, replacing an existing one that says otherwise; makes the desktop
    // folder where the system keeps it when it is not there yet.
    virtual void writeDesktopShortcut(const QString& executablePath) = 0;

    // Registers F1 as a system-wide hot key for the window. False when the system does not
    // allow it or another program holds F1; the program then runs without it.
    virtual bool registerHelpHotKey(QWidget* window, std::function<void()> onPressed) = 0;
    virtual void releaseHelpHotKey() = 0;

    // Opens the help file with the system's handler; where there is none for the file's
    // type, opens htmlFallback in the browser instead.
    virtual void openHelp(const QString& helpFile, const QString& htmlFallback) = 0;
    // Opens a web address in the default browser.
    virtual void openUrl(const QString& url) = 0;
};

std::unique_ptr<PlatformServices> createPlatformServices();

} // namespace kelvaro
