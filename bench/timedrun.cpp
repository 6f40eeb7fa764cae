/*
 * Runs a command in a folder under GNU time, timing it start to exit with QElapsedTimer and
 * reading its peak memory from the file time writes with -o, so that the command's own output
 * never mixes with the measure.
 */
#include "timedrun.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

namespace kelvaro::bench {

TimedRun timedRun(const QString& folder, const QStringList& command, const QString& output)
{
    const QString timeFile = folder + QStringLiteral("/time.txt");
    QProcess p;
    p.setWorkingDirectory(folder);
    if (!output.isEmpty()) {
        p.setStandardOutputFile(output);
        p.setStandardErrorFile(QProcess::nullDevice());
    } else {
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral("/usr/bin/time"),
            QStringList{QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), timeFile} + command);
    // Waits at most 1,800,000 ms (thirty minutes); a run still going then leaves finished false,
    // so ok is false.
    const bool finished = p.waitForFinished(1800000);
    TimedRun run;
    run.seconds = clock.nsecsElapsed() / 1e9;
    QFile t(timeFile);
    if (t.open(QIODevice::ReadOnly))
        run.peakKb = QString::fromLatin1(t.readAll()).trimmed().split(QLatin1Char('\n')).last().toLong();
    run.ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return run;
}

} // namespace kelvaro::bench
