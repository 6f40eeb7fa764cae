#include "commandline.h"
#include "clioutput.h"
#include "clitexts.h"

#include "books/workbook/xlshelper.h"
#include "printing/fontmap.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstring>
#include <memory>

namespace kelvaro::cli {

QString usage()
{
    return clitexts::usage();
}

namespace {

int runCommand(const QStringList& commandLine)
{
    QStringList arguments = commandLine;
    const QString command = arguments.takeFirst();
    // The .xls reader's own process (see xlshelper.h): not for users, so not in the usage.
    if (command == QLatin1String(workbook::kXlsHelperCommand) && arguments.size() == 2)
        return workbook::runXlsHelper(arguments[0], arguments[1]);
    workbook::useThisProgramAsXlsHelper();
    if (command == QLatin1String("list"))
        return list(arguments);
    if (command == QLatin1String("render"))
        return render(arguments);
    if (command == QLatin1String("import"))
        return import(arguments);
    if (command == QLatin1String("export"))
        return exportRecipients(arguments);
    if (command == QLatin1String("backup"))
        return backup(arguments);
    if (command == QLatin1String("restore"))
        return restore(arguments);
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        writeOut(usage());
        return 0;
    }
    writeErr(clitexts::unknownCommand(command) + usage());
    return 2;
}

} // namespace

int run(int argc, char** argv)
{
    guardStandardStreams();
    // Rendering measures and paints text, which needs a GUI application; without a display
    // it runs on the offscreen platform.
    const bool painting = std::strcmp(argv[1], "render") == 0;
    if (painting && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app =
        painting ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    if (painting)
        fonts::installSubstitutions();
    const int code = runCommand(QCoreApplication::arguments().mid(1));
    // Output that never arrived is a failure, whatever the command thought of its work.
    if (!finishOutput())
        return code == 0 ? 1 : code;
    return code;
}

} // namespace kelvaro::cli
