#pragma once

#include <QString>
#include <QStringList>

namespace kelvaro::test {

struct ProcessResult {
    int code = -1; // -1: it crashed, did not start or timed out
    QString out;
    QString err;
};

// Runs a program to its end (or kills it after the timeout) and collects its output.
ProcessResult runProgram(const QString& program, const QStringList& arguments, const QString& workingDirectory = {},
                         int timeoutMs = 60000);

} // namespace kelvaro::test
