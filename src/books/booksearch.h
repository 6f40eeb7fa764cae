#pragma once

#include "booktables.h"

#include <QString>

#include <utility>
#include <vector>

namespace kelvaro {

class BookQuery;

// The single-field search of the recipient and import pages: fields are taken in their
// fixed order and every non-empty one reopens the query on its column, so the last
// non-empty field decides what is listed; fields are never combined. Returns false, and
// leaves the query alone, when every field is empty.
bool searchBook(BookQuery& query, const std::vector<std::pair<QString, QString>>& columnTexts);

// Today's date as the sender book stores it: "yyyy", "mm", "dd".
struct StoredDate {
    QString year;
    QString month;
    QString day;
};
StoredDate todayStoredDate();

} // namespace kelvaro
