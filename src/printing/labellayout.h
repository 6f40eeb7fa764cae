#pragma once

#include "barcode.h"
#include "pagelayout.h"
#include "printstate.h"
#include "templates/thermallabel.h"

#include <QDate>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

namespace kelvaro {

// What a thermal window keeps for its label besides the rows: the shift of every component
// in px and the text of the date (the caption "日期" until the first print or preview).
// Before its first print or preview the window shows the data texts' column names, as a
// label that has not been rendered yet does.
struct LabelState {
    QPoint shift;
    QString date = dateCaption();
    bool columnNames = false;

    static QString dateCaption() { return QStringLiteral("日期"); }
    // The date as a print stamps it: "2026-03-05".
    static QString dateStamp(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }
};

// A component as it comes out on one label, in px at 96 per inch from the paper's top-left
// corner, after the shift.
struct LabelItem {
    const LabelComponent* component = nullptr; // the label's; outlives every layout
    QRectF box;     // a data text's box is widened to its line; a barcode's is its component's box
    QString value;  // the column's text, the caption or the date
    QFont font;
    std::vector<TextLine> lines; // one for a text, the block's lines for an address
    QList<QGlyphRun> glyphs;     // the lines shaped once, at their places: what is painted
    QRectF ink;                  // where its marks can reach on paper (nothing: empty)
    // A barcode's symbol: its bars and, around them, the clear space no other mark enters.
    // No bars: the value is printed as text alone (or nothing when empty).
    std::vector<QRectF> bars;
    // The same bars in modules across and symbol heights down from the symbol's top-left
    // corner: whole numbers, which is how they go to paper.
    std::vector<QRectF> modules;
    QRectF symbol;
    QRectF quietZone;
    int dotsPerModule = 0;
    qreal modulePx() const { return units::pxFromMm(dotsPerModule * barcode::kDotMm); }

    const QString& name() const { return component->name; }
    // A rule is a line one layout px thick (two dots of a thermal printer) across its box,
    // halfway down.
    static QRectF ruleOf(const QRectF& box) { return {box.left(), box.center().y() - 0.5, box.width(), 1.0}; }
    LabelKind kind() const { return component->kind; }
};

// One thermal label, laid out once and painted on any device.
struct LabelLayout {
    QPoint shift;
    std::vector<LabelItem> items; // in the label's painting order

    static QSizeF paperSizeMm() { return ThermalLabel::paperSizeMm(); }
    // The band on screen: 100.01 x 180.18 mm in whole px.
    static QSize bandSize();
    const LabelItem* item(const QString& name) const;
};

// Lays out the label with the sender's and the recipient's columns. A barcode's module is the
// largest whole number of printer dots (at least 2) with which the symbol fits its box; a
// symbol that does not fit even so is drawn wider than its box when it stays on the label
// with its quiet zones, and otherwise left out for the text alone.
LabelLayout layoutLabel(const ThermalLabel& label, const RowValues& sender, const RowValues& recipient,
                        const LabelState& state = {});

// The labels of one job share their sender, shift and date: what does not depend on the
// recipient is laid out once, and each label only adds its recipient's items. Texts that come
// again (a city, the contents, a name on both parts of the label) are shaped once; so a
// layouter is used by one thread at a time.
class LabelLayouter {
public:
    LabelLayouter(const ThermalLabel& label, const RowValues& sender, const LabelState& state);
    ~LabelLayouter();
    LabelLayout layout(const RowValues& recipient);

    // The same in two steps, so that they can be taken on different threads: the items that
    // read the recipient (those of recipientComponents(), in that order), and the label made of
    // them and the items laid out once.
    std::vector<LabelItem> recipientItems(const RowValues& recipient);
    LabelLayout withRecipient(std::vector<LabelItem> items) const;
    std::vector<size_t> recipientComponents() const;
    // One component, numbered as in the label's table, laid out with the recipient.
    LabelItem item(size_t component, const RowValues& recipient);
    // The font its item is laid out in (a default font for a rule or a symbol).
    QFont font(size_t component) const;

private:
    struct Job;
    const ThermalLabel* m_label;
    LabelState m_state;
    std::unique_ptr<Job> m_job; // the fonts and the shaped texts
    LabelLayout m_shared;       // every item, those of the recipient still empty
};

} // namespace kelvaro
