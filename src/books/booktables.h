#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kelvaro {

// The three address books of data.mdb.
enum class BookTable { Senders, Recipients, Imports };

// Table name as stored in data.mdb: outr, inr, excel.
QString tableName(BookTable table);
std::optional<BookTable> tableFromName(const QString& name);

// The columns of a table in table order: the order the pages show and write them.
const QStringList& bookColumns(BookTable table);

} // namespace kelvaro
