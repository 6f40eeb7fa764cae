#include "commandline.h"
#include "clioutput.h"

#include <QCoreApplication>

namespace kelvaro::cli {

QString usage()
{
    return QStringLiteral(
        "usage: kelvaro                                     start the desktop program\n"
        "       kelvaro list outr|inr|excel [--search COLUMN TEXT]\n"
        "                                                   print a book as tab-separated text\n");
}

int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString command = arguments.takeFirst();
    if (command == QLatin1String("list"))
        return list(arguments);
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        writeOut(usage());
        return 0;
    }
    writeErr(QStringLiteral("kelvaro: unknown command '%1'\n").arg(command) + usage());
    return 2;
}

} // namespace kelvaro::cli
