#include "booksearch.h"
#include "bookquery.h"
#include "statements.h"

#include <QDate>

namespace kelvaro {

bool searchBook(BookQuery& query, const std::vector<std::pair<QString, QString>>& columnTexts)
{
    // Each non-empty field would replace the listing of the one before, so only the last
    // one needs to be read.
    for (auto it = columnTexts.rbegin(); it != columnTexts.rend(); ++it) {
        if (it->second.isEmpty())
            continue;
        query.reopen(statements::search(query.table(), it->first, it->second));
        return true;
    }
    return false;
}

StoredDate todayStoredDate()
{
    const QDate today = QDate::currentDate();
    return {today.toString(QStringLiteral("yyyy")), today.toString(QStringLiteral("MM")),
            today.toString(QStringLiteral("dd"))};
}

} // namespace kelvaro
