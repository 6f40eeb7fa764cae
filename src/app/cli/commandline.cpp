#include "commandline.h"
#include "clioutput.h"

#include "books/workbook/xlshelper.h"
#include "printing/fontmap.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstring>
#include <memory>

namespace kelvaro::cli {

QString usage()
{
    return QStringLiteral(
        "usage: kelvaro                                     start the desktop program\n"
        "       kelvaro list outr|inr|excel [--search COLUMN TEXT]\n"
        "                                                   print a book as tab-separated text\n"
        "       kelvaro render --template N [--source inr|excel] [--batch] [--row K] [--sender-row K]\n"
        "                      [--shift-x PX] [--shift-y PX] [--dpi N] [--screen] -o FILE.pdf|FILE.png\n"
        "                                                   write the waybill pages a template window prints\n"
        "       kelvaro render --thermal [--source inr|excel] [--batch] [--row K] [--sender-row K]\n"
        "                      [--shift-x PX] [--shift-y PX] [--date YYYY-MM-DD] [--dpi N] [--screen] -o FILE.pdf|FILE.png\n"
        "                                                   write the 100 x 180 mm labels a thermal window prints\n"
        "       kelvaro import FILE                         replace the import book with Sheet1 of a workbook\n"
        "                                                   (.xls, .xlsx or .csv, told by content), as 开始导入\n"
        "       kelvaro export NAME [--search COLUMN TEXT]  write the recipients to the workbook NAME.xls\n"
        "       kelvaro backup NAME                         copy data.mdb to NAME.bak\n"
        "       kelvaro restore FILE                        check FILE and put it in the place of data.mdb\n");
}

int run(int argc, char** argv)
{
    // Rendering measures and paints text, which needs a GUI application; without a display
    // it runs on the offscreen platform.
    const bool painting = std::strcmp(argv[1], "render") == 0;
    if (painting && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app =
        painting ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    if (painting)
        fonts::installSubstitutions();
    QStringList arguments = QCoreApplication::arguments().mid(1);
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
    writeErr(QStringLiteral("kelvaro: unknown command '%1'\n").arg(command) + usage());
    return 2;
}

} // namespace kelvaro::cli
