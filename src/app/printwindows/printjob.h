#pragma once

#include "printing/pageoutput.h"

#include <QSizeF>
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace kelvaro {

class MessageService;

// A job's pages as a recipe, made on the thread that prints them (a label batch shapes its
// text with fonts of that thread), and how many there will be.
struct JobPages {
    int pageCount = 0;
    std::function<PrintSource()> make;
};

// The printer as a waybill needs it: the template's paper as a custom size, width x length,
// portrait, no margins, the full page, one copy.
void configurePrinter(QPrinter& printer, const QSizeF& paperMm, const QString& documentName);

// Prints the pages on the printer in one job, each laid out just before it goes out, with a
// progress window that can cancel. The pages are laid out and painted on a thread of their
// own while the window's thread keeps the program painting; the progress window holds every
// other window until the job has ended. Failures are told in the program's words; returns
// true when every page went out, false at once while another job of the program runs.
bool printWithProgress(QWidget* parent, MessageService& messages, QPrinter& printer, const JobPages& pages);

// 直接打印 of thermal labels: written as a PDF of our own and handed to CUPS, to the default
// printer, as one job once complete (through QPrinter where the program is built without
// CUPS). The same progress window, cancel and messages as printWithProgress.
bool printLabelsToDefaultPrinter(QWidget* parent, MessageService& messages, const QString& documentName,
                                 const QSizeF& paperMm, const JobPages& labels);

// 直接打印: the system's default printer, no print dialog.
bool printToDefaultPrinter(QWidget* parent, MessageService& messages, const QString& documentName, const QSizeF& paperMm,
                           const JobPages& pages);

} // namespace kelvaro
