#pragma once

#include "printerconnection.h"
#include "printerlanguage.h"

class QSettings;

namespace kelvaro {

// How 直接打印 of the thermal windows prints, chosen per computer: through the system's
// printer (a PDF, the default), or in the label printer's own language to a destination.
struct LabelPrinterChoice {
    enum class Method { SystemPrinter, Tspl, Zpl };
    Method method = Method::SystemPrinter;
    PrinterDestination destination;
    LabelPrinterSettings settings; // its language follows the method

    bool usesPrinterLanguage() const { return method != Method::SystemPrinter; }
    // The settings to write the job with: the method's language, every value in its range.
    LabelPrinterSettings jobSettings() const;
    bool operator==(const LabelPrinterChoice& other) const;
};

// Kept in the user's settings of this computer, group "labelprinter". Values that are missing
// or make no sense read as the defaults.
LabelPrinterChoice readLabelPrinterChoice(QSettings& settings);
void writeLabelPrinterChoice(QSettings& settings, const LabelPrinterChoice& choice);

// The label printer chosen on this computer, in the program's own settings of the user (the
// window's 直接打印 and the command line's render read the same).
LabelPrinterChoice savedLabelPrinterChoice();
void saveLabelPrinterChoice(const LabelPrinterChoice& choice);

} // namespace kelvaro
