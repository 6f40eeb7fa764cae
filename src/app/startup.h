#pragma once

#include <QList>
#include <QString>

#include <memory>

class QWidget;

namespace kelvaro {

class MainBooks;
class MainWindow;
class MessageService;
class PlatformServices;

// The program's windows, created once at start in a fixed order: the main window first,
// whose books the print windows read, then the four template windows and the four thermal
// windows, all hidden. They live until the program ends.
class Startup {
public:
    // When the eight print windows are made: with the main window, or once the main window
    // has painted (the desktop program: the main window is up sooner, and a menu that needs
    // them earlier makes them at once).
    enum class PrintWindows { WithMainWindow, OnceShown };

    // Opens data.mdb in the working directory; throws StartupError when it cannot be used.
    Startup(MessageService& messages, PlatformServices& platform, const QString& databasePath,
            PrintWindows printWindows = PrintWindows::WithMainWindow);
    ~Startup();

    // Makes the print windows unless they are made already.
    void createPrintWindows();

    MainWindow& mainWindow() { return *m_mainWindow; }
    // Every window in creation order.
    const QList<QWidget*>& windows() const { return m_windows; }
    QWidget* window(const QString& objectName) const;

private:
    MessageService& m_messages;
    std::unique_ptr<MainBooks> m_books;
    std::unique_ptr<MainWindow> m_mainWindow;
    QList<QWidget*> m_windows;
};

// Opens data.mdb and creates the windows; a start-up error is shown in the standard error
// box and gives null.
std::unique_ptr<Startup> startProgram(MessageService& messages, PlatformServices& platform, const QString& databasePath,
                                      Startup::PrintWindows printWindows = Startup::PrintWindows::WithMainWindow);

// The desktop program: creates the application and its windows and runs until the main
// window closes; returns the exit code (1 when data.mdb cannot be used).
int runDesktopProgram(int argc, char** argv);

} // namespace kelvaro
