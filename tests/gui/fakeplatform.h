/*
 * Stands in for the platform services. It records requested desktop shortcuts, help files and URLs
 * in public lists. Taking the help hot key succeeds only while hotKeyAvailable is set, and pressF1
 * runs the stored callback until the key is released.
 */
#pragma once

#include "app/platform/platformservices.h"

#include <QStringList>

namespace kelvaro::test {

// Records what the program asks of the desktop; F1 can be "pressed" through pressF1().
class FakePlatform : public PlatformServices {
public:
    QStringList shortcuts;
    QStringList helpOpened;
    QStringList urlsOpened;
    bool hotKeyAvailable = true;
    bool hotKeyHeld = false;
    std::function<void()> onF1;
    std::function<void()> whileRegistering; // runs as the program takes F1


    void writeDesktopShortcut(const QString& executablePath) override { shortcuts << executablePath; }
    // When unavailable, it returns false and leaves every field untouched. whileRegistering runs
    // after the callback is stored, so it can call pressF1 during registration.
    bool registerHelpHotKey(QWidget*, std::function<void()> onPressed) override
    {
        if (!hotKeyAvailable)
            return false;
        hotKeyHeld = true;
        onF1 = std::move(onPressed);
        if (whileRegistering)
            whileRegistering();
        return true;
    }
    void releaseHelpHotKey() override
    {
        hotKeyHeld = false;
        onF1 = nullptr;
    }
    // The second argument is ignored; only the help file is recorded.
    void openHelp(const QString& helpFile, const QString&) override { helpOpened << helpFile; }
    void openUrl(const QString& url) override { urlsOpened << url; }
    void pressF1()
    {
        if (onF1)
            onF1();
    }
};

} // namespace kelvaro::test
