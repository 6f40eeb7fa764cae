#pragma once

#include "printing/pagelayout.h"

#include <QHash>
#include <QImage>
#include <QWidget>

namespace kelvaro {

// The page on show in a template window: the drawn blank waybill at 100 % with a
// read-only memo for every field, painted by the one renderer from the same layout that
// prints, so the memo's lines are the printed lines.
class TemplatePageView : public QWidget {
    Q_OBJECT
public:
    explicit TemplatePageView(QWidget* parent = nullptr);

    void showPage(PageLayout page);
    const PageLayout& page() const { return m_page; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PageLayout m_page;
    QHash<int, QImage> m_backgrounds; // drawn once per template
};

} // namespace kelvaro
