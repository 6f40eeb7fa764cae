#include "dialogmessageservice.h"
#include "apptexts.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvaro {

namespace {

// A box with a short text would be as narrow as its text, and the title bar's icon and
// buttons would leave no room for the caption ("提示" cut to "..."): it is at least this wide.
int minimumBoxWidth(const QMessageBox& box, const QString& caption)
{
    constexpr int kTitleBarRoom = 160; // the window icon and three title bar buttons
    // Twice the caption in the box's own font: title bars draw larger and bolder.
    return std::max(240, 2 * QFontMetrics(box.font()).horizontalAdvance(caption) + kTitleBarRoom);
}

QMessageBox::Icon boxIcon(MessageService::Icon icon)
{
    switch (icon) {
    case MessageService::Icon::None: return QMessageBox::NoIcon;
    case MessageService::Icon::Information: return QMessageBox::Information;
    case MessageService::Icon::Warning: return QMessageBox::Warning;
    case MessageService::Icon::Error: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// The font dialog with the colour effect: Qt's own font dialog does not offer colour.
class FontColorDialog : public QDialog {
public:
    FontColorDialog(QWidget* parent, const MessageService::FontChoice& initial)
        : QDialog(parent), m_color(initial.color.isValid() ? initial.color : QColor(Qt::black)),
          m_initialFamily(initial.font.family())
    {
        setObjectName(QStringLiteral("FontDialog1"));
        setWindowTitle(apptexts::fontTitle());
        // The font list holds installed faces only: start on the face a mapped Windows name
        // ("MS Sans Serif") stands for, or the list would open on some other face. Given a
        // face without a style the dialog opens on the first style it lists (DejaVu Sans
        // Oblique): name the style the font is drawn in, the regular one for a plain font.
        QFont start = initial.font;
        const QFontInfo drawn(initial.font);
        m_resolvedFamily = drawn.family();
        start.setFamily(m_resolvedFamily);
        start.setStyleName(drawn.styleName());
        m_fonts = new QFontDialog(start, this);
        m_fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        m_fonts->setWindowFlags(Qt::Widget);
        // Esc or Enter inside the embedded font panel ends this dialog, not just the panel.
        connect(m_fonts, &QDialog::rejected, this, &QDialog::reject);
        connect(m_fonts, &QDialog::accepted, this, &QDialog::accept);
        m_colorButton = new QPushButton(this);
        m_colorButton->setObjectName(QStringLiteral("fontColorButton"));
        connect(m_colorButton, &QPushButton::clicked, this, [this] {
            const QColor chosen = QColorDialog::getColor(m_color, this, apptexts::colourTitle());
            if (chosen.isValid()) {
                m_color = chosen;
                showColor();
            }
        });
        showColor();
        auto* colorRow = new QHBoxLayout;
        colorRow->addWidget(new QLabel(apptexts::colourLabel(), this));
        colorRow->addWidget(m_colorButton);
        colorRow->addStretch();
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText(apptexts::ok());
        buttons->button(QDialogButtonBox::Cancel)->setText(apptexts::cancel());
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_fonts);
        layout->addLayout(colorRow);
        layout->addWidget(buttons);
    }

    MessageService::FontChoice choice() const
    {
        QFont font = m_fonts->currentFont();
        if (font.family() == m_resolvedFamily) {
            // The face the user kept keeps its own name; its style is in weight and slant,
            // the installed face's style name means nothing to the Windows name.
            font.setFamily(m_initialFamily);
            font.setStyleName(QString());
        }
        return {font, m_color};
    }

private:
    void showColor()
    {
        QPixmap swatch(40, 14);
        swatch.fill(m_color);
        m_colorButton->setIcon(QIcon(swatch));
        m_colorButton->setText(m_color.name());
    }

    QFontDialog* m_fonts = nullptr;
    QPushButton* m_colorButton = nullptr;
    QColor m_color;
    QString m_initialFamily;
    QString m_resolvedFamily;
};

} // namespace

MessageService::Answer DialogMessageService::message(QWidget* parent, const QString& caption, const QString& text,
                                                     Icon icon, Buttons buttons)
{
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::NoButton, parent);
    QPushButton* ok = box.addButton(apptexts::ok(), QMessageBox::AcceptRole);
    QPushButton* cancel = nullptr;
    if (buttons == Buttons::OkCancel)
        cancel = box.addButton(apptexts::cancel(), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel ? cancel : ok);
    // QMessageBox sizes itself to its layout: a spacer across the layout sets the least width.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(minimumBoxWidth(box, caption), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
    return box.clickedButton() == ok ? Answer::Ok : Answer::Cancel;
}

QString DialogMessageService::openFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString DialogMessageService::saveFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, QString(), filter);
}

std::optional<MessageService::FontChoice> DialogMessageService::chooseFont(QWidget* parent, const FontChoice& initial)
{
    FontColorDialog dialog(parent, initial);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

bool DialogMessageService::setupPrinter(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    // A printer set-up: the choice is kept for 打 印, nothing prints from here.
    dialog.setWindowTitle(apptexts::printerSetupTitle());
    for (auto* buttons : dialog.findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(apptexts::ok());
    return dialog.exec() == QDialog::Accepted;
}

} // namespace kelvaro
