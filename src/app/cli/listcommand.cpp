#include "clioutput.h"
#include "clitexts.h"
#include "commandline.h"

#include "books/bookquery.h"
#include "books/database.h"
#include "books/statements.h"

#include <QDir>

namespace kelvaro::cli {

int list(const QStringList& arguments)
{
    QStringList rest = arguments;
    if (rest.isEmpty()) {
        writeErr(usage());
        return 2;
    }
    const std::optional<BookTable> table = tableFromName(rest.takeFirst());
    if (!table) {
        writeErr(usage());
        return 2;
    }
    Statement statement = statements::selectAll(*table);
    if (!rest.isEmpty()) {
        if (rest.size() != 3 || rest[0] != QLatin1String("--search")) {
            writeErr(usage());
            return 2;
        }
        if (!bookColumns(*table).contains(rest[1])) {
            writeErr(clitexts::noSuchColumn(tableName(*table), rest[1]));
            return 1;
        }
        statement = statements::search(*table, rest[1], rest[2]);
    }

    try {
        DatabaseConnection connection(QDir::current().filePath(QString::fromLatin1(kDatabaseFileName)),
                                      QStringLiteral("cli"), DatabaseConnection::Access::ReadOnly);
        BookQuery query(connection, *table);
        query.reopen(statement);
        QString out = query.columns().join(QLatin1Char('\t')) + QLatin1Char('\n');
        const int width = static_cast<int>(query.columns().size());
        for (int row = 0; row < query.rowCount(); ++row) {
            for (int c = 0; c < width; ++c) {
                if (c)
                    out += QLatin1Char('\t');
                out += tsvCell(query.value(row, c));
            }
            out += QLatin1Char('\n');
            if (out.size() > (1 << 16)) {
                writeOut(out);
                out.clear();
            }
        }
        writeOut(out);
    } catch (const DatabaseError& e) {
        writeErr(e.message() + QLatin1Char('\n'));
        return 1;
    }
    return 0;
}

} // namespace kelvaro::cli
