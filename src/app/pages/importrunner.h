#pragma once

#include "books/importbook.h"

class QWidget;

namespace kelvaro {

class DatabaseConnection;

// Runs one import for the import page on a thread of its own, with a connection of its own to
// the same file, while the window keeps painting. An import that takes longer than
// progressDelay shows a progress window whose 取消 stops it; a cancel, like any failure,
// changes nothing. Until the progress window shows, the user's input to the program is held
// back; from then on the progress window holds every other window.
class ImportRunner {
public:
    ImportRunner(QWidget* parent, DatabaseConnection& connection, int progressDelayMs);
    ImportOutcome run(const QString& path);

private:
    QWidget* m_parent;
    DatabaseConnection& m_connection;
    int m_delay;
};

} // namespace kelvaro
