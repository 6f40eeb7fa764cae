#include "clioutput.h"
#include "commandline.h"

#include "books/bookexport.h"
#include "books/booktexts.h"
#include "books/database.h"
#include "books/databasebackup.h"
#include "books/databaserestore.h"
#include "books/exporttexts.h"
#include "books/fileerror.h"
#include "books/statements.h"

#include <QDir>

namespace kelvaro::cli {

namespace {

QString databasePath()
{
    return QDir::current().filePath(QString::fromLatin1(kDatabaseFileName));
}

int succeeded(const QString& message)
{
    writeOut(message + QLatin1Char('\n'));
    return 0;
}

int failed(const QString& message)
{
    writeErr(message + QLatin1Char('\n'));
    return 1;
}

} // namespace

int exportRecipients(const QStringList& arguments)
{
    const bool searching = arguments.size() == 4 && arguments[1] == QLatin1String("--search");
    if ((arguments.size() != 1 && !searching) || arguments[0].isEmpty()) {
        writeErr(usage());
        return 2;
    }
    Statement statement = statements::selectAll(BookTable::Recipients);
    if (searching) {
        if (!bookColumns(BookTable::Recipients).contains(arguments[2]))
            return failed(booktexts::noSuchColumn(tableName(BookTable::Recipients), arguments[2]));
        statement = statements::search(BookTable::Recipients, arguments[2], arguments[3]);
    }
    try {
        // The rows the recipient page would list: its statement, read straight into the workbook.
        DatabaseConnection connection(databasePath(), QStringLiteral("cli"), DatabaseConnection::Access::ReadOnly);
        const ExportResult result = exportStatement(connection, statement, arguments[0]);
        return succeeded(result.sheets > 1 ? exporttexts::exportDoneSheets(result.sheets) : exporttexts::exportDone());
    } catch (const DatabaseError& e) {
        return failed(e.message());
    } catch (const FileError& e) {
        return failed(exporttexts::exportFailed(e.message()));
    }
}

int backup(const QStringList& arguments)
{
    if (arguments.size() != 1 || arguments[0].isEmpty()) {
        writeErr(usage());
        return 2;
    }
    try {
        backupDatabase(databasePath(), arguments[0]);
        return succeeded(exporttexts::backupDone());
    } catch (const FileError& e) {
        return failed(exporttexts::backupFailed(e.message()));
    }
}

int restore(const QStringList& arguments)
{
    if (arguments.size() != 1 || arguments[0].isEmpty()) {
        writeErr(usage());
        return 2;
    }
    try {
        RestoreCandidate candidate(arguments[0], databasePath());
        const QString kept = candidate.install();
        return succeeded(kept.isEmpty() ? exporttexts::restoreDoneNothingKept() : exporttexts::restoreDone(kept));
    } catch (const FileError& e) {
        return failed(exporttexts::restoreFailed(e.message()));
    }
}

} // namespace kelvaro::cli
