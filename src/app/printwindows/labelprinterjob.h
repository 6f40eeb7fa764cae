#pragma once

#include "printjob.h"

#include "printing/labelprinter/labelprinterchoice.h"

namespace kelvaro {

// 直接打印 of thermal labels in the label printer's own language (TSPL or ZPL), sent to its
// destination as they are drawn, with the progress window and 取消 of every print job. A printer
// that cannot be reached or stops taking data is told with the reason; returns true when the
// printer took the whole job, false at once while another job of the program runs.
bool printLabelsToLabelPrinter(QWidget* parent, MessageService& messages, const QString& documentName,
                               const LabelPrinterChoice& choice, const JobPages& labels);

} // namespace kelvaro
