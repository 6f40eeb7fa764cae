#pragma once

#include <QString>
#include <QStringList>

// The program's commands without windows, on data.mdb in the working directory.
// Exit codes: 0 success, 1 failure (with the program's message), 2 wrong usage.
namespace kelvaro::cli {

int run(int argc, char** argv);

// Individual commands, given the arguments after the command's name. They may throw the
// two below, and DatabaseError (its message, exit 1).
int list(const QStringList& arguments);
int render(const QStringList& arguments);
int import(const QStringList& arguments);
int exportRecipients(const QStringList& arguments);
int backup(const QStringList& arguments);
int restore(const QStringList& arguments);

// Wrong usage: the reason, then the usage; exit 2.
struct UsageError {
    QString reason;
};

// A failure in the user's terms: the message; exit 1.
struct Failure {
    QString message;
};

QString usage();

// data.mdb in the working directory: the file every command works on.
QString databasePath();

} // namespace kelvaro::cli
