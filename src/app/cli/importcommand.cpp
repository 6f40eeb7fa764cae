#include "clioutput.h"
#include "commandline.h"

#include "books/database.h"
#include "books/importbook.h"
#include "books/importtexts.h"

#include <QDir>

namespace kelvaro::cli {

int import(const QStringList& arguments)
{
    if (arguments.size() != 1 || arguments[0].isEmpty()) {
        writeErr(usage());
        return 2;
    }
    try {
        DatabaseConnection connection(QDir::current().filePath(QString::fromLatin1(kDatabaseFileName)),
                                      QStringLiteral("cli-import"));
        const ImportOutcome outcome = importWorkbook(connection, arguments[0]);
        if (outcome.succeeded) {
            writeOut(outcome.message + QLatin1Char('\n'));
            return 0;
        }
        writeErr(outcome.message + QLatin1Char('\n'));
    } catch (const DatabaseError& e) {
        writeErr(importFailureMessage(importtexts::databaseFailed(e.message())) + QLatin1Char('\n'));
    }
    return 1;
}

} // namespace kelvaro::cli
