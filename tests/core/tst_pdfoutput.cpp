// Printed pages as PDF, read back with poppler: every value in its box, the brand line on
// every page, nothing else.
#include "printing/fontmap.h"
#include "printing/pageoutput.h"
#include "templates/catalogue.h"

#include "support/poppler.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace kelvaro;

namespace {

// Template geometry is in pixels at 96 per inch and PDF geometry is in points at 72 per inch, so 1
// px is 0.75 pt; a 96 px box is 72 pt.
constexpr qreal kPtPerPx = 72.0 / 96.0;
// 0.3 mm is about 0.85 pt: the slack allowed between poppler's word boxes and the expected boxes.
constexpr qreal kTolerancePt = 0.3 / 25.4 * 72.0; // 0.3 mm

// Sender columns in table order; tokenRow numbers them by index, so 姓名 gets S01 and 日 gets S12.
const QStringList kSenderColumns = {"姓名", "城市", "寄件单位", "邮编", "地址", "手机", "电话", "签名", "备注", "年", "月", "日"};
// Recipient columns in table order, R01 to R11; for example 运单号 gets R10.
const QStringList kRecipientColumns = {"姓名", "城市", "收件单位", "邮编", "地址", "手机", "电话", "内件品名", "数量", "运单号", "备注"};

// Each column holds a short ASCII token of its own: S01..S12, R01..R11 in table order.
RowValues tokenRow(QChar side, const QStringList& columns, const QStringList& emptyColumns = {})
{
    // Columns listed in emptyColumns get no entry at all. For example, i = 3 on side 'S' pads 4 to
    // two digits and gives "S04".
    RowValues row;
    for (int i = 0; i < columns.size(); ++i)
        if (!emptyColumns.contains(columns[i]))
            row.insert(columns[i], QStringLiteral("%1%2").arg(side).arg(i + 1, 2, 10, QLatin1Char('0')));
    return row;
}

using Word = test::poppler::Word;

// Each edge is scaled by 0.75; QRect(100, 40, 200, 20) px becomes (75, 30, 150, 15) pt.
QRectF inPoints(const QRect& px)
{
    return QRectF(px.left() * kPtPerPx, px.top() * kPtPerPx, px.width() * kPtPerPx, px.height() * kPtPerPx);
}

// The outer box grows by the tolerance on all four sides before the test, so a glyph box poking
// out by under about 0.85 pt still counts as inside.
bool within(const QRectF& inner, const QRectF& outer)
{
    return outer.adjusted(-kTolerancePt, -kTolerancePt, kTolerancePt, kTolerancePt).contains(inner);
}

// One PDF page per template of a window.
PageSource everyTemplate(TemplateWindow window, const RowValues& sender, const RowValues& recipient, const PrintState& state)
{
    // Page i, counted from 0, lays out template number i + 1. The lambda captures sender,
    // recipient and state by value, so the source can be called after this function returns. It
    // relies on findTemplate finding every number.
    return {Catalogue::kTemplateCount, [=](int i) { return layoutPage(*findTemplate(window, i + 1), sender, recipient, state); }};
}

} // namespace

class TestPdfOutput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyValueInItsBox_data();
    void everyValueInItsBox();
    void longTextWrapsAndIsCutAtTheBox_data();
    void longTextWrapsAndIsCutAtTheBox();
    void failedWriteLeavesNoFile();
    void fullDiskStopsTheBatchAtTheFailedWrite();

private:
    // One folder for all slots; file names carry the window and shift so rows do not overwrite
    // each other.
    QTemporaryDir m_dir;
};

void TestPdfOutput::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Font substitutions are set before any slot lays out text. The three tools are checked
    // because the poppler helpers run them.
    fonts::installSubstitutions();
    for (const char* tool : {"pdftotext", "pdfinfo", "pdfimages"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), "poppler-utils are needed");
}

