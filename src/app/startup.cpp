/*
 * Creates the program's books and windows and runs the desktop application. Startup owns the books
 * and the main window, and makes the eight print windows either at once or one event-loop turn
 * after the main window's first paint, unless the main window asks for them sooner. startProgram
 * turns start-up and database errors into a message and a null result, and runDesktopProgram wraps
 * it in the Qt application.
 */
#include "startup.h"
#include "firstpaint.h"
#include "appinfo.h"
#include "artwork.h"
#include "dialogmessageservice.h"
#include "mainwindow.h"
#include "platform/platformservices.h"
#include "printwindows/templateprintwindow.h"
#include "printwindows/thermalprintwindow.h"

#include "books/database.h"
#include "books/mainbooks.h"
#include "books/tempfile.h"
#include "books/workbook/xlshelper.h"
#include "printing/fontmap.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

namespace kelvaro {

// The books are made in the initialiser list, so the main window and every print window get them
// already built.
Startup::Startup(MessageService& messages, PlatformServices& platform, const QString& databasePath,
                 PrintWindows printWindows)
    : m_messages(messages), m_books(std::make_unique<MainBooks>(databasePath))
{
    // The copies of a restore that was killed, beside data.mdb; a restore still going in
    // another process keeps its own.
    removeLeftovers(restoreTempPrefix(databasePath));
    m_mainWindow = std::make_unique<MainWindow>(*m_books, messages, platform);
    m_windows << m_mainWindow.get();
    m_mainWindow->completeStartup();
    // With WithMainWindow the print windows exist when the constructor returns, and a
    // DatabaseError they throw leaves the constructor for startProgram to catch.
    if (printWindows == PrintWindows::WithMainWindow) {
        createPrintWindows();
        return;
    }
    // A batch window opens its own connection, which may fail: told like any other database error.
    const auto makePrintWindows = [this] { m_messages.guarded(m_mainWindow.get(), [this] { createPrintWindows(); }); };
    // The same maker goes to the main window, for a menu that needs the windows early, and to a
    // zero-delay timer after the first paint. Whichever runs second finds them made. The timer's
    // context is the main window, so it does not fire once that is gone.
    m_mainWindow->setPrintWindowMaker(makePrintWindows);
    // Once the first paint is flushed to the screen.
    afterFirstPaint(m_mainWindow->startupGrid(),
                    [this, makePrintWindows] { QTimer::singleShot(0, m_mainWindow.get(), makePrintWindows); });
}

void Startup::createPrintWindows()
{
    // The main window is always the first entry, so more than one entry means the print windows
    // exist and a second call does nothing.
    if (m_windows.size() > 1)
        return;
    MessageService& messages = m_messages;
    // The template windows read the main window's books, so they come after it.
    TemplatePrintWindow* templateWindows[4];
    for (TemplateWindow kind : kTemplateWindows) {
        auto* window = new TemplatePrintWindow(kind, *m_books, messages, m_mainWindow.get());
        // Each window is stored at its kind's value, so the setters below get them by kind,
        // whatever order kTemplateWindows lists them in.
        templateWindows[static_cast<int>(kind)] = window;
        m_windows << window;
    }
    m_mainWindow->setTemplateWindows(templateWindows[static_cast<int>(TemplateWindow::RecipientSingle)],
                                     templateWindows[static_cast<int>(TemplateWindow::RecipientBatch)],
                                     templateWindows[static_cast<int>(TemplateWindow::ImportSingle)],
                                     templateWindows[static_cast<int>(TemplateWindow::ImportBatch)]);
    // Then the thermal windows: TRddForm, TPrdForm, TErdForm, TPerdForm.
    ThermalPrintWindow* thermalWindows[4];
    for (TemplateWindow kind : {TemplateWindow::RecipientSingle, TemplateWindow::RecipientBatch, TemplateWindow::ImportSingle,
                                TemplateWindow::ImportBatch}) {
        auto* window = new ThermalPrintWindow(kind, *m_books, messages, m_mainWindow.get());
        thermalWindows[static_cast<int>(kind)] = window;
        m_windows << window;
    }
    m_mainWindow->setThermalWindows(thermalWindows[static_cast<int>(TemplateWindow::RecipientSingle)],
                                    thermalWindows[static_cast<int>(TemplateWindow::RecipientBatch)],
                                    thermalWindows[static_cast<int>(TemplateWindow::ImportSingle)],
                                    thermalWindows[static_cast<int>(TemplateWindow::ImportBatch)]);
}

// Members go in reverse order: the list, which owns nothing, then the main window with the print
// windows parented to it, then the books they read.
Startup::~Startup() = default;

QWidget* Startup::window(const QString& objectName) const
{
    // This is a linear search in creation order. The first window with that object name wins, and
    // the result is null when none has it.
    for (QWidget* w : m_windows)
        if (w->objectName() == objectName)
            return w;
    return nullptr;
}

std::unique_ptr<Startup> startProgram(MessageService& messages, PlatformServices& platform, const QString& databasePath,
                                      Startup::PrintWindows printWindows)
{
    // Both errors are printed to stderr and shown in a box with no parent, since no window may
    // exist yet. A database error is first given start-up wording by startupError. Other
    // exceptions pass through.
    try {
        return std::make_unique<Startup>(messages, platform, databasePath, printWindows);
    } catch (const StartupError& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        messages.error(nullptr, e.message());
    } catch (const DatabaseError& e) {
        // Any other database error while the windows open (a batch window reads its book).
        const QString message = startupError(databasePath, e).message();
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        messages.error(nullptr, message);
    }
    return nullptr;
}

int runDesktopProgram(int argc, char** argv)
{
#ifdef Q_OS_LINUX
    // With no display variable set, the program stops before QApplication is built, since that
    // needs a display platform. Setting QT_QPA_PLATFORM lets it try anyway.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("Kelvaro needs a graphical display and none was found; start it under a virtual display with: "
                   "xvfb-run -a ./kelvaro\n",
                   stderr);
        return 1;
    }
#endif
    QApplication app(argc, argv);
    // The name, icon, font substitutions and xls helper are all set before startProgram creates
    // any window.
    QApplication::setApplicationName(appinfo::title());
    QApplication::setWindowIcon(artwork::icon(artwork::Icon::AppIcon));
    fonts::installSubstitutions();
    workbook::useThisProgramAsXlsHelper();

    DialogMessageService messages;
    std::unique_ptr<PlatformServices> platform = createPlatformServices();
    // The database is looked for in the working directory.
    std::unique_ptr<Startup> startup = startProgram(messages, *platform,
                                                    QDir::current().filePath(QString::fromLatin1(kDatabaseFileName)),
                                                    Startup::PrintWindows::OnceShown);
    if (!startup)
        return 1;
    exitWhenShownIfAsked(startup->mainWindow().startupGrid());
    startup->mainWindow().show();
    // Qt's own texts (the standard dialogs, an edit's context menu) in Chinese: read once the
    // window is up, as nothing on it needs them before the user acts.
    QTranslator qtTranslator;
    // qtTranslator lives on this function's stack and outlives app.exec(), so the installed
    // pointer stays valid for the whole run. A failed load leaves Qt's texts untranslated.
    QTimer::singleShot(0, &app, [&qtTranslator] {
        if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(&qtTranslator);
    });
    return app.exec();
}

} // namespace kelvaro
