#include "pagetarget.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>

namespace kelvaro {

namespace {

QPageLayout paperLayout(const QSizeF& paperMm)
{
    // A custom size goes in as width x length, portrait: a landscape custom size comes out
    // rotated. ExactMatch keeps a size near a standard one from being snapped to it.
    const QPageSize size(paperMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

class PagedDeviceTarget final : public PageTarget {
public:
    explicit PagedDeviceTarget(QPagedPaintDevice& device) : m_device(device) {}

    QPaintDevice& device() override { return m_device; }
    void setPaper(const QSizeF& paperMm) override { m_device.setPageLayout(paperLayout(paperMm)); }
    bool newPage() override { return m_device.newPage(); }
    // Whatever margins the device keeps, the page's origin is the paper's origin.
    QPointF paperOrigin() const override { return m_device.pageLayout().paintRectPixels(m_device.logicalDpiX()).topLeft(); }

private:
    QPagedPaintDevice& m_device;
};

} // namespace

std::unique_ptr<PageTarget> pagedDeviceTarget(QPagedPaintDevice& device)
{
    return std::make_unique<PagedDeviceTarget>(device);
}

} // namespace kelvaro
