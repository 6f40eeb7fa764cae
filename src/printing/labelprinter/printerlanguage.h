#pragma once

#include "printing/pageoutput.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

namespace kelvaro {

// The languages of label printers: TSPL/TSPL2 (TSC and most Chinese-made printers: Xprinter,
// Gprinter, HPRT, Deli) and ZPL II (Zebra and compatibles).
enum class PrinterLanguage { Tspl, Zpl };

// How the printer is to print, besides the labels.
struct LabelPrinterSettings {
    PrinterLanguage language = PrinterLanguage::Tspl;
    int dpi = 203;      // 203 or 300
    int darkness = 8;   // 0..15, the head's heat (ZPL's 0..30 is twice this)
    int speed = 4;      // inches a second, 2..6
    double gapMm = 2.0; // between labels on the roll, 0..10

    static constexpr int kMinDarkness = 0, kMaxDarkness = 15;
    static constexpr int kMinSpeed = 2, kMaxSpeed = 6;
    static constexpr double kMaxGapMm = 10.0;
    // The same with every value in its range.
    LabelPrinterSettings bounded() const;
};

// ZPL's ASCII compression of one graphic field's rows (hex digits, runs counted in letters,
// ',' and '!' for a row ending in white or black, ':' for a row like the one before).
QByteArray zplCompressedRows(const QImage& dots);

// Writes the labels (pages that are all LabelLayout) in the printer's language onto `out`, one
// job, each label drawn and written in turn, so a batch of any size holds one label at a time.
// A write that fails (the printer gone, a full disk) ends the job as PageFailed, with the device
// keeping the reason.
PrintOutcome writePrinterLanguage(QIODevice& out, const PrintSource& labels, const LabelPrinterSettings& settings,
                                  const PrintHooks& hooks = {});

} // namespace kelvaro
