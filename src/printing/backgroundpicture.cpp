#include "backgroundpicture.h"

#include "fontmap.h"
#include "pagelayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kelvaro {

namespace {

struct CourierStyle {
    const char* captionPrefix; // start of the menu caption
    const char* title;
    QRgb color;
};

// Our own header text and ink colour per courier; the templates of one courier look alike.
constexpr CourierStyle kCouriers[] = {
    {"EMS", "EMS 邮政特快专递", qRgb(0, 110, 60)},
    {"申通", "申通快递 STO EXPRESS", qRgb(190, 70, 20)},
    {"天天", "天天快递 TTK EXPRESS", qRgb(0, 80, 160)},
    {"韵达", "韵达快递 YUNDA EXPRESS", qRgb(100, 50, 140)},
    {"国通", "国通快递 GTO EXPRESS", qRgb(30, 90, 170)},
    {"汇通", "汇通快递 HTKY EXPRESS", qRgb(190, 30, 30)},
    {"CCES", "CCES 快递 CCES EXPRESS", qRgb(0, 115, 115)},
    {"速尔", "速尔快递 SURE EXPRESS", qRgb(20, 100, 50)},
    {"顺丰", "顺丰速运 SF EXPRESS", qRgb(50, 50, 50)},
    {"中通", "中通快递 ZTO EXPRESS", qRgb(20, 60, 150)},
    {"圆通", "圆通速递 YTO EXPRESS", qRgb(110, 40, 130)},
    {"宅急送", "宅急送 ZJS EXPRESS", qRgb(200, 70, 20)},
    {"德邦", "德邦物流 DEPPON LOGISTICS", qRgb(0, 70, 140)},
    {"全一", "全一快递 UAPEX EXPRESS", qRgb(170, 30, 60)},
    {"能达", "能达速递 ND EXPRESS", qRgb(0, 100, 100)},
    {"信丰", "信丰物流 XF LOGISTICS", qRgb(150, 70, 0)},
    {"联昊通", "联昊通速递 LHT EXPRESS", qRgb(30, 110, 60)},
    {"增益", "增益速递 ZY EXPRESS", qRgb(170, 40, 40)},
    {"安捷", "安捷快递 ANJIE EXPRESS", qRgb(40, 80, 160)},
    {"快捷", "快捷速递 FAST EXPRESS", qRgb(180, 50, 50)},
    {"龙邦", "龙邦物流 LB LOGISTICS", qRgb(20, 90, 150)},
    {"全峰", "全峰快递 QF EXPRESS", qRgb(180, 20, 40)},
    {"优速", "优速快递 UC EXPRESS", qRgb(30, 80, 170)},
};

const CourierStyle& styleOf(const WaybillTemplate& waybill)
{
    for (const CourierStyle& style : kCouriers)
        if (waybill.courier.startsWith(QString::fromUtf8(style.captionPrefix)))
            return style;
    static const CourierStyle plain{"", "", qRgb(60, 60, 60)};
    return plain;
}

constexpr int kFrameInset = 4;
constexpr int kTitlePx = 20;
constexpr int kLabelPx = 12;
constexpr int kSmallLabelPx = 10;

QFont labelFont(int pixelSize, bool bold = false)
{
    QFont font(fonts::hei());
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

qreal textWidth(const QString& text, const QFont& font)
{
    return QFontMetricsF(font, layoutMetricsDevice()).horizontalAdvance(text);
}

bool isDatePart(const PrintField& field)
{
    return field.side == Side::Sender &&
           (field.column == QStringLiteral("年") || field.column == QStringLiteral("月") || field.column == QStringLiteral("日"));
}

QRectF titleRect(const WaybillTemplate& waybill)
{
    const QFont font = labelFont(kTitlePx, true);
    return {kFrameInset + 10.0, kFrameInset + 4.0, textWidth(courierTitle(waybill), font) + 4, kTitlePx + 4.0};
}

// The form's name at the top right, as Chinese waybills carry it.
const QString& formName()
{
    static const QString name = QStringLiteral("快递详情单");
    return name;
}

QRectF formNameRect(const WaybillTemplate& waybill)
{
    const qreal w = textWidth(formName(), labelFont(16, true)) + 4;
    return {waybill.bandSize().width() - kFrameInset - 12.0 - w, kFrameInset + 6.0, w, 20};
}

// Where a label may go: inside the frame, clear of every box, the brand line, the header
// and the labels already placed.
class FreeSpace {
public:
    explicit FreeSpace(const WaybillTemplate& waybill)
        : m_inside(QRectF(QPointF(0, 0), QSizeF(waybill.bandSize())).adjusted(kFrameInset + 2, kFrameInset + 2,
                                                                              -kFrameInset - 2, -kFrameInset - 2))
    {
        for (const PrintField& f : waybill.fields)
            m_taken.push_back(QRectF(f.rect).adjusted(-1, -1, 1, 1));
        m_taken.push_back(QRectF(waybill.brandLine));
        m_taken.push_back(titleRect(waybill));
        m_taken.push_back(formNameRect(waybill));
    }

    bool isFree(const QRectF& r) const
    {
        if (!m_inside.contains(r))
            return false;
        return std::none_of(m_taken.begin(), m_taken.end(), [&](const QRectF& t) { return t.intersects(r); });
    }
    // Captions side by side keep a few px apart so they do not read as one.
    void take(const QRectF& r) { m_taken.push_back(r.adjusted(-3, -1, 3, 1)); }

private:
    QRectF m_inside;
    std::vector<QRectF> m_taken;
};

enum class Where { Left, Above, AboveRight, Right, Below };

QRectF candidate(const QRect& box, Where where, const QString& text, int pixelSize)
{
    const qreal w = std::ceil(textWidth(text, labelFont(pixelSize)));
    const qreal h = pixelSize + 2;
    // Beside the box, level with its first line.
    const qreal besideTop = box.top() + (std::min(box.height(), 22) - h) / 2;
    switch (where) {
    case Where::Left: return {box.left() - 3 - w, besideTop, w, h};
    case Where::Right: return {box.left() + box.width() + 2.0, besideTop, w, h};
    case Where::Above: return {qreal(box.left()), box.top() - 1 - h, w, h};
    case Where::AboveRight: return {box.left() + box.width() - w, box.top() - 1 - h, w, h};
    case Where::Below: return {qreal(box.left()), box.bottom() + 1 + 1.0, w, h};
    }
    return {};
}

void drawVerticalText(QPainter& painter, const QRectF& strip, const QString& text, const QFont& font)
{
    painter.setFont(font);
    const qreal step = strip.height() / text.size();
    for (int i = 0; i < text.size(); ++i)
        painter.drawText(QRectF(strip.left(), strip.top() + i * step, strip.width(), step), Qt::AlignCenter, text.mid(i, 1));
}

bool isAddressPart(const PrintField& f)
{
    // Cities often sit in boxes of their own (始发 / 目的) away from the block.
    return !isDatePart(f) && f.column != QStringLiteral("城市") && f.column != QStringLiteral("签名") &&
           f.column != QStringLiteral("内件品名") && f.column != QStringLiteral("数量") && f.column != QStringLiteral("备注");
}

// A narrow strip down the left of a side's address block with "寄件人" or "收件人", where
// the boxes and labels around leave room for one.
void drawSideStrips(QPainter& painter, const WaybillTemplate& waybill, const std::vector<LabelPlacement>& labels,
                    const QColor& ink)
{
    FreeSpace space(waybill);
    for (const LabelPlacement& l : labels)
        space.take(l.rect);
    for (Side side : {Side::Sender, Side::Recipient}) {
        QRectF block;
        qreal leftmost = 1e9;
        for (const PrintField& f : waybill.fields) {
            if (f.side != side || !isAddressPart(f))
                continue;
            block = block.isNull() ? QRectF(f.rect) : block.united(QRectF(f.rect));
            leftmost = std::min<qreal>(leftmost, f.rect.left());
            for (const LabelPlacement& l : labels)
                if (l.fieldNumber == f.number)
                    leftmost = std::min(leftmost, l.rect.left());
        }
        if (block.height() < 60)
            continue;
        const QRectF strip(leftmost - 21, block.top(), 16, block.height());
        if (!space.isFree(strip))
            continue;
        space.take(strip);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawRoundedRect(strip, 3, 3);
        painter.setPen(Qt::white);
        drawVerticalText(painter, strip.adjusted(0, 4, 0, -4),
                         side == Side::Sender ? QStringLiteral("寄件人") : QStringLiteral("收件人"), labelFont(12, true));
    }
}

} // namespace

QString courierTitle(const WaybillTemplate& waybill)
{
    const QString title = QString::fromUtf8(styleOf(waybill).title);
    return title.isEmpty() ? waybill.courier : title;
}

QColor courierColor(const WaybillTemplate& waybill)
{
    return QColor::fromRgb(styleOf(waybill).color);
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
    if (c == QStringLiteral("手机"))
        return QStringLiteral("手机");
    if (c == QStringLiteral("电话"))
        return QStringLiteral("电话");
    return c; // 寄件单位, 收件单位, 内件品名, 数量, 备注, 年, 月, 日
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
    return c;
}

std::vector<LabelPlacement> placeFieldLabels(const WaybillTemplate& waybill)
{
    FreeSpace space(waybill);
    std::vector<LabelPlacement> placed;
    for (const PrintField& f : waybill.fields) {
        struct Try {
            Where where;
            bool shortText;
            int px;
        };
        // Beside the box to its left in the label size, else above it in small type; the date
        // parts read as on a form, 2024 年 12 月 31 日, so their caption follows the box.
        static const Try general[] = {
            {Where::Left, false, kLabelPx},       {Where::Left, false, kSmallLabelPx}, {Where::Left, true, kLabelPx},
            {Where::Left, true, kSmallLabelPx},   {Where::Above, false, kSmallLabelPx}, {Where::AboveRight, false, kSmallLabelPx},
            {Where::Above, true, kSmallLabelPx},  {Where::AboveRight, true, kSmallLabelPx}, {Where::Right, false, kSmallLabelPx},
            {Where::Right, true, kSmallLabelPx},  {Where::Below, false, kSmallLabelPx}, {Where::Below, true, kSmallLabelPx},
        };
        static const Try date[] = {
            {Where::Right, false, kLabelPx}, {Where::Right, false, kSmallLabelPx}, {Where::Above, false, kSmallLabelPx},
            {Where::Left, false, kSmallLabelPx}, {Where::Below, false, kSmallLabelPx},
        };
        const auto tries = isDatePart(f) ? std::vector<Try>(std::begin(date), std::end(date))
                                         : std::vector<Try>(std::begin(general), std::end(general));
        for (const Try& t : tries) {
            const QString text = t.shortText ? shortFieldLabel(f) : fieldLabel(f);
            const QRectF r = candidate(f.rect, t.where, text, t.px);
            if (space.isFree(r)) {
                space.take(r);
                placed.push_back({f.number, text, t.px, r});
                break;
            }
        }
    }
    return placed;
}

QImage drawBackgroundPicture(const WaybillTemplate& waybill)
{
    const QSize band = waybill.bandSize();
    QImage image(waybill.pictureSize, QImage::Format_RGB32);
    image.fill(QColor(252, 251, 246)); // the faint tint of carbon-copy paper
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Drawn in band px; the picture is stretched back into the band on screen.
    painter.scale(qreal(image.width()) / band.width(), qreal(image.height()) / band.height());

    const QColor ink = courierColor(waybill);
    QColor boxInk = ink;
    boxInk.setAlpha(170);

    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(kFrameInset, kFrameInset, band.width() - 2 * kFrameInset, band.height() - 2 * kFrameInset), 6, 6);

    const QRectF title = titleRect(waybill);
    painter.setFont(labelFont(kTitlePx, true));
    painter.setPen(ink);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, courierTitle(waybill));
    painter.setFont(labelFont(16, true));
    painter.drawText(formNameRect(waybill), Qt::AlignCenter, formName());

    for (const PrintField& f : waybill.fields) {
        const QRectF box = QRectF(f.rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(boxInk, f.large ? 2.0 : 1.0));
        painter.setBrush(f.large ? QColor(ink.red(), ink.green(), ink.blue(), 18) : QColor(Qt::white));
        painter.drawRect(box);
    }

    const std::vector<LabelPlacement> labels = placeFieldLabels(waybill);
    painter.setPen(ink);
    for (const LabelPlacement& l : labels) {
        const PrintField* f = waybill.field(l.fieldNumber);
        painter.setFont(labelFont(l.pixelSize, f && f->large));
        painter.drawText(l.rect, Qt::AlignCenter, l.text);
    }
    drawSideStrips(painter, waybill, labels, ink);
    painter.end();
    return image;
}

} // namespace kelvaro
