#include "formlayout.h"

#include "fontmap.h"
#include "pagelayout.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelvaro {

namespace {

// 模板一 … 模板五: 1 … 5; 0 for a courier with one form.
int variantNumber(const WaybillTemplate& waybill)
{
    static const QString numerals = QStringLiteral("一二三四五");
    return waybill.variant.isEmpty() ? 0 : int(numerals.indexOf(waybill.variant.right(1))) + 1;
}

constexpr int kFrameInset = 4;
constexpr int kEdge = 8;       // captions and areas keep clear of the frame by this much
constexpr int kTitlePx = 20;
constexpr int kServicePx = 14;

QFont formFont(int pixelSize, bool bold = false)
{
    QFont font(fonts::hei());
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

qreal textWidth(const QString& text, const QFont& font)
{
    return std::ceil(QFontMetricsF(font, layoutMetricsDevice()).horizontalAdvance(text));
}

bool isDatePart(const PrintField& field)
{
    return field.side == Side::Sender &&
           (field.column == QStringLiteral("年") || field.column == QStringLiteral("月") || field.column == QStringLiteral("日"));
}

// What is taken on the form, and whether a rectangle is still free.
class Occupancy {
public:
    explicit Occupancy(const QRectF& inside) : m_inside(inside) {}

    bool isFree(const QRectF& r) const
    {
        return m_inside.contains(r) && std::none_of(m_taken.begin(), m_taken.end(), [&](const QRectF& t) { return t.intersects(r); });
    }
    void take(const QRectF& r, qreal padX, qreal padY) { m_taken.push_back(r.adjusted(-padX, -padY, padX, padY)); }

private:
    QRectF m_inside;
    std::vector<QRectF> m_taken;
};

enum class Where { Before, Above, AboveRight, AboveCentred, After, Below };

QRectF labelRect(const QRect& box, Where where, qreal width, int pixelSize)
{
    const qreal h = pixelSize + 2;
    // Before the box, level with its first line.
    const qreal besideTop = box.top() + (std::min(box.height(), 22) - h) / 2;
    switch (where) {
    case Where::Before: return {box.left() - 2 - width, besideTop, width, h};
    case Where::After: return {box.left() + box.width() + 2.0, besideTop, width, h};
    case Where::Below: return {box.left() + (box.width() - width) / 2, box.top() + box.height() + 1.0, width, h};
    case Where::Above: return {qreal(box.left()), box.top() - 1 - h, width, h};
    case Where::AboveRight: return {box.left() + box.width() - width, box.top() - 1 - h, width, h};
    case Where::AboveCentred: return {box.left() + (box.width() - width) / 2, box.top() - 1 - h, width, h};
    }
    return {};
}

Occupancy baseOccupancy(const FormLayout& form, const WaybillTemplate& waybill)
{
    Occupancy space(form.inside);
    for (const PrintField& f : waybill.fields)
        space.take(QRectF(f.rect), 1, 1);
    space.take(QRectF(waybill.brandLine), 1, 1);
    space.take(form.title, 2, 2);
    space.take(form.service, 2, 2);
    return space;
}

// Every caption at one size; `missing` lists the fields whose caption finds no place.
std::vector<LabelPlacement> placeLabels(const WaybillTemplate& waybill, const FormLayout& form, int px, Occupancy& space,
                                        std::vector<int>& missing)
{
    std::vector<LabelPlacement> placed;
    const QFont font = formFont(px);
    // The date parts read as one: all their captions above their boxes, or none.
    const bool datesAbove = std::all_of(waybill.fields.begin(), waybill.fields.end(), [&](const PrintField& f) {
        return !isDatePart(f) || space.isFree(labelRect(f.rect, Where::AboveCentred, textWidth(fieldLabel(f), font), px));
    });
    for (const PrintField& f : waybill.fields) {
        struct Try {
            Where where;
            bool shortText;
        };
        // The date parts head their boxes, 年 月 日, as on a form; the others stand before
        // their box, or above it where the box has a neighbour or the frame to its left.
        // Where the boxes leave no room for that (on forms laid out to a given size), a date
        // part's caption follows its box, as "2024 年 12 月", or at the last goes under it.
        static const Try general[] = {{Where::Before, false}, {Where::Before, true}, {Where::Above, false},
                                      {Where::Above, true},   {Where::AboveRight, false}, {Where::AboveRight, true}};
        static const Try dateAbove[] = {{Where::AboveCentred, false}, {Where::Before, false}, {Where::After, false}, {Where::Below, false}};
        static const Try dateBefore[] = {{Where::Before, false}, {Where::After, false}, {Where::Below, false}};
        const auto tries = !isDatePart(f) ? std::vector<Try>(std::begin(general), std::end(general))
                           : datesAbove   ? std::vector<Try>(std::begin(dateAbove), std::end(dateAbove))
                                          : std::vector<Try>(std::begin(dateBefore), std::end(dateBefore));
        bool found = false;
        for (const Try& t : tries) {
            const QString text = t.shortText ? shortFieldLabel(f) : fieldLabel(f);
            const QRectF r = labelRect(f.rect, t.where, textWidth(text, font), px);
            if (space.isFree(r)) {
                // Captions side by side keep a few px apart so they do not read as one.
                space.take(r, 3, 1);
                placed.push_back({f.number, text, px, r});
                found = true;
                break;
            }
        }
        if (!found)
            missing.push_back(f.number);
    }
    Q_UNUSED(form);
    return placed;
}

// The free place nearest the preferred edge for one of `sizes` (the larger one where two
// fit on the same row), scanning from a corner.
std::optional<std::pair<QRectF, size_t>> findSpace(const Occupancy& space, const QRectF& inside, const std::vector<QSizeF>& sizes,
                                                   bool fromTop, bool fromLeft)
{
    constexpr qreal step = 4;
    for (qreal i = 0; i <= inside.height(); i += step) {
        for (size_t k = 0; k < sizes.size(); ++k) {
            const QSizeF& size = sizes[k];
            const qreal maxY = inside.bottom() - size.height(), maxX = inside.right() - size.width();
            const qreal y = fromTop ? inside.top() + i : maxY - i;
            if (y < inside.top() || y > maxY)
                continue;
            for (qreal j = 0; inside.left() + j <= maxX; j += step) {
                const qreal x = fromLeft ? inside.left() + j : maxX - j;
                const QRectF r(x, y, size.width(), size.height());
                if (space.isFree(r))
                    return std::pair{r, k};
            }
        }
    }
    return std::nullopt;
}

} // namespace

QString courierTitle(const WaybillTemplate& waybill)
{
    return waybill.formTitle.isEmpty() ? waybill.courier : waybill.formTitle;
}

QColor courierColor(const WaybillTemplate& waybill)
{
    return waybill.formInk ? QColor::fromRgb(waybill.formInk) : QColor(60, 60, 60);
}

QString serviceName(const WaybillTemplate& waybill)
{
    static const char* const services[] = {"快递详情单", "标准快递", "特快专递", "即日达", "次晨达", "经济快递"};
    return QString::fromUtf8(services[std::clamp(variantNumber(waybill), 0, 5)]);
}

QString fieldLabel(const PrintField& field)
{
    const bool sender = field.side == Side::Sender;
    const QString& c = field.column;
    if (c == QStringLiteral("姓名"))
        return sender ? QStringLiteral("寄件人姓名") : QStringLiteral("收件人姓名");
    if (c == QStringLiteral("地址"))
        return sender ? QStringLiteral("寄件人地址") : QStringLiteral("收件人地址");
    if (c == QStringLiteral("城市"))
        return sender ? QStringLiteral("始发城市") : field.large ? QStringLiteral("目的地") : QStringLiteral("到达城市");
    if (c == QStringLiteral("签名"))
        return QStringLiteral("寄件人签名");
    if (c == QStringLiteral("邮编"))
        return QStringLiteral("邮政编码");
    return c; // 手机, 电话, 寄件单位, 收件单位, 内件品名, 数量, 备注, 年, 月, 日
}

QString shortFieldLabel(const PrintField& field)
{
    const QString& c = field.column;
    if (c == QStringLiteral("寄件单位") || c == QStringLiteral("收件单位"))
        return QStringLiteral("单位");
    if (c == QStringLiteral("内件品名"))
        return QStringLiteral("品名");
    if (c == QStringLiteral("城市"))
        return field.large ? QStringLiteral("目的地") : QStringLiteral("城市");
    if (c == QStringLiteral("邮编"))
        return QStringLiteral("邮编");
    if (c == QStringLiteral("签名"))
        return QStringLiteral("签名");
    if (c == QStringLiteral("姓名"))
        return QStringLiteral("姓名");
    if (c == QStringLiteral("地址"))
        return QStringLiteral("地址");
    return c;
}

FormLayout layoutForm(const WaybillTemplate& waybill)
{
    FormLayout form;
    const QSizeF band(waybill.bandSize());
    form.frame = QRectF(kFrameInset, kFrameInset, band.width() - 2 * kFrameInset, band.height() - 2 * kFrameInset);
    form.inside = form.frame.adjusted(kEdge, kEdge, -kEdge, -kEdge);
    form.title = QRectF(kFrameInset + 10.0, kFrameInset + 4.0, textWidth(courierTitle(waybill), formFont(kTitlePx, true)) + 8,
                        kTitlePx + 4.0);
    const QString service = serviceName(waybill);
    const qreal serviceWidth = textWidth(service, formFont(kServicePx, true)) + 12;
    form.service = QRectF(form.frame.right() - 10 - serviceWidth, kFrameInset + 6.0, serviceWidth, kServicePx + 6.0);

    // One caption size for the whole form: the largest at which every caption finds a
    // place, else the one that places most.
    size_t best = 0;
    for (int px : {12, 11, 10}) {
        Occupancy space = baseOccupancy(form, waybill);
        std::vector<int> missing;
        std::vector<LabelPlacement> labels = placeLabels(waybill, form, px, space, missing);
        if (labels.size() > best || form.labelPixelSize == 0) {
            best = labels.size();
            form.labelPixelSize = px;
            form.labels = std::move(labels);
        }
        if (missing.empty())
            break;
    }

    // The parts of the form without values, where the boxes and captions leave room; each
    // variant of a courier arranges them its own way.
    Occupancy space = baseOccupancy(form, waybill);
    for (const LabelPlacement& l : form.labels)
        space.take(l.rect, 6, 4);
    const int variant = variantNumber(waybill);
    const bool numberOnTop = variant % 2 == 0;
    const bool chargesLeft = variant != 2 && variant != 5;
    struct Wanted {
        FormArea::Kind kind;
        QString title;
        std::vector<std::pair<QSizeF, QStringList>> versions; // largest first
        bool fromTop;
        bool fromLeft;
    };
    const std::vector<Wanted> wanted = {
        {FormArea::Kind::WaybillNumber, QStringLiteral("运单号码"),
         {{QSizeF(240, 62), {}}, {QSizeF(200, 56), {}}, {QSizeF(160, 50), {}}, {QSizeF(130, 46), {}}},
         numberOnTop, false},
        {FormArea::Kind::Charges, QStringLiteral("计费信息"),
         {{QSizeF(320, 44), {QStringLiteral("计费重量(kg)"), QStringLiteral("运费(元)"), QStringLiteral("保价金额(元)"), QStringLiteral("保价费(元)")}},
          {QSizeF(240, 44), {QStringLiteral("重量(kg)"), QStringLiteral("运费(元)"), QStringLiteral("保价(元)")}},
          {QSizeF(170, 44), {QStringLiteral("重量(kg)"), QStringLiteral("运费(元)")}}},
         false, chargesLeft},
        {FormArea::Kind::Terms, QStringLiteral("收件人签收"),
         {{QSizeF(320, 58), {QStringLiteral("收件人签名："), QStringLiteral("签收时间：　　月　　日　　时"), QStringLiteral("寄件人已阅读并同意背面《快递服务协议》")}},
          {QSizeF(240, 58), {QStringLiteral("收件人签名："), QStringLiteral("签收时间：　　月　　日　　时"), QStringLiteral("已阅读并同意背面服务协议")}},
          {QSizeF(170, 46), {QStringLiteral("收件人签名："), QStringLiteral("签收时间：　月　日")}}},
         false, !chargesLeft},
    };
    for (const Wanted& w : wanted) {
        std::vector<QSizeF> sizes;
        for (const auto& version : w.versions)
            sizes.push_back(version.first);
        if (const auto found = findSpace(space, form.inside, sizes, w.fromTop, w.fromLeft)) {
            space.take(found->first, 6, 6);
            form.areas.push_back({w.kind, found->first, w.title, w.versions[found->second].second});
        }
    }
    return form;
}

} // namespace kelvaro