// Each row gives a window, a shift in px applied to every box, and the columns left without a
// value on each side.
void TestPdfOutput::everyValueInItsBox_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QPoint>("shift");
    QTest::addColumn<QStringList>("emptySender");
    QTest::addColumn<QStringList>("emptyRecipient");
    QTest::newRow("TDdForm") << int(TemplateWindow::RecipientSingle) << QPoint() << QStringList{} << QStringList{};
    QTest::newRow("TEddForm, some columns empty") << int(TemplateWindow::ImportSingle) << QPoint()
                                                 << QStringList{"邮编", "签名"} << QStringList{"电话", "备注"};
    QTest::newRow("TPdForm") << int(TemplateWindow::RecipientBatch) << QPoint() << QStringList{} << QStringList{};
    QTest::newRow("TPedForm") << int(TemplateWindow::ImportBatch) << QPoint() << QStringList{} << QStringList{};
    // A shift of (11, -9) px moves every expected box 8.25 pt right and 6.75 pt up.
    QTest::newRow("TDdForm shifted") << int(TemplateWindow::RecipientSingle) << QPoint(11, -9) << QStringList{} << QStringList{};
    QTest::newRow("TPedForm shifted") << int(TemplateWindow::ImportBatch) << QPoint(-14, 17) << QStringList{} << QStringList{};
}

void TestPdfOutput::everyValueInItsBox()
{
    QFETCH(int, window);
    QFETCH(QPoint, shift);
    QFETCH(QStringList, emptySender);
    QFETCH(QStringList, emptyRecipient);
    const auto w = static_cast<TemplateWindow>(window);
    const RowValues sender = tokenRow(QLatin1Char('S'), kSenderColumns, emptySender);
    const RowValues recipient = tokenRow(QLatin1Char('R'), kRecipientColumns, emptyRecipient);
    const QString pdf = m_dir.filePath(QStringLiteral("%1-%2-%3.pdf").arg(windowName(w)).arg(shift.x()).arg(shift.y()));
    QString error;
    // The same shift given to the print state is added to every expected box below.
    QVERIFY2(writePdf(pdf, everyTemplate(w, sender, recipient, PrintState{std::nullopt, shift}), &error), qPrintable(error));

    const QList<QSizeF> sizes = test::poppler::pageSizes(pdf);
    const QList<QList<Word>> pages = test::poppler::words(pdf);
    // There is one page per template, and the count is written as 36 here.
    QCOMPARE(sizes.size(), 36);
    QCOMPARE(pages.size(), 36);
    for (int i = 0; i < 36; ++i) {
        const WaybillTemplate& t = *findTemplate(w, i + 1);
        const QString where = QStringLiteral("%1 template %2").arg(windowName(w)).arg(t.number);
        // Paper: width x length in points, Qt rounding to whole points.
        QVERIFY2(qAbs(sizes[i].width() - t.paperWidthMm / 25.4 * 72) <= 1, qPrintable(where));
        QVERIFY2(qAbs(sizes[i].height() - t.paperLengthMm / 25.4 * 72) <= 1, qPrintable(where));

        QList<Word> words = pages[i];
        // The brand line, once, at its place.
        const auto brand = std::find_if(words.begin(), words.end(),
                                        [](const Word& word) { return word.text == QLatin1String("Kelvaro(www.kelvaro.example)"); });
        QVERIFY2(brand != words.end(), qPrintable(where));
        // The brand's left edge must match within tolerance, and the box may reach 1 px (0.75 pt)
        // lower than the brand rectangle.
        const QRectF brandBox = inPoints(t.brandLine.translated(shift));
        QVERIFY2(qAbs(brand->box.left() - brandBox.left()) <= kTolerancePt, qPrintable(where));
        QVERIFY2(within(brand->box, brandBox.adjusted(0, 0, 0, 1 * kPtPerPx)), qPrintable(where));
        // Each matched word is removed, so the leftover check below sees only unexpected words. A
        // token needed by two fields must also be printed twice.
        words.erase(brand);

        // Each field's token inside the field's box; no other word anywhere.
        for (const PrintField& f : t.fields) {
            const RowValues& row = f.side == Side::Sender ? sender : recipient;
            const QString token = row.value(f.column);
            const QRectF box = inPoints(f.rect.translated(shift));
            const QString field = where + QStringLiteral(" field %1 %2").arg(f.number).arg(f.column);
            // A field with no value must stay blank: no word of any kind may even touch its box.
            if (token.isEmpty()) {
                QVERIFY2(std::none_of(words.begin(), words.end(), [&](const Word& word) { return word.box.intersects(box); }),
                         qPrintable(field + QStringLiteral(" is not blank")));
                continue;
            }
            // Text and position are matched together, so a token printed in another field's box is
            // not found here.
            const auto found = std::find_if(words.begin(), words.end(),
                                            [&](const Word& word) { return word.text == token && within(word.box, box); });
            QVERIFY2(found != words.end(), qPrintable(field + QStringLiteral(": no ") + token + QStringLiteral(" in its box")));
            words.erase(found);
        }
        // Whatever remains after the brand and every field's token have been removed is extra
        // print.
        QStringList extra;
        for (const Word& word : words)
            extra << word.text;
        QVERIFY2(extra.isEmpty(), qPrintable(where + QStringLiteral(" prints more: ") + extra.join(QLatin1Char(' '))));
    }

    // Text only: the background picture never reaches the paper.
    const QString images = test::runProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).out;
    // pdfimages -list prints two header lines and then one line per image, so exactly two lines
    // means no picture was embedded.
    QCOMPARE(images.trimmed().split(QLatin1Char('\n')).size(), 2); // the list's two header lines
}

