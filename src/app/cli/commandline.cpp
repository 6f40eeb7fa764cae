#include "commandline.h"
#include "clioutput.h"
#include "clitexts.h"

#include "books/database.h"
#include "books/workbook/xlshelper.h"
#include "printing/fontmap.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include <memory>

namespace kelvaro::cli {

QString usage()
{
    return clitexts::usage();
}

QString databasePath()
{
    return QDir::current().filePath(QString::fromLatin1(kDatabaseFileName));
}

namespace {

struct Command {
    const char* name;
    int (*run)(const QStringList& arguments);
    bool paints; // measures and paints text, which needs a GUI application
};

constexpr Command kCommands[] = {
    {"list", list, false},
    {"render", render, true},
    {"import", import, false},
    {"export", exportRecipients, false},
    {"backup", backup, false},
    {"restore", restore, false},
};

const Command* findCommand(const QString& name)
{
    for (const Command& command : kCommands)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

// What the arguments before a command's own ask for.
struct Invocation {
    bool help = false;
    QString command;
    QStringList arguments; // the command's
};

// -h or --help, or a command; throws UsageError.
Invocation invocation(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    // From the command on, every argument is the command's to read.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const bool parsed = parser.parse(QStringList{QString()} + arguments);
    if (parser.isSet(help))
        return {true, {}, {}};
    // Help being the only option before a command, what Qt refuses is an option it does not
    // know, and the first argument, since none of it would be read as an option after a command.
    if (!parsed)
        throw UsageError{clitexts::unknownOption(arguments.first().section(QLatin1Char('='), 0, 0))};
    QStringList rest = parser.positionalArguments();
    if (rest.isEmpty())
        throw UsageError{clitexts::missingCommand()};
    const QString command = rest.takeFirst();
    return {false, command, rest};
}

// Whether the arguments ask for a command that paints, before the application exists.
bool paints(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    try {
        const Command* command = findCommand(invocation(arguments).command);
        return command && command->paints;
    } catch (const UsageError&) {
        return false;
    }
}

int runCommand(const QStringList& arguments)
{
    // The .xls reader's own process (see xlshelper.h): not for users, so not in the usage.
    if (arguments.size() == 3 && arguments[0] == QLatin1String(workbook::kXlsHelperCommand))
        return workbook::runXlsHelper(arguments[1], arguments[2]);
    workbook::useThisProgramAsXlsHelper();
    QString name; // once it names a command, wrong usage is said to be that command's
    try {
        const Invocation asked = invocation(arguments);
        if (asked.help) {
            writeOut(usage());
            return 0;
        }
        const Command* command = findCommand(asked.command);
        if (!command)
            throw UsageError{clitexts::unknownCommand(asked.command)};
        name = asked.command;
        return command->run(asked.arguments);
    } catch (const UsageError& e) {
        writeErr(clitexts::wrongUsage(name, e.reason) + usage());
        return 2;
    } catch (const Failure& e) {
        writeErr(e.message.endsWith(QLatin1Char('\n')) ? e.message : e.message + QLatin1Char('\n'));
        return 1;
    } catch (const DatabaseError& e) {
        writeErr(e.message() + QLatin1Char('\n'));
        return 1;
    }
}

} // namespace

int run(int argc, char** argv)
{
    guardStandardStreams();
    // Rendering measures and paints text, which needs a GUI application; without a display
    // it runs on the offscreen platform.
    const bool painting = paints(argc, argv);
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
