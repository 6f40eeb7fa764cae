#pragma once

#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QColor>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace kelvaro {

// The four template windows. Each carries all 36 templates with the same pair numbers; they
// differ in the recipient source and in a short list of layout values.
enum class TemplateWindow {
    RecipientSingle, // TDdForm: one waybill, recipient book
    ImportSingle,    // TEddForm: one waybill, import book
    RecipientBatch,  // TPdForm: one waybill per row of the recipient book
    ImportBatch,     // TPedForm: one waybill per row of the import book
};

inline constexpr TemplateWindow kTemplateWindows[] = {TemplateWindow::RecipientSingle, TemplateWindow::ImportSingle,
                                                       TemplateWindow::RecipientBatch, TemplateWindow::ImportBatch};

// "TDdForm", "TEddForm", "TPdForm", "TPedForm": the window's object name.
QString windowName(TemplateWindow window);
std::optional<TemplateWindow> windowFromName(const QString& name);
bool isBatchWindow(TemplateWindow window);
bool isImportWindow(TemplateWindow window);

enum class Side { Sender, Recipient };

// One placed field: a column of the sender or recipient row printed inside a fixed
// rectangle. The screen memo and the printed text share the rectangle and the lines.
struct PrintField {
    int pair = 0;   // 1..648, unique in a window and the same in all four windows
    int number = 0; // 1..n within the template: the order the fields are filled in
    Side side = Side::Sender;
    QString column;
    QRect rect;              // whole px at 96 px per inch from the paper's top-left corner
    int fontPixelSize = 15;  // "宋体" character height; 48, 56 or 29 on a large destination city
    bool large = false;      // a large destination city keeps its font when the user sets one
    bool printBold = true;   // printed weight; the screen memo is always bold
};

struct WaybillTemplate {
    int number = 0; // 1..36: the page order of every template window
    TemplateWindow window = TemplateWindow::RecipientSingle;
    QString courier; // menu captions that open the template: "申通快递单模板" / "模板二"
    QString variant; // empty when the courier has a single template
    QString zones;   // where the values go on the courier's form, in the layout designer's words
    QString formTitle; // header of the drawn blank form
    QRgb formInk = 0;  // colour of the drawn form's rules and captions
    double paperWidthMm = 0;
    double paperLengthMm = 0;
    int windowHeight = 0; // outer height of the template window while it shows this template
    QSize pictureSize;    // the background picture; stretched into the band on screen
    QRect brandLine;      // the brand line's box in px (308 x 20 at its position)
    std::vector<PrintField> fields;

    QSizeF paperSizeMm() const { return {paperWidthMm, paperLengthMm}; }
    // The detail band: 869 px wide (816 on 215.9 mm paper), as tall as the paper.
    QSize bandSize() const;
    const PrintField* field(int number) const;
};

// Layout units. Layouts are whole screen pixels at 96 px per inch; paper is millimetres.
namespace units {

inline constexpr double kPxPerInch = 96.0;
inline constexpr double kMmPerInch = 25.4;

constexpr double mmFromPx(double px) { return px * kMmPerInch / kPxPerInch; }
constexpr double pxFromMm(double mm) { return mm * kPxPerInch / kMmPerInch; }
// The nearest whole pixel: 127 mm is 480 px, 141 mm 533 px, 215.9 mm 816 px.
int wholePxFromMm(double mm);

} // namespace units
} // namespace kelvaro
