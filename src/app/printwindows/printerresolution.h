#pragma once

#include <QString>

#include <optional>

namespace kelvaro {

// The resolution a printer prints at by default, in dots an inch, as its queue tells it; nothing
// when it cannot be asked (no CUPS, no such queue, a queue that does not say).
std::optional<int> defaultPrinterDpi(const QString& printer);

} // namespace kelvaro
