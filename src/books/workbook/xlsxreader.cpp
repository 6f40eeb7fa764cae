#include "xlsxreader.h"
#include "cellformat.h"
#include "sharedstrings.h"
#include "xlsxparts.h"
#include "ziparchive.h"

#include <QHash>
#include <QXmlStreamReader>

#include <functional>
#include <vector>

namespace kelvaro::workbook {

namespace {

const QString kRelationshipsNamespaceSuffix = QStringLiteral("relationships");

struct Package {
    QString sheetPart;
    QString sharedStringsPart;
    QString stylesPart;
    bool date1904 = false;
};

// The XML of one part, with the part's own failure (too large, broken stream) told apart
// from broken XML.
class PartReader {
public:
    PartReader(const ZipArchive& zip, const QString& part, qint64 limit, InflateObserver* observer = nullptr)
        : m_part(part)
    {
        m_device = zip.open(part, limit, observer);
        if (m_device)
            xml.setDevice(m_device.get());
    }
    bool exists() const { return m_device != nullptr; }
    QIODevice* device() const { return m_device.get(); }

    // Throws when the XML ended in an error.
    void finish() const
    {
        if (!xml.hasError())
            return;
        if (const auto* part = dynamic_cast<const ZipPartDevice*>(m_device.get()); part && part->failure())
            throw WorkbookError(*part->failure(), m_part);
        throw WorkbookError(Failure::Damaged, m_part + QStringLiteral(": ") + xml.errorString());
    }

    QXmlStreamReader xml;

private:
    QString m_part;
    std::unique_ptr<QIODevice> m_device;
};

QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship's target as a part name: absolute from the package root, or relative
// to the folder of the part that holds the relationship.
QString resolveTarget(const QString& sourceFolder, QString target)
{
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList segments;
    const QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : sourceFolder + target;
    for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("..")) {
            if (!segments.isEmpty())
                segments.removeLast();
        } else if (segment != QLatin1String("."))
            segments << segment;
    }
    return segments.join(QLatin1Char('/'));
}

QString relationshipsOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

struct Relationship {
    QString type; // the last segment of the type URI: officeDocument, worksheet, sharedStrings, styles
    QString target;
};

