#include "xlsxreader.h"
#include "cellformat.h"
#include "ziparchive.h"

#include <QHash>
#include <QXmlStreamReader>

#include <cctype>
#include <vector>

namespace kelvaro::workbook {

namespace {

const QString kRelationshipsNamespaceSuffix = QStringLiteral("relationships");

// How a cell style shows a number.
enum class NumberKind : quint8 { Number, Date, Time };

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
    PartReader(const ZipArchive& zip, const QString& part, qint64 limit) : m_part(part)
    {
        m_device = zip.open(part, limit);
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

QHash<QString, Relationship> readRelationships(const ZipArchive& zip, const QString& part, const Limits& limits)
{
    QHash<QString, Relationship> relationships;
    PartReader reader(zip, relationshipsOf(part), limits.maxSmallPartBytes);
    if (!reader.exists())
        return relationships;
    const QString folder = folderOf(part);
    while (!reader.xml.atEnd()) {
        if (reader.xml.readNext() != QXmlStreamReader::StartElement || reader.xml.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes attributes = reader.xml.attributes();
        if (attributes.value(QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        const QString type = attributes.value(QLatin1String("Type")).toString();
        relationships.insert(attributes.value(QLatin1String("Id")).toString(),
                             {type.mid(type.lastIndexOf(QLatin1Char('/')) + 1),
                              resolveTarget(folder, attributes.value(QLatin1String("Target")).toString())});
    }
    reader.finish();
    return relationships;
}

bool xmlTrue(QStringView value)
{
    return value == QLatin1String("1") || value == QLatin1String("true");
}

Package findSheet(const ZipArchive& zip, const QString& sheetName, const Limits& limits)
{
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship& r : readRelationships(zip, QString(), limits))
        if (r.type == QLatin1String("officeDocument"))
            workbookPart = r.target;

    Package package;
    QString sheetId;
    {
        PartReader reader(zip, workbookPart, limits.maxSmallPartBytes);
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

    const QHash<QString, Relationship> relationships = readRelationships(zip, workbookPart, limits);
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

// Characters that XML cannot carry are written as _xHHHH_ (and a literal "_x" as _x005F_).
void unescapeText(QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return;
    QString out;
    out.reserve(text.size());
    const auto hex = [](QChar c) { return std::isxdigit(c.unicode() < 128 ? c.unicode() : 'g'); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x')
            && hex(text[i + 2]) && hex(text[i + 3]) && hex(text[i + 4]) && hex(text[i + 5])
            && text[i + 6] == QLatin1Char('_')) {
            out += QChar(static_cast<char16_t>(QStringView(text).mid(i + 2, 4).toUShort(nullptr, 16)));
            i += 6;
        } else {
            out += text[i];
        }
    }
    text = std::move(out);
}

// The text of a string item (<si> or <is>): its <t>, or the <t> of each rich run, without
// the phonetic runs (<rPh>). The reader stands on the item's start and ends on its end.
QString stringItem(QXmlStreamReader& xml, const Limits& limits)
{
    QString text;
    int phonetic = 0;
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("rPh")) {
                ++phonetic;
                ++depth;
            } else if (xml.name() == QLatin1String("t") && phonetic == 0) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // Far past any cell: stop before a hostile item fills memory.
                if (text.size() > 2 * static_cast<qsizetype>(limits.maxCellLength) + 64)
                    throw WorkbookError(Failure::CellTooLong);
            } else {
                ++depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            --depth;
        }
    }
    unescapeText(text);
    return text;
}

std::vector<QString> readSharedStrings(const ZipArchive& zip, const QString& part, const Limits& limits)
{
    std::vector<QString> strings;
    if (part.isEmpty())
        return strings;
    PartReader reader(zip, part, limits.maxPartBytes / 4);
    if (!reader.exists())
        return strings;
    while (!reader.xml.atEnd()) {
        if (reader.xml.readNext() == QXmlStreamReader::StartElement && reader.xml.name() == QLatin1String("si"))
            strings.push_back(stringItem(reader.xml, limits));
    }
    reader.finish();
    return strings;
}

std::vector<NumberKind> readStyles(const ZipArchive& zip, const QString& part, const Limits& limits)
{
    std::vector<NumberKind> kinds;
    if (part.isEmpty())
        return kinds;
    PartReader reader(zip, part, limits.maxSmallPartBytes);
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
            customFormats.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                 isTimeOnlyFormatCode(code) ? NumberKind::Time
                                 : isDateFormatCode(code)   ? NumberKind::Date
                                                            : NumberKind::Number);
        } else if (name == QLatin1String("xf") && sectionName == QLatin1String("cellXfs")) {
            if (kinds.size() >= 65536)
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

// "B12" -> column 1 (0-based); -1 when the reference has no letters or too many.
int referenceColumn(QStringView reference)
{
    int column = 0;
    int letters = 0;
    for (QChar c : reference) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            column = column * 26 + (u - 'A' + 1);
        else if (u >= 'a' && u <= 'z')
            column = column * 26 + (u - 'a' + 1);
        else
            break;
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

QString isoDateText(const QString& value)
{
    // 2024-03-05T08:30:00(.000)(Z): the date, and the time of day unless it is midnight.
    if (value.size() < 10)
        return value;
    const QString date = value.left(10);
    const qsizetype t = value.indexOf(QLatin1Char('T'));
    if (t < 0)
        return date;
    const QString time = value.mid(t + 1, 8);
    return time.isEmpty() || time == QLatin1String("00:00:00") ? date : date + QLatin1Char(' ') + time;
}

class SheetParser {
public:
    SheetParser(const std::vector<QString>& strings, const std::vector<NumberKind>& styles, bool date1904,
                SheetSink& sink, const Limits& limits)
        : m_strings(strings), m_styles(styles), m_date1904(date1904), m_sink(sink), m_limits(limits)
    {
    }

    void parse(PartReader& reader)
    {
        QXmlStreamReader& xml = reader.xml;
        const qint64 total = static_cast<const ZipPartDevice*>(reader.device())->declaredSize();
        bool inSheetData = false;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const QStringView name = xml.name();
                if (name == QLatin1String("c") && m_inRow)
                    cell(xml);
                else if (name == QLatin1String("row") && inSheetData)
                    beginRow(xml);
                else if (name == QLatin1String("sheetData"))
                    inSheetData = true;
            } else if (token == QXmlStreamReader::EndElement) {
                const QStringView name = xml.name();
                if (name == QLatin1String("row") && m_inRow) {
                    endRow();
                    if (++m_rowsSeen % 1024 == 0
                        && !m_sink.progress(static_cast<const ZipPartDevice*>(reader.device())->inflated(), total))
                        throw WorkbookError(Failure::Cancelled);
                } else if (name == QLatin1String("sheetData")) {
                    inSheetData = false;
                }
            }
        }
        reader.finish();
        if (!m_sink.progress(total, total))
            throw WorkbookError(Failure::Cancelled);
    }

private:
    void beginRow(QXmlStreamReader& xml)
    {
        const QStringView r = xml.attributes().value(QLatin1String("r"));
        qint64 number = m_row + 1;
        if (!r.isEmpty()) {
            bool ok = false;
            number = r.toLongLong(&ok);
            if (!ok || number < 1)
                throw WorkbookError(Failure::Damaged, QStringLiteral("row number"));
        }
        if (number <= m_row)
            throw WorkbookError(Failure::Damaged, QStringLiteral("rows out of order"));
        if (number > m_limits.maxXlsxRows)
            throw WorkbookError(Failure::TooManyRows, QString::number(m_limits.maxXlsxRows));
        m_row = number;
        m_inRow = true;
        m_column = -1;
        m_cells.clear();
        m_filled = false;
    }

    void endRow()
    {
        m_inRow = false;
        if (m_filled)
            m_sink.row(m_row, m_cells);
    }

    void cell(QXmlStreamReader& xml)
    {
        const QXmlStreamAttributes attributes = xml.attributes();
        const QStringView reference = attributes.value(QLatin1String("r"));
        int column = reference.isEmpty() ? m_column + 1 : referenceColumn(reference);
        if (column < 0)
            throw WorkbookError(Failure::Damaged, QStringLiteral("cell reference"));
        if (column <= m_column)
            throw WorkbookError(Failure::Damaged, QStringLiteral("cells out of order"));
        if (column >= m_limits.maxColumns)
            throw WorkbookError(Failure::TooManyColumns, QString::number(m_limits.maxColumns), m_row);
        m_column = column;
        const QStringView type = attributes.value(QLatin1String("t"));
        const QStringView styleText = attributes.value(QLatin1String("s"));
        const NumberKind kind = styleKind(styleText);
        const bool inlineString = type == QLatin1String("inlineStr");

        QString value;
        bool hasValue = false;
        for (int depth = 1; depth > 0 && !xml.atEnd();) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == QLatin1String("v")) {
                    value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    hasValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    value = stringItem(xml, m_limits);
                    hasValue = true;
                } else {
                    xml.skipCurrentElement();
                }
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            }
            if (value.size() > 2 * static_cast<qsizetype>(m_limits.maxCellLength) + 64)
                throw WorkbookError(Failure::CellTooLong, {}, m_row);
        }
        if (!hasValue)
            return;

