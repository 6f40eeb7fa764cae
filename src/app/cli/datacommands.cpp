/*
 * Runs the export, backup and restore commands against data.mdb in the working directory. Each one
 * parses its arguments, calls the core and prints the core's success text. A FileError from the
 * core becomes a Failure that wraps the error's message in the command's own failure text. A
 * DatabaseError is not caught here and reaches the caller.
 */
#include "booksearch.h"
#include "clioutput.h"
#include "clitexts.h"
#include "commandarguments.h"
#include "commandline.h"

#include "books/bookexport.h"
#include "books/database.h"
#include "books/databasebackup.h"
#include "books/databaserestore.h"
#include "books/exporttexts.h"
#include "books/fileerror.h"

namespace kelvaro::cli {

namespace {

// Prints the message on a line of its own and returns exit code 0.
int succeeded(const QString& message)
{
    writeOut(message + QLatin1Char('\n'));
    return 0;
}

} // namespace

int exportRecipients(const QStringList& arguments)
{
    const CommandArguments given(arguments, {searchOption()}, clitexts::nameOperand());
    // The statement is built outside the try, so only a FileError from the export itself is
    // reported as an export failure.
    const Statement statement = listedRows(BookTable::Recipients, given);
    try {
        // The rows the recipient page would list: its statement, read straight into the workbook.
        DatabaseConnection connection(databasePath(), QStringLiteral("cli"), DatabaseConnection::Access::ReadOnly);
        const ExportResult result = exportStatement(connection, statement, given.operand());
        // More than one sheet, for example 2, picks the text that names the sheet count; a single
        // sheet picks the plain done text.
        return succeeded(result.sheets > 1 ? exporttexts::exportDoneSheets(result.sheets) : exporttexts::exportDone());
    } catch (const FileError& e) {
        throw Failure{exporttexts::exportFailed(e.message())};
    }
}

int backup(const QStringList& arguments)
{
    const CommandArguments given(arguments, {}, clitexts::nameOperand());
    try {
        backupDatabase(databasePath(), given.operand());
        return succeeded(exporttexts::backupDone());
    } catch (const FileError& e) {
        throw Failure{exporttexts::backupFailed(e.message())};
    }
}

int restore(const QStringList& arguments)
{
    const CommandArguments given(arguments, {}, clitexts::fileOperand());
    try {
        RestoreCandidate candidate(given.operand(), databasePath());
        // An empty kept string picks the text saying nothing was kept; any other string is named
        // in the done text.
        const QString kept = candidate.install();
        return succeeded(kept.isEmpty() ? exporttexts::restoreDoneNothingKept() : exporttexts::restoreDone(kept));
    } catch (const FileError& e) {
        throw Failure{exporttexts::restoreFailed(e.message())};
    }
}

} // namespace kelvaro::cli