// The relationships of a part that wanted(id, type) keeps: a part may list hundreds of
// thousands, of which a reading needs three or four.
QHash<QString, Relationship> readRelationships(const ZipArchive& zip, const QString& part, const Limits& limits,
                                               InflateObserver& observer,
                                               const std::function<bool(QStringView id, QStringView type)>& wanted)
{
    QHash<QString, Relationship> relationships;
    PartReader reader(zip, relationshipsOf(part), limits.maxSmallPartBytes, &observer);
    if (!reader.exists())
        return relationships;
    const QString folder = folderOf(part);
    while (!reader.xml.atEnd()) {
        if (reader.xml.readNext() != QXmlStreamReader::StartElement || reader.xml.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes attributes = reader.xml.attributes();
        if (attributes.value(QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        const QStringView type = attributes.value(QLatin1String("Type"));
        const QStringView typeName = type.mid(type.lastIndexOf(QLatin1Char('/')) + 1);
        const QStringView id = attributes.value(QLatin1String("Id"));
        if (!wanted(id, typeName))
            continue;
        relationships.insert(id.toString(), {typeName.toString(),
                                             resolveTarget(folder, attributes.value(QLatin1String("Target")).toString())});
    }
    reader.finish();
    return relationships;
}

// Cell formats and number formats of a styles part: Excel keeps to some tens of thousands.
constexpr size_t kMaxStyles = 65536;

bool xmlTrue(QStringView value)
{
    return value == QLatin1String("1") || value == QLatin1String("true");
}

Package findSheet(const ZipArchive& zip, const QString& sheetName, const Limits& limits, InflateObserver& observer)
{
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    const auto officeDocument = [](QStringView, QStringView type) { return type == QLatin1String("officeDocument"); };
    for (const Relationship& r : readRelationships(zip, QString(), limits, observer, officeDocument))
        workbookPart = r.target;

    Package package;
    QString sheetId;
    {
        PartReader reader(zip, workbookPart, limits.maxSmallPartBytes, &observer);
        if (!reader.exists())
            throw WorkbookError(Failure::NotWorkbook, QStringLiteral("no workbook part"));
        bool sawWorkbook = false;
        while (!reader.xml.atEnd()) {
            if (reader.xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = reader.xml.name();
            if (name == QLatin1String("workbook")) {
                sawWorkbook = true;
            } else if (name == QLatin1String("workbookPr")) {
                package.date1904 = xmlTrue(reader.xml.attributes().value(QLatin1String("date1904")));
            } else if (name == QLatin1String("sheet") && sheetId.isEmpty()) {
                const QXmlStreamAttributes attributes = reader.xml.attributes();
                if (attributes.value(QLatin1String("name")).compare(sheetName, Qt::CaseInsensitive) != 0)
                    continue;
                // r:id, whatever prefix and relationships namespace (transitional or strict) it has.
                for (const QXmlStreamAttribute& a : attributes)
                    if (a.name() == QLatin1String("id") && a.namespaceUri().endsWith(kRelationshipsNamespaceSuffix))
                        sheetId = a.value().toString();
                if (sheetId.isEmpty())
                    throw WorkbookError(Failure::Damaged, QStringLiteral("sheet without relationship"));
            }
        }
        reader.finish();
        if (!sawWorkbook)
            throw WorkbookError(Failure::NotWorkbook, workbookPart);
    }
    if (sheetId.isEmpty())
        throw WorkbookError(Failure::NoSheet, sheetName);

    const QHash<QString, Relationship> relationships =
        readRelationships(zip, workbookPart, limits, observer, [&](QStringView id, QStringView type) {
            return id == sheetId || type == QLatin1String("sharedStrings") || type == QLatin1String("styles");
        });
    for (const Relationship& r : relationships) {
        if (r.type == QLatin1String("sharedStrings"))
            package.sharedStringsPart = r.target;
        else if (r.type == QLatin1String("styles"))
            package.stylesPart = r.target;
    }
    const auto sheet = relationships.constFind(sheetId);
    if (sheet == relationships.cend() || !zip.contains(sheet->target))
        throw WorkbookError(Failure::Damaged, QStringLiteral("sheet part missing"));
    package.sheetPart = sheet->target;
    return package;
}

std::vector<NumberKind> readStyles(const ZipArchive& zip, const QString& part, const Limits& limits,
                                   InflateObserver& observer)
{
    std::vector<NumberKind> kinds;
    if (part.isEmpty())
        return kinds;
    PartReader reader(zip, part, limits.maxSmallPartBytes, &observer);
    if (!reader.exists())
        return kinds;
    QHash<int, NumberKind> customFormats;
    QString sectionName;
    while (!reader.xml.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.xml.readNext();
        if (token == QXmlStreamReader::EndElement && reader.xml.name() == sectionName) {
            sectionName.clear();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = reader.xml.name();
        if (name == QLatin1String("numFmts") || name == QLatin1String("cellXfs")) {
            sectionName = name.toString();
        } else if (name == QLatin1String("numFmt") && sectionName == QLatin1String("numFmts")) {
            const QXmlStreamAttributes a = reader.xml.attributes();
            const QStringView code = a.value(QLatin1String("formatCode"));
            if (static_cast<size_t>(customFormats.size()) >= kMaxStyles)
                throw WorkbookError(Failure::Damaged, QStringLiteral("too many number formats"));
            customFormats.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                 isTimeOnlyFormatCode(code) ? NumberKind::Time
                                 : isDateFormatCode(code)   ? NumberKind::Date
                                                            : NumberKind::Number);
        } else if (name == QLatin1String("xf") && sectionName == QLatin1String("cellXfs")) {
            if (kinds.size() >= kMaxStyles)
                throw WorkbookError(Failure::Damaged, QStringLiteral("too many styles"));
            const int id = reader.xml.attributes().value(QLatin1String("numFmtId")).toInt();
            const auto custom = customFormats.constFind(id);
            kinds.push_back(custom != customFormats.cend() ? *custom
                            : isTimeOnlyFormat(id)         ? NumberKind::Time
                            : isDateFormat(id)             ? NumberKind::Date
                                                           : NumberKind::Number);
        }
    }
    reader.finish();
    return kinds;
}

// While the sheet is looked for, before the reading knows how much it will read: the sink is
// asked every 256 KB or so whether to go on, and its bar stays at the start.
class CancelCheck : public InflateObserver {
public:
    explicit CancelCheck(SheetSink& sink) : m_sink(sink) {}
    bool inflated(qint64 bytes) override
    {
        m_since += bytes;
        if (m_since < kEvery)
            return true;
        m_since = 0;
        return m_sink.progress(0, 1);
    }

private:
    static constexpr qint64 kEvery = 1 << 18;
    SheetSink& m_sink;
    qint64 m_since = 0;
};

// The sink hears how far the reading is, by the bytes inflated of the parts read (their sizes
// as the archive declares them, which no part may exceed, are the total), every 256 KB or
// so; its cancel ends the part being read.
class PartsProgress : public InflateObserver {
public:
    PartsProgress(SheetSink& sink, qint64 total) : m_sink(sink), m_total(total) {}

    bool inflated(qint64 bytes) override
    {
        m_done += bytes;
        return m_done - m_reported < kEvery || report();
    }
    bool report()
    {
        m_reported = m_done;
        return m_sink.progress(std::min(m_done, m_total), m_total);
    }
    // Bytes planned for that need not be read after all.
    void skip(qint64 bytes) { m_done += std::max<qint64>(bytes, 0); }
    bool finish()
    {
        m_done = m_total;
        return report();
    }

private:
    static constexpr qint64 kEvery = 1 << 18;
    SheetSink& m_sink;
    qint64 m_total;
    qint64 m_done = 0;
    qint64 m_reported = 0;
};

} // namespace

void XlsxReader::read(const QByteArray& bytes, const QString& sheetName, SheetSink& sink, const Limits& limits)
{
    const ZipArchive zip(bytes);
    CancelCheck cancelCheck(sink);
    const Package package = findSheet(zip, sheetName, limits, cancelCheck);
    const qint64 sheetSize = std::max<qint64>(zip.declaredSize(package.sheetPart), 0);
    const qint64 stringsSize = package.sharedStringsPart.isEmpty() ? -1 : zip.declaredSize(package.sharedStringsPart);
    const qint64 stylesSize = package.stylesPart.isEmpty() ? 0 : std::max<qint64>(zip.declaredSize(package.stylesPart), 0);
    // Kept whole, shared strings take at most four times their part (text in UTF-16 and an end
    // for each, in vectors that double): a smaller part always fits the budget, a larger one
    // may need the sheet and itself read once more, which the total counts in beforehand so
    // that the bar never goes back.
    const qint64 rereadSize = stringsSize > limits.maxAllSharedStringsBytes / 4 ? sheetSize + stringsSize : 0;
    PartsProgress progress(sink, sheetSize + std::max<qint64>(stringsSize, 0) + stylesSize + rereadSize);
    if (!progress.report())
        throw WorkbookError(Failure::Cancelled);

    const auto open = [&](const QString& part, qint64 limit) {
        std::unique_ptr<QIODevice> device = zip.open(part, limit, &progress);
        if (!device)
            throw WorkbookError(Failure::Damaged, part + QStringLiteral(": part missing"));
        return device;
    };
    const std::vector<NumberKind> styles = readStyles(zip, package.stylesPart, limits, progress);
    SharedStrings strings(limits.maxAllSharedStringsBytes);
    if (stringsSize >= 0) {
        const qint64 limit = limits.maxPartBytes / 4;
        const std::unique_ptr<QIODevice> part = open(package.sharedStringsPart, limit);
        if (readSharedStrings(*part, package.sharedStringsPart, limits, strings)) {
            progress.skip(rereadSize);
        } else {
            // Too many to keep them all: only those the sheet refers to. An <si/> takes five bytes
            // at least, so no index reaches the part's size over five.
            progress.skip(stringsSize - static_cast<const ZipPartDevice*>(part.get())->inflated());
            const quint64 maxIndex = static_cast<quint64>(std::min(stringsSize, limit)) / 5 + 1;
            strings = SharedStrings(
                readStringReferences(*open(package.sheetPart, limits.maxPartBytes), package.sheetPart, maxIndex, limits));
            readSharedStrings(*open(package.sharedStringsPart, limit), package.sharedStringsPart, limits, strings);
        }
    }
    readSheetRows(*open(package.sheetPart, limits.maxPartBytes), package.sheetPart, {strings, styles, package.date1904},
                  sink, limits);
    if (!progress.finish())
        throw WorkbookError(Failure::Cancelled);
}

} // namespace kelvaro::workbook
