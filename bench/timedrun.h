#pragma once

#include <QString>
#include <QStringList>

namespace kelvaro::bench {

struct TimedRun {
    double seconds = 0;
    long peakKb = 0; // of the largest of its processes, as GNU time reports it
    bool ok = false; // ended normally with status 0
};

// A whole command in `folder`, start to exit, under GNU time (/usr/bin/time). Its standard
// output goes to `output` with its standard error thrown away when `output` is given (a
// driver chain's log); otherwise standard error is passed on.
TimedRun timedRun(const QString& folder, const QStringList& command, const QString& output = {});

} // namespace kelvaro::bench
