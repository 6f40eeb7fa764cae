#pragma once

#include <QString>

namespace kelvaro::test {

// A small file that expands to something large, written at test time by
// tests/fixtures/import/make_large.py (see there for the kinds) into folder. Returns its path,
// or an empty string when the writer failed.
QString makeLargeWorkbook(const QString& folder, const QString& kind, qint64 count);

} // namespace kelvaro::test
