#pragma once

#include "printing/labelprinter/printerconnection.h"

#include <memory>

namespace kelvaro {

// A job for a queue of the system's print service, its bytes passed on untouched (a raw job):
// CUPS on Linux, the spooler on Windows. Sent as written, never gathered first.
std::unique_ptr<PrinterConnection> rawPrintQueue(const QString& queue, const QString& jobName);

} // namespace kelvaro
