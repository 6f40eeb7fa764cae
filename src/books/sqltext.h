#pragma once

#include "booktexts.h"
#include "databaseerror.h"

#include <QSqlError>
#include <QString>

// Small pieces of SQL text shared by the books' statements.
namespace kelvaro::sqltext {

// A table or column name as an SQL identifier. Only the program's own names go here;
// user text is always a bound parameter.
inline QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// The engine's own words for an error, as the standard error box shows them.
inline QString engineMessage(const QSqlError& error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.trimmed();
}

// The error to throw for a failed statement: a sentence of ours, the engine's own words
// after it, and the engine's code.
inline DatabaseError engineError(int engineCode, const QString& engineText)
{
    return DatabaseError(booktexts::engineFailure(engineCode, engineText), engineCode);
}

inline DatabaseError engineError(const QSqlError& error)
{
    return engineError(error.nativeErrorCode().toInt(), engineMessage(error));
}

} // namespace kelvaro::sqltext
