// The program's own PDF writer as a PageTarget (printing/pagetarget.h), made here so that no
// file outside this folder includes the writer's headers.
#include "printing/pagetarget.h"

#include "pdfdevice.h"

namespace kelvaro {

namespace {

class PdfWriterTarget final : public PageTarget {
public:
    explicit PdfWriterTarget(QIODevice& out) : m_device(&out, QSizeF()) { m_device.setCreator(QStringLiteral("Kelvaro")); }

    QPaintDevice& device() override { return m_device; }
    void setPaper(const QSizeF& paperMm) override { m_device.setPageSizeMm(paperMm); }
    bool newPage() override { return m_device.newPage(); }
    bool failed() const override { return !m_device.ok(); }
    void abandon() override { m_device.abandon(); }

private:
    pdf::PdfDevice m_device;
};

} // namespace

std::unique_ptr<PageTarget> pdfWriterTarget(QIODevice& out)
{
    return std::make_unique<PdfWriterTarget>(out);
}

} // namespace kelvaro