// Each row gives the window, the template number, the field number and the number of lines the
// layout should keep.
void TestPdfOutput::longTextWrapsAndIsCutAtTheBox_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("lines");
    QTest::newRow("template 1 recipient 地址, 42 px") << int(TemplateWindow::RecipientSingle) << 1 << 11 << 2;
    QTest::newRow("template 15 recipient 地址, 49 px") << int(TemplateWindow::RecipientSingle) << 15 << 13 << 3;
    QTest::newRow("template 1 sender 地址, one line") << int(TemplateWindow::RecipientSingle) << 1 << 5 << 1;
    QTest::newRow("template 20 内件品名, 61 px") << int(TemplateWindow::RecipientSingle) << 20 << 14 << 4;
    QTest::newRow("template 20 内件品名 in TPdForm, 22 px") << int(TemplateWindow::RecipientBatch) << 20 << 14 << 1;
    QTest::newRow("template 15 large city, 73 px") << int(TemplateWindow::RecipientSingle) << 15 << 22 << 1;
}

void TestPdfOutput::longTextWrapsAndIsCutAtTheBox()
{
    QFETCH(int, window);
    QFETCH(int, number);
    QFETCH(int, field);
    QFETCH(int, lines);
    const WaybillTemplate& t = *findTemplate(static_cast<TemplateWindow>(window), number);
    const PrintField& f = *t.field(field);
    QStringList tokens;
    // The 80 tokens A01 to A80 are far more than any of these boxes holds, so every case must cut
    // the text.
    for (int i = 1; i <= 80; ++i)
        tokens << QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0'));
    RowValues row;
    row.insert(f.column, tokens.join(QLatin1Char(' ')));
    // The row is given to the side the field reads from; the other side is empty.
    const PageLayout page = f.side == Side::Sender ? layoutPage(t, row, {}) : layoutPage(t, {}, row);
    const FieldLayout& laid = *page.field(field);
    // The layout's own line count is checked before the PDF is read.
    QCOMPARE(static_cast<int>(laid.lines.size()), lines);

    const QString pdf = m_dir.filePath(QStringLiteral("long-%1-%2.pdf").arg(number).arg(field));
    QVERIFY(writePdf(pdf, singlePage(page)));
    const QList<QList<Word>> pages = test::poppler::words(pdf);
    QCOMPARE(pages.size(), 1);
    // Group the printed tokens into lines by their top; read them in order.
    std::map<int, QStringList> printedLines;
    // Only the long text's tokens start with 'A'. Every other word on the page, such as the brand
    // line, is skipped.
    for (const Word& word : pages[0]) {
        if (!word.text.startsWith(QLatin1Char('A')))
            continue;
        // The recipient's 城市 may print twice: the other box has its own copy.
        const bool inTwin = std::any_of(t.fields.begin(), t.fields.end(), [&](const PrintField& other) {
            return other.number != f.number && other.side == f.side && other.column == f.column && within(word.box, inPoints(other.rect));
        });
        if (inTwin)
            continue;
        QVERIFY2(within(word.box, inPoints(f.rect)), qPrintable(QStringLiteral("%1 at %2,%3-%4,%5 pt outside the box")
                                                                    .arg(word.text)
                                                                    .arg(word.box.left())
                                                                    .arg(word.box.top())
                                                                    .arg(word.box.right())
                                                                    .arg(word.box.bottom())));
        // Lines are keyed by their top in tenths of a point; a top of 123.46 pt gives key 1235.
        // Because std::map orders its keys, the lines are read from top to bottom.
        printedLines[qRound(word.box.top() * 10)] << word.text;
    }
    QCOMPARE(static_cast<int>(printedLines.size()), lines);
    // The paper gets the layout's lines, and they are the text's beginning, in order.
    QStringList printed;
    int i = 0;
    for (const auto& [top, words] : printedLines) {
        // The layout line is trimmed because its text may keep spaces at its ends, while the
        // joined words have none.
        QCOMPARE(words.join(QLatin1Char(' ')), laid.lines[static_cast<size_t>(i++)].text.trimmed());
        printed += words;
    }
    // Fewer than 80 tokens shows that the text was cut. Comparing with the first n tokens shows
    // that none was skipped or reordered.
    QVERIFY(printed.size() < tokens.size());
    QCOMPARE(printed, tokens.mid(0, printed.size()));
}

