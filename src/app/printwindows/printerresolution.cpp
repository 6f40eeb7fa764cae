/*
 * Asks CUPS for a queue's default printer-resolution and returns it in dots per inch when it lies
 * within 72..2400; builds without CUPS always return nothing.
 */
#include "printerresolution.h"

#include <cmath>

#ifdef KELVARO_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace kelvaro {

std::optional<int> defaultPrinterDpi(const QString& printer)
{
#ifdef KELVARO_HAVE_CUPS
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), nullptr);
    if (!dest)
        return std::nullopt;
    std::optional<int> dpi;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        if (ipp_attribute_t* a = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
            int y = 0;
            ipp_res_t units = IPP_RES_PER_INCH;
            // Only the x resolution (the first value) is used; y and units are filled in by the
            // call.
            const int x = ippGetResolution(a, 0, &y, &units);
            // Per-centimetre values are converted; 118 per cm * 2.54 = 299.72, which rounds to
            // 300.
            const int perInch = units == IPP_RES_PER_CM ? int(std::lround(x * 2.54)) : x;
            if (perInch >= 72 && perInch <= 2400)
                dpi = perInch;
        }
        cupsFreeDestInfo(info);
    }
    // Frees the destination on every path where one was found, whether or not a resolution was
    // read.
    cupsFreeDests(1, dest);
    return dpi;
#else
    Q_UNUSED(printer);
    return std::nullopt;
#endif
}

} // namespace kelvaro
