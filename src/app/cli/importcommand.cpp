/*
 * Imports the workbook named by the file operand into data.mdb over a writable connection and
 * prints the outcome's message on success.
 */
#include "clioutput.h"
#include "clitexts.h"
#include "commandarguments.h"
#include "commandline.h"

#include "books/database.h"
#include "books/importbook.h"
#include "books/importtexts.h"

namespace kelvaro::cli {

int import(const QStringList& arguments)
{
    const CommandArguments given(arguments, {}, clitexts::fileOperand());
    try {
        DatabaseConnection connection(databasePath(), QStringLiteral("cli-import"));
        const ImportOutcome outcome = importWorkbook(connection, given.operand());
        // A failed outcome still carries its own message, which becomes the failure text (exit 1).
        if (!outcome.succeeded)
            throw Failure{outcome.message};
        writeOut(outcome.message + QLatin1Char('\n'));
        return 0;
    } catch (const DatabaseError& e) {
        // Database errors are worded as import database failures before reaching the user.
        throw Failure{importFailureMessage(importtexts::databaseFailed(e.message()))};
    }
}

} // namespace kelvaro::cli
