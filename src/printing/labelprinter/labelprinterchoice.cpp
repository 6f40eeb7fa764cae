/*
 * Saves and loads the label printer choice in a QSettings group, storing the method and the
 * destination kind as fixed words. Reading starts from a default choice and overrides only what
 * parses, then bounds the numbers and sets the language from the method. Writing stores the
 * bounded job settings. The saved pair of functions opens the program's user-scope settings on
 * each call.
 */
#include "labelprinterchoice.h"

#include <QSettings>

#include <type_traits>

namespace kelvaro {

namespace {

const auto kGroup = QStringLiteral("labelprinter");

// Any method without its own word, SystemPrinter included, is written as "system". Reading leaves
// every unknown word at the default method, so the value reads back the same.
QString methodName(LabelPrinterChoice::Method method)
{
    switch (method) {
    case LabelPrinterChoice::Method::Tspl: return QStringLiteral("tspl");
    case LabelPrinterChoice::Method::Zpl: return QStringLiteral("zpl");
    case LabelPrinterChoice::Method::SystemPrinter: break;
    }
    return QStringLiteral("system");
}

// Network is the fallback word and also PrinterDestination's default kind, so a missing or unknown
// word reads back as Network.
QString kindName(PrinterDestination::Kind kind)
{
    switch (kind) {
    case PrinterDestination::Kind::Queue: return QStringLiteral("queue");
    case PrinterDestination::Kind::Device: return QStringLiteral("device");
    case PrinterDestination::Kind::Network: break;
    }
    return QStringLiteral("network");
}

} // namespace

// Both SystemPrinter and Tspl give TSPL here; only Zpl gives ZPL. bounded() then puts every number
// in its range.
LabelPrinterSettings LabelPrinterChoice::jobSettings() const
{
    LabelPrinterSettings job = settings;
    job.language = method == Method::Zpl ? PrinterLanguage::Zpl : PrinterLanguage::Tspl;
    return job.bounded();
}

// settings.language is not compared because it follows the method, which is compared already.
bool LabelPrinterChoice::operator==(const LabelPrinterChoice& other) const
{
    return method == other.method && destination == other.destination && settings.dpi == other.settings.dpi &&
           settings.darkness == other.settings.darkness && settings.speed == other.settings.speed &&
           settings.gapMm == other.settings.gapMm;
}

LabelPrinterChoice readLabelPrinterChoice(QSettings& settings)
{
    LabelPrinterChoice choice;
    settings.beginGroup(kGroup);
    const QString method = settings.value(QStringLiteral("method")).toString();
    if (method == methodName(LabelPrinterChoice::Method::Tspl))
        choice.method = LabelPrinterChoice::Method::Tspl;
    else if (method == methodName(LabelPrinterChoice::Method::Zpl))
        choice.method = LabelPrinterChoice::Method::Zpl;
    const QString kind = settings.value(QStringLiteral("destinationKind")).toString();
    for (const auto k : {PrinterDestination::Kind::Queue, PrinterDestination::Kind::Device,
                         PrinterDestination::Kind::Network})
        if (kind == kindName(k))
            choice.destination.kind = k;
    choice.destination.target = settings.value(QStringLiteral("destination")).toString();
    // Parses the key as the fallback's type, a double for gapMm and an int otherwise. A missing or
    // unparsable value keeps the fallback, so a darkness of "abc" keeps the default darkness.
    const auto number = [&settings](const char* key, auto fallback) {
        bool ok = false;
        const QVariant value = settings.value(QLatin1String(key));
        if constexpr (std::is_same_v<decltype(fallback), double>) {
            const double read = value.toDouble(&ok);
            return ok ? read : fallback;
        } else {
            const int read = value.toInt(&ok);
            return ok ? read : fallback;
        }
    };
    LabelPrinterSettings& s = choice.settings;
    s.dpi = number("dpi", s.dpi);
    s.darkness = number("darkness", s.darkness);
    s.speed = number("speed", s.speed);
    s.gapMm = number("gapMm", s.gapMm);
    settings.endGroup();
    // Bounding keeps the language as it is, so the language is set afterwards. A stored dpi of 250
    // becomes 203 here.
    s = s.bounded();
    s.language = choice.jobSettings().language;
    return choice;
}

void writeLabelPrinterChoice(QSettings& settings, const LabelPrinterChoice& choice)
{
    // Writes jobSettings() rather than choice.settings, so the saved values are already in range
    // and read back unchanged.
    const LabelPrinterSettings s = choice.jobSettings();
    settings.beginGroup(kGroup);
    settings.setValue(QStringLiteral("method"), methodName(choice.method));
    settings.setValue(QStringLiteral("destinationKind"), kindName(choice.destination.kind));
    settings.setValue(QStringLiteral("destination"), choice.destination.target);
    settings.setValue(QStringLiteral("dpi"), s.dpi);
    settings.setValue(QStringLiteral("darkness"), s.darkness);
    settings.setValue(QStringLiteral("speed"), s.speed);
    settings.setValue(QStringLiteral("gapMm"), s.gapMm);
    settings.endGroup();
}

namespace {

// The computer's settings of the program, whatever the application's names say.
QSettings programSettings()
{
    // Fixed organisation and application names keep the storage the same, whatever names the
    // running application has set.
    return QSettings(QSettings::UserScope, QStringLiteral("Kelvaro"), QStringLiteral("Kelvaro"));
}

} // namespace

LabelPrinterChoice savedLabelPrinterChoice()
{
    QSettings settings = programSettings();
    return readLabelPrinterChoice(settings);
}

void saveLabelPrinterChoice(const LabelPrinterChoice& choice)
{
    QSettings settings = programSettings();
    writeLabelPrinterChoice(settings, choice);
    // Writes the values to storage before returning.
    settings.sync();
}

} // namespace kelvaro
