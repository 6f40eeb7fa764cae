#pragma once

#include <QString>

// Small pieces of SQL text shared by the books' statements.
namespace kelvaro::sqltext {

// A table or column name as an SQL identifier. Only the program's own names go here;
// user text is always a bound parameter.
inline QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

} // namespace kelvaro::sqltext
