/*
 * Builds the label printer setup dialog: a method box, a connection kind and address, and fields
 * for resolution, darkness, speed and gap, each with an object name. The constructor fills the
 * fields from a LabelPrinterChoice through showChoice before connecting the change signals. It
 * then calls followMethod and followConnection once, so the enabled fields and the address hint
 * match the choice shown. choice() reads the fields back into a choice passed through
 * jobSettings(), and accept() saves that choice before closing.
 */
#include "labelprinterdialog.h"

#include "labelprinterjob.h"
#include "printtexts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace kelvaro {

namespace {

// Sets the object name and returns the same pointer, so a widget can be made, named and stored in
// one expression.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

LabelPrinterDialog::LabelPrinterDialog(const LabelPrinterChoice& choice, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("LabelPrinterDialog"));
    setWindowTitle(printtexts::printerSetupTitle());

    // Each item carries its enum value as data; showChoice finds it with findData and choice()
    // reads it back, so the order of addItem only sets the order shown.
    m_method = named(new QComboBox(this), "MethodBox");
    m_method->addItem(printtexts::methodSystemPrinter(), int(LabelPrinterChoice::Method::SystemPrinter));
    m_method->addItem(printtexts::methodTspl(), int(LabelPrinterChoice::Method::Tspl));
    m_method->addItem(printtexts::methodZpl(), int(LabelPrinterChoice::Method::Zpl));

    m_connection = named(new QComboBox(this), "ConnectionBox");
    m_connection->addItem(printtexts::connectionNetwork(), int(PrinterDestination::Kind::Network));
    m_connection->addItem(printtexts::connectionDevice(), int(PrinterDestination::Kind::Device));
    m_connection->addItem(printtexts::connectionQueue(), int(PrinterDestination::Kind::Queue));
    m_address = named(new QLineEdit(this), "AddressEdit");
    m_address->setMinimumWidth(260);

    m_dpi = named(new QComboBox(this), "DpiBox");
    // Only 203 and 300 dots are offered; for any other saved value findData returns -1, which
    // clears the selection.
    for (int dots : {203, 300})
        m_dpi->addItem(printtexts::dpi(dots), dots);
    m_darkness = named(new QSpinBox(this), "DarknessBox");
    // The ranges come from the LabelPrinterSettings limits; QSpinBox clamps setValue into them, so
    // an out-of-range stored value is shown clamped.
    m_darkness->setRange(LabelPrinterSettings::kMinDarkness, LabelPrinterSettings::kMaxDarkness);
    m_speed = named(new QSpinBox(this), "SpeedBox");
    m_speed->setRange(LabelPrinterSettings::kMinSpeed, LabelPrinterSettings::kMaxSpeed);
    m_speed->setSuffix(printtexts::inchesPerSecond());
    m_gap = named(new QDoubleSpinBox(this), "GapBox");
    m_gap->setRange(0, LabelPrinterSettings::kMaxGapMm);
    m_gap->setDecimals(1);
    m_gap->setSingleStep(0.5);
    m_gap->setSuffix(printtexts::millimetres());

    auto* form = new QFormLayout(this);
    form->addRow(printtexts::printMethod(), m_method);
    form->addRow(printtexts::connection(), m_connection);
    form->addRow(printtexts::printerAddress(), m_address);
    form->addRow(printtexts::resolution(), m_dpi);
    form->addRow(printtexts::darkness(), m_darkness);
    form->addRow(printtexts::speed(), m_speed);
    form->addRow(printtexts::labelGap(), m_gap);
    // The fields that only a printer language uses; followMethod enables or disables them
    // together.
    m_printerFields = {m_connection, m_address, m_dpi, m_darkness, m_speed, m_gap};

    auto* buttons = named(new QDialogButtonBox(this), "Buttons");
    named(buttons->addButton(printtexts::confirm(), QDialogButtonBox::AcceptRole), "OkButton");
    named(buttons->addButton(printtexts::cancel(), QDialogButtonBox::RejectRole), "CancelButton");
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Filled before the connects, so the index changes made by showChoice run no handler; the two
    // explicit calls below bring the fields up to date once.
    showChoice(choice);
    connect(m_method, &QComboBox::currentIndexChanged, this, &LabelPrinterDialog::followMethod);
    connect(m_connection, &QComboBox::currentIndexChanged, this, &LabelPrinterDialog::followConnection);
    followMethod();
    followConnection();
}

void LabelPrinterDialog::showChoice(const LabelPrinterChoice& choice)
{
    // Settings are taken through jobSettings(), as choice() does on the way back.
    const LabelPrinterSettings s = choice.jobSettings();
    m_method->setCurrentIndex(m_method->findData(int(choice.method)));
    m_connection->setCurrentIndex(m_connection->findData(int(choice.destination.kind)));
    m_address->setText(choice.destination.target);
    m_dpi->setCurrentIndex(m_dpi->findData(s.dpi));
    m_darkness->setValue(s.darkness);
    m_speed->setValue(s.speed);
    m_gap->setValue(s.gapMm);
}

LabelPrinterChoice LabelPrinterDialog::choice() const
{
    LabelPrinterChoice c;
    c.method = LabelPrinterChoice::Method(m_method->currentData().toInt());
    c.destination.kind = PrinterDestination::Kind(m_connection->currentData().toInt());
    // Trimmed, so spaces around the address are never saved.
    c.destination.target = m_address->text().trimmed();
    c.settings.dpi = m_dpi->currentData().toInt();
    c.settings.darkness = m_darkness->value();
    c.settings.speed = m_speed->value();
    c.settings.gapMm = m_gap->value();
    // Passes the values read from the fields through jobSettings(), the same call showChoice uses
    // to fill them.
    c.settings = c.jobSettings();
    return c;
}

void LabelPrinterDialog::accept()
{
    // Saved before QDialog::accept, so the choice is stored by the time exec() returns Accepted;
    // cancelling saves nothing.
    saveLabelPrinterChoice(choice());
    QDialog::accept();
}

void LabelPrinterDialog::followMethod()
{
    // Every method other than the system printer is a printer language, which uses the connection
    // and label fields.
    const bool language = m_method->currentData().toInt() != int(LabelPrinterChoice::Method::SystemPrinter);
    for (QWidget* field : std::as_const(m_printerFields))
        field->setEnabled(language);
}

void LabelPrinterDialog::followConnection()
{
    // Only the placeholder follows the kind; the address already typed stays as it is.
    switch (PrinterDestination::Kind(m_connection->currentData().toInt())) {
    case PrinterDestination::Kind::Queue: m_address->setPlaceholderText(printtexts::queueHint()); break;
    case PrinterDestination::Kind::Device: m_address->setPlaceholderText(printtexts::deviceHint()); break;
    case PrinterDestination::Kind::Network: m_address->setPlaceholderText(printtexts::networkHint()); break;
    }
}

} // namespace kelvaro
