#pragma once

#include <QString>

#include <optional>

namespace kelvaro {

namespace sqlite {
class Connection;
}

// What is wrong with the books of a database, as found by findSchemaFault(): which book
// (or other table) and what; the caller tells it in its own words.
struct SchemaFault {
    enum class Kind {
        MissingTable,  // the book is not there
        View,          // the book is a view
        VirtualTable,  // a virtual table (FTS5 and the like)
        WithoutRowid,  // a table without rowid, which the books' edits need
        MissingColumn, // column: the book's column that is not there
        // Found only by SchemaCheck::AsWritten:
        Trigger,       // name: the trigger; table: the table it is on
        ColumnType,    // column, what: its declared type, which would turn text into numbers
        Constraint,    // column (empty for one on the whole table), what: the constraint
        Index,         // name: the index; what: why it matters
    };
    Kind kind;
    QString table;
    QString column;
    QString name;
    QString what;
};

enum class SchemaCheck {
    // What the program needs to open the file: the three books as tables with rowids and all
    // their columns. Start-up and every command check this.
    Usable,
    // What a restore puts in place: a file as the program itself writes it, with nothing that
    // would refuse or change what the program writes into the books. On top of Usable: no
    // trigger at all; every column of a book stores text as given (TEXT or no declared type);
    // no constraint on a book (NOT NULL, DEFAULT, PRIMARY KEY, UNIQUE, CHECK, COLLATE, a
    // generated column, a foreign key from or to it); no index on a book that is unique,
    // partial, on an expression or in a collation of its own.
    AsWritten,
};

// The first fault of the books of the database open on the connection (schema "main"), or
// none. Throws sqlite::Error when the engine cannot answer (a damaged or locked file).
std::optional<SchemaFault> findSchemaFault(sqlite::Connection& db, SchemaCheck check);

} // namespace kelvaro
