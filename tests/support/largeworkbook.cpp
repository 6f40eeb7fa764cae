/*
 * Runs make_large.py from the source folder named by KELVARO_SOURCE_DIR under python3. The output
 * is named kind-count, so kind K and count 1000 give folder/K-1000. A non-zero exit gives an empty
 * string.
 */
#include "largeworkbook.h"
#include "process.h"

#include <QDir>

namespace kelvaro::test {

QString makeLargeWorkbook(const QString& folder, const QString& kind, qint64 count)
{
    const QString path = QDir(folder).filePath(QStringLiteral("%1-%2").arg(kind).arg(count));
    const QString script = qEnvironmentVariable("KELVARO_SOURCE_DIR") + QStringLiteral("/tests/fixtures/import/make_large.py");
    const ProcessResult r = runProgram(QStringLiteral("/usr/bin/python3"), {script, path, kind, QString::number(count)});
    return r.code == 0 ? path : QString();
}

} // namespace kelvaro::test
