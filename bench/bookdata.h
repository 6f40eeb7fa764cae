#pragma once

#include <QString>

namespace kelvaro::bench {

// Fills the recipient book (inr, or the import book excel, which has the same columns) of
// an existing data.mdb with `rows` realistic recipients: Chinese names, cities, companies,
// addresses, 11-digit mobile numbers, waybill numbers. Deterministic for a given seed.
void fillRecipients(const QString& databasePath, int rows, unsigned seed = 20261211,
                    const QString& table = QStringLiteral("inr"));

// Creates data.mdb at path from the repository's schema.
bool createDatabase(const QString& path);

} // namespace kelvaro::bench