        QString text;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const qulonglong index = QStringView(value).trimmed().toULongLong(&ok);
            if (!ok || index >= m_strings.size())
                throw WorkbookError(Failure::Damaged, QStringLiteral("shared string index"), m_row);
            text = m_strings[index];
        } else if (inlineString || type == QLatin1String("str")) {
            if (!inlineString)
                unescapeText(value);
            text = std::move(value);
        } else if (type == QLatin1String("b")) {
            text = booleanText(QStringView(value).trimmed() == QLatin1String("1"));
        } else if (type == QLatin1String("e")) {
            return;
        } else if (type == QLatin1String("d")) {
            text = isoDateText(value.trimmed());
        } else {
            bool ok = false;
            const double number = QStringView(value).trimmed().toDouble(&ok);
            if (!ok)
                text = std::move(value);
            else if (kind == NumberKind::Number)
                text = numberText(number);
            else
                text = dateText(number, m_date1904, kind == NumberKind::Time);
        }
        if (text.isEmpty())
            return;
        if (text.size() > m_limits.maxCellLength)
            throw WorkbookError(Failure::CellTooLong, {}, m_row);
        if (m_cells.size() <= column)
            m_cells.resize(column + 1);
        m_cells[column] = std::move(text);
        m_filled = true;
    }

    NumberKind styleKind(QStringView styleText) const
    {
        if (styleText.isEmpty())
            return NumberKind::Number;
        bool ok = false;
        const qulonglong style = styleText.toULongLong(&ok);
        return ok && style < m_styles.size() ? m_styles[style] : NumberKind::Number;
    }

    const std::vector<QString>& m_strings;
    const std::vector<NumberKind>& m_styles;
    bool m_date1904;
    SheetSink& m_sink;
    const Limits& m_limits;
    qint64 m_row = 0;
    qint64 m_rowsSeen = 0;
    bool m_inRow = false;
    int m_column = -1;
    bool m_filled = false;
    QList<QString> m_cells;
};

} // namespace

void XlsxReader::read(const QByteArray& bytes, const QString& sheetName, SheetSink& sink, const Limits& limits)
{
    const ZipArchive zip(bytes);
    const Package package = findSheet(zip, sheetName, limits);
    if (!sink.progress(0, 1))
        throw WorkbookError(Failure::Cancelled);
    const std::vector<NumberKind> styles = readStyles(zip, package.stylesPart, limits);
    const std::vector<QString> strings = readSharedStrings(zip, package.sharedStringsPart, limits);
    if (!sink.progress(0, 1))
        throw WorkbookError(Failure::Cancelled);
    PartReader sheet(zip, package.sheetPart, limits.maxPartBytes);
    SheetParser(strings, styles, package.date1904, sink, limits).parse(sheet);
}

} // namespace kelvaro::workbook
