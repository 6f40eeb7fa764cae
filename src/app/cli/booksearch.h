#pragma once

#include "commandarguments.h"

#include "books/booktables.h"
#include "books/statements.h"

// --search 列名 文字 of list and export: the rows whose column holds the text, as a page's
// 查询 finds them.
namespace kelvaro::cli {

Option searchOption();

// The statement for the rows a command lists: all of table's, or those its --search finds.
// A column the table does not have is a Failure.
Statement listedRows(BookTable table, const CommandArguments& arguments);

} // namespace kelvaro::cli