void TestPdfOutput::failedWriteLeavesNoFile()
{
    QTemporaryDir dir;
    const PageLayout page = layoutPage(*findTemplate(TemplateWindow::RecipientSingle, 1), {}, {});
    // The subfolder is never created, so the file cannot be opened.
    const QString missingFolder = dir.filePath(QStringLiteral("no-such-folder/out.pdf"));
    QString error;
    QVERIFY(!writePdf(missingFolder, singlePage(page), &error));
    // The error message must name the full path that failed.
    QVERIFY2(error.contains(QStringLiteral("无法在“%1”所在的文件夹中建立文件：文件夹不存在").arg(missingFolder)), qPrintable(error));
    QVERIFY(!QFileInfo::exists(missingFolder));
    error.clear();
    // The PNG writer must fail on the same missing folder and report an error too.
    QVERIFY(!writePng(missingFolder + QStringLiteral(".png"), renderPageImage(page), &error));
    QVERIFY(!error.isEmpty());

    // An empty page source makes no file either.
    QVERIFY(!writePdf(dir.filePath(QStringLiteral("nothing.pdf")), PageSource{}, &error));
    // The folder must still be empty: no PDF, PNG or empty-source file was left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestPdfOutput::fullDiskStopsTheBatchAtTheFailedWrite()
{
    // A disk that fills up: no file of this process may grow beyond 64 KiB (the write fails
    // with EFBIG, as a full disk fails with ENOSPC), while the batch needs far more.
    QTemporaryDir dir;
    const WaybillTemplate& waybill = *findTemplate(TemplateWindow::RecipientBatch, 15);
    RowValues recipient;
    for (const QString& column : {QStringLiteral("姓名"), QStringLiteral("地址"), QStringLiteral("备注")})
        recipient.insert(column, QStringLiteral("满盘测试").repeated(8));
    // With this many pages and long text, the output grows well past 64 KiB, as the last check
    // confirms.
    constexpr int kPages = 400;
    int laidOut = 0;
    // laidOut counts each page the writer asks for, which shows how far the job ran before it
    // stopped.
    const PageSource source{kPages, [&](int) {
                                ++laidOut;
                                return layoutPage(waybill, {}, recipient);
                            }};
    const QString pdf = dir.filePath(QStringLiteral("batch.pdf"));

    // Once RLIMIT_FSIZE is reached, a write fails with EFBIG and the kernel sends SIGXFSZ, whose
    // default action ends the process.
    rlimit before{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
    rlimit small = before;
    small.rlim_cur = 64 * 1024;
    // SIGXFSZ is ignored before the limit is lowered, so the write returns an error instead of
    // killing the test.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    QString error;
    const bool written = writePdf(pdf, source, &error);
    // The limit and the handler are restored before any QVERIFY, because a failing QVERIFY returns
    // at once and would otherwise leave them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!written);
    QVERIFY2(error.contains(QStringLiteral("无法写入“%1”：文件超过了磁盘允许的大小").arg(pdf)), qPrintable(error));
    // The job ended soon after the first write that failed, not after all 400 pages.
    QVERIFY2(laidOut < kPages / 2, qPrintable(QString::number(laidOut)));
    // The partly written batch file must have been removed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());

    // The same batch on a disk with room is complete, so the limit above is what stopped it.
    laidOut = 0;
    // The same source is reused, with the counter reset, so the second run counts its own pages.
    QVERIFY2(writePdf(pdf, source, &error), qPrintable(error));
    QCOMPARE(laidOut, kPages);
    // A finished file over 64 KiB shows that the batch really exceeds the limit used above.
    QVERIFY(QFileInfo(pdf).size() > 64 * 1024);
}

// QTEST_MAIN supplies main, which runs every private slot in declaration order.
QTEST_MAIN(TestPdfOutput)
#include "tst_pdfoutput.moc"
