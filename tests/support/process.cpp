/*
 * Runs an external program through QProcess to its end and returns its exit code with both output
 * streams decoded as UTF-8, reporting crashes, start failures and timeouts as code -1.
 */
#include "process.h"

#include <QProcess>

namespace kelvaro::test {

ProcessResult runProgram(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                         int timeoutMs)
{
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    // waitForFinished also returns false when the program never started, so that case is reported
    // here too.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, {}, QStringLiteral("%1 did not finish").arg(program)};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace kelvaro::test
