// kelvaro render on a temporary data.mdb, its output read back with poppler and QImage;
// full disks and killed runs judged by qpdf, pdfinfo and pngcheck.
#include "support/poppler.h"
#include "support/smalldisk.h"
#include "support/testdatabase.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

using Result = kelvaro::test::ProcessResult;
using Word = kelvaro::test::poppler::Word;

// Returns poppler's words for the PDF as one list per page, indexed by page.
QList<QList<Word>> pdfWords(const QString& pdf)
{
    return kelvaro::test::poppler::words(pdf);
}

// Keeps only each word's text and sorts it, so comparisons ignore where words sit on the page.
// This is why expected pages list their words alphabetically, e.g. "RADDR1 RNAME1 SADDR1 SMOB1
// SNAME1".
QStringList texts(const QList<Word>& words)
{
    QStringList list;
    for (const Word& w : words)
        list << w.text;
    list.sort();
    return list;
}

// Counts pixels inside the rectangle whose gray value is below 200 of 255. QRect's right and
// bottom are inclusive, so QRect(72, 64, 308, 20) covers x 72..379 and y 64..83, which is 6,160
// pixels.
int inkPixels(const QImage& image, const QRect& area)
{
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ink += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
    return ink;
}

// The brand line every waybill page carries, which poppler reads back as one word.
// pagesOfEachWindow expects it exactly once per page.
const QString kBrand = QStringLiteral("Kelvaro(www.kelvaro.example)");

// Lists every entry of the folder, hidden and system ones included, in sorted order. A temporary
// file whose name starts with a dot, or one that is not a regular file, still shows up.
QStringList listing(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// What a program we did not write finds wrong with a finished output; empty when nothing.
// A PDF must pass qpdf's check and have `pages` pages by pdfinfo; a PNG must pass pngcheck
// (every chunk's CRC, the image data inflated whole, IEND present).
QString judged(const QString& file, int pages)
{
    // The checker is chosen by extension alone: any name not ending in .pdf goes to pngcheck.
    const bool pdf = file.endsWith(QLatin1String(".pdf"));
    const Result check = kelvaro::test::runProgram(pdf ? QStringLiteral("qpdf") : QStringLiteral("pngcheck"),
                                                   pdf ? QStringList{"--check", file} : QStringList{file});
    // On a failed check, returns the tool's name, its exit code and both of its outputs run
    // together.
    if (check.code != 0)
        return QStringLiteral("%1 %2: %3%4").arg(pdf ? "qpdf" : "pngcheck").arg(check.code).arg(check.out, check.err);
    // The page count is compared only for a PDF. For a PNG the pages argument plays no part, which
    // is why PNG rows pass 0.
    if (pdf && kelvaro::test::poppler::pageSizes(file).size() != pages)
        return QStringLiteral("pdfinfo: %1 pages, not %2").arg(kelvaro::test::poppler::pageSizes(file).size()).arg(pages);
    return {};
}

} // namespace

class TestRenderCommand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pagesOfEachWindow_data();
    void pagesOfEachWindow();
    void shiftMovesEveryLine();
    void pngPagesAndScreen();
    void failures_data();
    void failures();
    void pngFailures_data();
    void pngFailures();
    void printerData();
    void outputThatIsTheDatabase_data();
    void outputThatIsTheDatabase();
    void fullDisk_data();
    void fullDisk();
    void killedRenderLeavesNothingForLong();

private:
    // Prefixes the arguments with "render" and runs the program in the shared database's folder,
    // unless another folder is given.
    Result render(const QStringList& arguments, const QString& folder = {});
    // Path of a file beside the shared database, where most outputs of these tests are written.
    QString out(const QString& name) const { return m_db.folder() + QLatin1Char('/') + name; }

    // Filled once in initTestCase and shared by every slot. This is why the row counts in expected
    // messages (three recipients, two senders, an empty excel book) hold in every test.
    kelvaro::test::TestDatabase m_db;
};

Result TestRenderCommand::render(const QStringList& arguments, const QString& folder)
{
    return kelvaro::test::runProgram(qEnvironmentVariable("KELVARO_EXECUTABLE"), QStringList{QStringLiteral("render")} + arguments,
                                     folder.isEmpty() ? m_db.folder() : folder);
}

void TestRenderCommand::initTestCase()
{
    QVERIFY(m_db.isValid());
    // Two senders, three recipients, an empty import book. Tokens are ASCII so that
    // pdftotext reads them back whatever the font.
    m_db.insert(QStringLiteral("outr"), {
        {{"姓名", "SNAME1"}, {"手机", "SMOB1"}, {"地址", "SADDR1"}, {"备注", "SNOTE1"}},
        {{"姓名", "SNAME2"}, {"手机", "SMOB2"}, {"地址", "SADDR2"}},
    });
    // RWAY1 and the sender's SNOTE1 appear in no expected page, so the templates tested here leave
    // those fields off.
    m_db.insert(QStringLiteral("inr"), {
        {{"姓名", "RNAME1"}, {"地址", "RADDR1"}, {"运单号", "RWAY1"}},
        {{"姓名", "RNAME2"}, {"地址", "RADDR2"}},
        {{"姓名", "RNAME3"}, {"地址", "RADDR3"}},
    });
}

void TestRenderCommand::pagesOfEachWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("pages"); // the words of each page, space separated, the brand line aside
    QTest::newRow("single, first rows") << QStringList{"--template", "1"} << QStringList{"RADDR1 RNAME1 SADDR1 SMOB1 SNAME1"};
    // --row and --sender-row count from 1. Here 3 and 2 pick RNAME3 and SNAME2, the last row of
    // each table.
    QTest::newRow("single, chosen rows") << QStringList{"--template", "1", "--row", "3", "--sender-row", "2"}
                                         << QStringList{"RADDR3 RNAME3 SADDR2 SMOB2 SNAME2"};
    QTest::newRow("batch: a page per row in order")
        << QStringList{"--template", "26", "--batch", "--source", "inr", "--sender-row", "2"}
        << QStringList{"RADDR1 RNAME1 SADDR2 SMOB2 SNAME2", "RADDR2 RNAME2 SADDR2 SMOB2 SNAME2", "RADDR3 RNAME3 SADDR2 SMOB2 SNAME2"};
    // In batch mode, --row 9 is not refused even though only three rows exist. All three rows
    // still print in order.
    QTest::newRow("batch: --row plays no part") << QStringList{"--template", "26", "--batch", "--row", "9"}
                                                << QStringList{"RADDR1 RNAME1 SADDR1 SMOB1 SNAME1", "RADDR2 RNAME2 SADDR1 SMOB1 SNAME1",
                                                               "RADDR3 RNAME3 SADDR1 SMOB1 SNAME1"};
    // An empty import book in batch mode still gives one page, printing the sender alone, rather
    // than no page at all.
    QTest::newRow("batch of an empty import book: the sender alone") << QStringList{"--template", "9", "--batch", "--source", "excel"}
                                                                     << QStringList{"SADDR1 SMOB1 SNAME1"};
    QTest::newRow("single from an empty import book") << QStringList{"--template", "12", "--source", "excel"}
                                                      << QStringList{"SADDR1 SMOB1 SNAME1"};
    // Template 24 prints the sender's signature in place of the name.
    QTest::newRow("template 24") << QStringList{"--template", "24"} << QStringList{"RADDR1 RNAME1 SADDR1 SMOB1"};
}

void TestRenderCommand::pagesOfEachWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, pages);
    const QString pdf = out(QStringLiteral("pages.pdf"));
    // The old output is removed first, so a render that wrote nothing cannot pass on an earlier
    // run's file.
    QFile::remove(pdf);
    const Result r = render(arguments + QStringList{"-o", pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QList<QList<Word>> read = pdfWords(pdf);
    QCOMPARE(read.size(), pages.size());
    for (int i = 0; i < pages.size(); ++i) {
        QStringList words = texts(read[i]);
        // removeAll returns how many it removed, so exactly one brand word per page is required.
        // The remaining words are then compared, joined by spaces.
        QCOMPARE(words.removeAll(kBrand), 1);
        QCOMPARE(words.join(QLatin1Char(' ')), pages[i]);
    }
}

void TestRenderCommand::shiftMovesEveryLine()
{
    const QString plain = out(QStringLiteral("plain.pdf")), shifted = out(QStringLiteral("shifted.pdf"));
    QCOMPARE(render({"--template", "15", "-o", plain}).code, 0);
    QCOMPARE(render({"--template", "15", "--shift-x", "10", "--shift-y", "-6", "-o", shifted}).code, 0);
    // value(0) gives an empty list when a PDF has no first page, so the size checks below fail
    // instead of indexing out of range.
    const QList<Word> before = pdfWords(plain).value(0), after = pdfWords(shifted).value(0);
    QCOMPARE(after.size(), before.size());
    // At least six words are required, so the shift is checked on more than a stray word.
    QVERIFY(before.size() >= 6);
    for (const Word& b : before) {
        // Words are matched by their text. If a text occurs twice, the first match in the shifted
        // page is used.
        const auto a = std::find_if(after.begin(), after.end(), [&](const Word& w) { return w.text == b.text; });
        QVERIFY(a != after.end());
        // 10 px right and 6 px up: 7.5 pt and 4.5 pt.
        QVERIFY2(qAbs(a->box.left() - b.box.left() - 7.5) < 0.05 && qAbs(a->box.top() - b.box.top() + 4.5) < 0.05,
                 qPrintable(b.text));
    }
}

void TestRenderCommand::pngPagesAndScreen()
{
    const QString print96 = out(QStringLiteral("p96.png")), print200 = out(QStringLiteral("p200.png"));
    const QString screen = out(QStringLiteral("screen.png")), single2 = out(QStringLiteral("single2.png")),
                  batch2 = out(QStringLiteral("batch2.png"));
    QCOMPARE(render({"--template", "1", "-o", print96}).code, 0);
    QCOMPARE(render({"--template", "1", "--dpi", "200", "-o", print200}).code, 0);
    QCOMPARE(render({"--template", "1", "--screen", "-o", screen}).code, 0);
    QCOMPARE(render({"--template", "1", "--row", "2", "-o", single2}).code, 0);
    QCOMPARE(render({"--template", "1", "--batch", "--row", "2", "-o", batch2}).code, 0);

    const QImage p96(print96), p200(print200), shown(screen);
    // 230 mm is 9.055 in, and 9.055 × 96 ≈ 869.3, truncated to 869. 127 mm is exactly 5 in, giving
    // 480.
    QCOMPARE(p96.size(), QSize(869, 480)); // 230 x 127 mm at 96 dpi
    // At 200 dpi: 9.055 × 200 ≈ 1,811 and 5 × 200 = 1,000.
    QCOMPARE(p200.size(), QSize(1811, 1000));
    QCOMPARE(shown.size(), QSize(869, 480));
    // The screen shows the drawn form (its frame near the edge); paper gets none of it.
    const QRect frameEdge(0, 200, 8, 80);
    QVERIFY(inkPixels(shown, frameEdge) > 0);
    QCOMPARE(inkPixels(p96, frameEdge), 0);
    // Brand line at (72, 64) on both.
    QVERIFY(inkPixels(p96, QRect(72, 64, 308, 20)) > 100);
    // The 96-dpi rectangle scaled by 200/96: 72→150, 64→133, 308→641, 20→42. The ink threshold
    // grows with the roughly 4.3 times larger area.
    QVERIFY(inkPixels(p200, QRect(150, 133, 641, 42)) > 400);
    // A batch page of a row is the single waybill of that row, and another row differs.
    QCOMPARE(QImage(batch2), QImage(single2));
    // p96 shows row 1, so a page showing row 2 must differ from it.
    QVERIFY(QImage(single2) != p96);
}

void TestRenderCommand::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("template 0") << QStringList{"--template", "0"} << 1 << "没有模板 0";
    QTest::newRow("template 37") << QStringList{"--template", "37"} << 1 << "没有模板 37";
    // inr holds three rows, so row 4 is the first row past the end.
    QTest::newRow("row past the end") << QStringList{"--template", "1", "--row", "4"} << 1 << "只有 3 行，没有第 4 行";
    QTest::newRow("sender row past the end") << QStringList{"--template", "1", "--sender-row", "3"} << 1 << "寄件人数据（outr）只有 2 行";
    QTest::newRow("row of an empty import book") << QStringList{"--template", "1", "--source", "excel", "--row", "2"} << 1
                                                 << "导入数据（excel）只有 0 行";
    QTest::newRow("row 0") << QStringList{"--template", "1", "--row", "0"} << 1 << "行号 0 无效";
    QTest::newRow("row not a number") << QStringList{"--template", "1", "--row", "x"} << 1 << "不是整数";
    // 2147483648 is 2^31, one more than the largest int. The next row uses -2147483649, one less
    // than the smallest.
    QTest::newRow("shift of 2^31") << QStringList{"--template", "1", "--shift-x", "2147483648"} << 1
                                   << "选项 --shift-x 的值“2147483648”超出范围";
    QTest::newRow("shift below -2^31") << QStringList{"--template", "1", "--shift-y", "-2147483649"} << 1
                                       << "选项 --shift-y 的值“-2147483649”超出范围";
    // Twenty nines exceed even the 64-bit maximum of about 9.2 × 10^18. The value must be refused
    // as out of range, not as "not an integer".
    QTest::newRow("row of 20 digits") << QStringList{"--template", "1", "--row", "99999999999999999999"} << 1 << "超出范围";
    QTest::newRow("unknown source") << QStringList{"--template", "1", "--source", "outr"} << 1 << "数据来源“outr”无效";
    QTest::newRow("screen into a PDF") << QStringList{"--template", "1", "--screen"} << 1 << "只用于 PNG";
    // Code 2 marks a command line of the wrong shape, answered with the usage text. Code 1 marks a
    // well-formed line whose value is refused.
    QTest::newRow("unknown option") << QStringList{"--template", "1", "--colour", "red"} << 2 << "用法：kelvaro";
    QTest::newRow("no template") << QStringList{"--row", "1"} << 2 << "用法：kelvaro";
    QTest::newRow("template not a number") << QStringList{"--template", "x"} << 1 << "选项 --template 的值“x”不是整数";
    // A value is the next argument, whatever it looks like.
    QTest::newRow("row -1") << QStringList{"--template", "1", "--row", "-1"} << 1 << "行号 -1 无效";
    QTest::newRow("sender row 0") << QStringList{"--template", "1", "--sender-row", "0"} << 1 << "寄件人行号 0 无效";
    QTest::newRow("an option as the value of --row") << QStringList{"--template", "1", "--row", "--batch"} << 1
                                                     << "选项 --row 的值“--batch”不是整数";
    // A lone "-5" is not taken as a number. With no option before it, it is an unknown argument
    // and gets the usage text.
    QTest::newRow("a negative number alone") << QStringList{"--template", "1", "-5"} << 2 << "用法：kelvaro";
    QTest::newRow("a long option with one dash") << QStringList{"-template", "1"} << 2 << "用法：kelvaro";
    QTest::newRow("an option of list") << QStringList{"--template", "1", "--search", "姓名", "x"} << 2 << "用法：kelvaro";
    QTest::newRow("a value to a switch") << QStringList{"--template", "1", "--batch=yes"} << 2 << "用法：kelvaro";
    QTest::newRow("an operand") << QStringList{"--template", "1", "extra"} << 2 << "用法：kelvaro";
    QTest::newRow("options after --") << QStringList{"--template", "1", "--"} << 2 << "用法：kelvaro";
    QTest::newRow("help") << QStringList{"--help"} << 2 << "用法：kelvaro";
    QTest::newRow("an option given twice") << QStringList{"--template", "1", "--row", "1", "--row", "2"} << 2 << "用法：kelvaro";
    QTest::newRow("a switch given twice") << QStringList{"--template", "1", "--batch", "--batch"} << 2 << "用法：kelvaro";
    // failures appends its own -o, so this row names two outputs.
    QTest::newRow("the output given twice") << QStringList{"--template", "1", "-o", "other.pdf"} << 2 << "用法：kelvaro";
}

void TestRenderCommand::pngFailures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // The range 24 to 1200 is inclusive, so 23 and 1201 are the nearest values outside it.
    QTest::newRow("dpi 23") << QStringList{"--template", "1", "--dpi", "23"} << "分辨率 23 无效：只能是 24 到 1200 dpi";
    QTest::newRow("dpi 1201") << QStringList{"--thermal", "--dpi", "1201"} << "分辨率 1201 无效：只能是 24 到 1200 dpi";
    QTest::newRow("dpi not a number") << QStringList{"--template", "1", "--dpi", "300dpi"} << "选项 --dpi 的值“300dpi”不是整数";
    QTest::newRow("screen with dpi") << QStringList{"--thermal", "--screen", "--dpi", "96"} << "不能与 --dpi 同用";
}

void TestRenderCommand::pngFailures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const QString png = out(QStringLiteral("failed.png"));
    const Result r = render(arguments + QStringList{"-o", png});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // A refused PNG render must create no file at the named path.
    QVERIFY(!QFileInfo::exists(png));
}

void TestRenderCommand::printerData()
{
    // The job a label printer gets: a label for every row of the batch, at the resolution
    // asked for, in the language the file's name asks for.
    const QString tspl = out(QStringLiteral("labels.tspl"));
    Result r = render({"--thermal", "--batch", "-o", tspl});
    QCOMPARE(r.code, 0);
    QFile t(tspl);
    QVERIFY(t.open(QIODevice::ReadOnly));
    const QByteArray job = t.readAll();
    // The TSPL job opens with SIZE in millimetres and uses CRLF line ends. Each label has one CLS
    // and one PRINT 1,1, so three of each means one label per row of the three-row batch.
    QVERIFY(job.startsWith("SIZE 100.01 mm,180.45 mm\r\nGAP "));
    QCOMPARE(job.count("\r\nCLS\r\n"), 3);
    QCOMPARE(job.count("\r\nPRINT 1,1\r\n"), 3);

    const QString zpl = out(QStringLiteral("label.zpl"));
    r = render({"--thermal", "--dpi", "300", "-o", zpl});
    QCOMPARE(r.code, 0);
    QFile z(zpl);
    QVERIFY(z.open(QIODevice::ReadOnly));
    const QByteArray label = z.readAll();
    // ^XA starts a ZPL label, so one means one label. ^PW and ^LL are width and length in dots at
    // 300 dpi: 100.01 mm ≈ 3.937 in × 300 ≈ 1,181, and 180.45 mm ≈ 7.104 in × 300 ≈ 2,131.
    QCOMPARE(label.count("^XA"), 1);
    QVERIFY(label.contains("^PW1181^LL2131"));

    const struct {
        QStringList arguments;
        QString message;
    } refused[] = {
        {{"--template", "1", "-o", out(QStringLiteral("waybill.tspl"))}, QStringLiteral("只用于热敏标签")},
        {{"--thermal", "--dpi", "250", "-o", out(QStringLiteral("x.zpl"))}, QStringLiteral("只能是 203 或 300 dpi")},
        {{"--thermal", "--screen", "-o", out(QStringLiteral("x.tspl"))}, QStringLiteral("--screen 只用于 PNG")},
    };
    for (const auto& c : refused) {
        const Result failed = render(c.arguments);
        QCOMPARE(failed.code, 1);
        QVERIFY2(failed.err.contains(c.message), qPrintable(failed.err));
        // The output named by the last argument must not exist after a refusal.
        QVERIFY(!QFileInfo::exists(c.arguments.last()));
    }
}

void TestRenderCommand::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    const QString pdf = out(QStringLiteral("failed.pdf"));
    const Result r = render(arguments + QStringList{"-o", pdf});
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // No row may create the output, whatever its exit code.
    QVERIFY(!QFileInfo::exists(pdf));

    // The checks below do not depend on the row's arguments, so they run under the first row's tag
    // only.
    if (QTest::currentDataTag() == QLatin1String("template 0")) {
        // Beyond the options: no output file named, an unwritable path, a missing database.
        QCOMPARE(render({"--template", "1"}).code, 2);
        QCOMPARE(render({"--template", "1", "-o"}).code, 2);
        const QString unwritable = out(QStringLiteral("no-such-folder/out.pdf"));
        const Result denied = render({"--template", "1", "-o", unwritable});
        QCOMPARE(denied.code, 1);
        QVERIFY2(denied.err.contains(QStringLiteral("无法在“%1”所在的文件夹中建立文件：文件夹不存在").arg(unwritable)),
                 qPrintable(denied.err));
        // An extension the program does not write, .txt, is refused with code 1, and no file is
        // made.
        const Result badType = render({"--template", "1", "-o", out(QStringLiteral("page.txt"))});
        QCOMPARE(badType.code, 1);
        QVERIFY(!QFileInfo::exists(out(QStringLiteral("page.txt"))));
        // A folder named like the output stays as it was.
        const QString folder = out(QStringLiteral("folder.pdf"));
        QVERIFY(QDir().mkpath(folder));
        const Result intoFolder = render({"--template", "1", "-o", folder});
        QCOMPARE(intoFolder.code, 1);
        QVERIFY2(intoFolder.err.contains(QStringLiteral("“%1”是一个文件夹").arg(folder)), qPrintable(intoFolder.err));
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(QDir(folder).isEmpty());
        // A failed render leaves an earlier output file untouched.
        const QString earlier = out(QStringLiteral("earlier.pdf"));
        {
            QFile f(earlier);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier output");
        }
        QCOMPARE(render({"--template", "37", "-o", earlier}).code, 1);
        QFile kept(earlier);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("earlier output"));
        QTemporaryDir empty;
        // The run uses an empty working folder, so it finds no data.mdb. The error names the
        // missing file, and the folder must stay empty: no database, journal or output is created.
        const Result noDatabase = render({"--template", "1", "-o", empty.filePath(QStringLiteral("x.pdf"))}, empty.path());
        QCOMPARE(noDatabase.code, 1);
        QVERIFY2(noDatabase.err.contains(QStringLiteral("data.mdb")), qPrintable(noDatabase.err));
        QCOMPARE(QDir(empty.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
}

void TestRenderCommand::outputThatIsTheDatabase_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("output");
    // link: "symbolic NAME -> WHERE" or "hard NAME", made in the database's folder.
    QTest::newRow("symbolic link") << "symbolic out.pdf -> data.mdb" << "out.pdf";
    // %1 is filled with the database folder's own name, so the link leads out of the folder and
    // back into it.
    QTest::newRow("link through the folder") << "symbolic up.png -> ../%1/data.mdb" << "up.png";
    QTest::newRow("hard link") << "hard out.pdf" << "out.pdf";
    // The database's journal must be guarded like the database itself.
    QTest::newRow("link to its journal") << "symbolic journal.pdf -> data.mdb-journal" << "journal.pdf";
}

void TestRenderCommand::outputThatIsTheDatabase()
{
    QFETCH(QString, link);
    QFETCH(QString, output);
    const QString database = m_db.path();
    const QString folderName = QFileInfo(m_db.folder()).fileName();
    // section(' ', 1) drops the leading "symbolic" or "hard". Splitting the rest on " -> " gives
    // the name and the link target, e.g. ["out.pdf", "data.mdb"]. A hard link has only parts[0].
    const QStringList parts = link.section(QLatin1Char(' '), 1).split(QStringLiteral(" -> "));
    const QString name = out(parts[0]);
    // A hard link names the database file itself. A symbolic link stores its target text as
    // written, resolved from the database's folder.
    if (link.startsWith(QLatin1String("hard")))
        QVERIFY(::link(QFile::encodeName(database).constData(), QFile::encodeName(name).constData()) == 0);
    else
        QVERIFY(::symlink(QFile::encodeName(parts[1].arg(folderName)).constData(), QFile::encodeName(name).constData()) == 0);
    // Removes the link when the slot ends, including when a QVERIFY returns early, so later slots
    // find the shared folder as before.
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } remove{name};

    QFile file(database);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The database's bytes before the attempts, compared after all three.
    const QByteArray before = file.readAll();
    file.close();
    // Relative to the folder, absolute, and with a detour through "..".
    for (const QString& target : {output, out(output), QStringLiteral("../%1/./%2").arg(folderName, output)}) {
        const Result r = render({"--template", "15", "-o", target});
        QCOMPARE(r.code, 1);
        // On Unix, toNativeSeparators leaves the path unchanged, so the message repeats each
        // spelling exactly as given.
        QVERIFY2(r.err.contains(QStringLiteral("“%1”就是正在使用的数据库文件，不能写在它上面。").arg(QDir::toNativeSeparators(target))), qPrintable(r.err));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // No journal may be left beside the database, and inr must still hold its three rows.
    QVERIFY(!QFileInfo::exists(database + QStringLiteral("-journal")));
    QCOMPARE(m_db.count(QStringLiteral("inr")), 3);
}

void TestRenderCommand::fullDisk_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("pages"); // of a PDF
    // Each output is larger than the 4 KiB the full disk has left.
    QTest::newRow("waybill PDF") << QStringList{"--template", "15"} << "x.pdf" << 1;
    QTest::newRow("waybill PDF, batch") << QStringList{"--template", "15", "--batch"} << "x.pdf" << 3;
    // At 300 dpi the PNG is large enough to exceed what the full disk has left.
    QTest::newRow("waybill PNG") << QStringList{"--template", "15", "--dpi", "300"} << "x.png" << 0;
    QTest::newRow("label PDF") << QStringList{"--thermal"} << "x.pdf" << 1;
    QTest::newRow("label PDF, batch") << QStringList{"--thermal", "--batch"} << "x.pdf" << 3;
    QTest::newRow("label PNG") << QStringList{"--thermal", "--dpi", "300"} << "x.png" << 0;
}

void TestRenderCommand::fullDisk()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(int, pages);
    {
        // 8 KiB of disk, half of it taken by an earlier output under the name.
        kelvaro::test::SmallDisk full(QStringLiteral("size=8k"));
        if (!full.mounted())
            QSKIP(qPrintable(QStringLiteral("a tmpfs cannot be mounted here: ") + full.error()));
        const QString target = full.filePath(output);
        {
            QFile earlier(target);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            // 14 is the length of "earlier output". The file takes disk space on the small tmpfs
            // before the render starts.
            QCOMPARE(earlier.write("earlier output"), 14);
        }
        const Result r = render(arguments + QStringList{"-o", target});
        QCOMPARE(r.code, 1);
        // The render must stop with code 1 and a disk-full message naming the target.
        QVERIFY2(r.err.contains(QStringLiteral("无法写入“%1”：磁盘已满").arg(target)), qPrintable(r.err));
        // The earlier file as it was, and nothing beside it.
        QCOMPARE(listing(full.path()), QStringList{output});
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("earlier output"));
    }
    // With room, the same output is whole; so the small disk is what stopped it.
    kelvaro::test::SmallDisk roomy(QStringLiteral("size=16m"));
    QVERIFY2(roomy.mounted(), qPrintable(roomy.error()));
    const QString target = roomy.filePath(output);
    const Result r = render(arguments + QStringList{"-o", target});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(listing(roomy.path()), QStringList{output});
    QVERIFY2(QFileInfo(target).size() > 4096, qPrintable(QString::number(QFileInfo(target).size())));
    // judged has outside tools check the file is whole and, for a PDF, has the expected page
    // count.
    const QString fault = judged(target, pages);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestRenderCommand::killedRenderLeavesNothingForLong()
{
    kelvaro::test::TestDatabase big;
    QVERIFY(big.isValid());
    big.insert(QStringLiteral("outr"), {{{"姓名", "SNAME1"}}});
    // A recursive query inserts 500 recipients, RNAME1 to RNAME500 with RADDR1 to RADDR500, so the
    // batch runs through 500 pages.
    big.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                            "INSERT INTO inr(姓名, 地址) SELECT 'RNAME' || i, 'RADDR' || i FROM n"));
    QTemporaryDir outputs;
    const QString folder = outputs.path();
    // A batch of 500 waybills into the folder, held still (SIGSTOP) as soon as anything of
    // it shows there: what shows is its temporary file, never the chosen name.
    QProcess running;
    // Records the folder's entries, starts a batch render into the named file, then polls until a
    // new entry appears or the process ends. If an entry appeared, the process is stopped with
    // SIGSTOP and that entry's name is returned. If the process ended first or time ran out, the
    // result is empty.
    const auto startBatch = [&](const QString& name) -> QString {
        const QStringList before = listing(folder);
        running.setWorkingDirectory(big.folder());
        running.start(qEnvironmentVariable("KELVARO_EXECUTABLE"), {"render", "--template", "15", "--batch", "-o", folder + "/" + name});
        QString shown;
        const bool seen = QTest::qWaitFor(
            [&] {
                for (const QString& entry : listing(folder))
                    if (!before.contains(entry))
                        shown = entry;
                return !shown.isEmpty() || running.state() == QProcess::NotRunning;
            },
            120000);
        // Stops the process only when a new entry was seen. An empty result makes the callers'
        // checks fail.
        if (seen && !shown.isEmpty())
            ::kill(pid_t(running.processId()), SIGSTOP);
        return shown;
    };

    // A live render's file is not a leftover: another render into the folder leaves it.
    const QString live = startBatch(QStringLiteral("a.pdf"));
    QVERIFY2(!live.isEmpty() && live != QLatin1String("a.pdf"), qPrintable(live));
    // What appears is a temporary name that starts with the target's name, never the target
    // itself.
    QVERIFY(live.startsWith(QLatin1String("a.pdf")));
    // A second render into the same folder, under another name, must finish and leave the stopped
    // render's file alone.
    const Result other = render({"--template", "15", "-o", folder + QStringLiteral("/b.pdf")}, big.folder());
    QVERIFY2(other.code == 0, qPrintable(other.err));
    QCOMPARE(listing(folder), (QStringList{live, "b.pdf"}));
    ::kill(pid_t(running.processId()), SIGCONT);
    QVERIFY(running.waitForFinished(300000));
    QCOMPARE(running.exitStatus(), QProcess::NormalExit);
    QVERIFY2(running.exitCode() == 0, running.readAllStandardError().constData());
    QCOMPARE(listing(folder), (QStringList{"a.pdf", "b.pdf"}));
    // One page per recipient, 500 in all.
    QString fault = judged(folder + QStringLiteral("/a.pdf"), 500);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    // A killed render leaves its temporary file and no output; the next render to that name
    // removes it, and nothing else: names that only look alike, another target's file, a
    // folder and a link of the same pattern.
    const QString killed = startBatch(QStringLiteral("c.pdf"));
    QVERIFY2(!killed.isEmpty() && killed != QLatin1String("c.pdf"), qPrintable(killed));
    // SIGKILL ends the process even while it is stopped, so its temporary file stays behind
    // without an output.
    running.kill();
    QVERIFY(running.waitForFinished(60000));
    QCOMPARE(listing(folder), (QStringList{"a.pdf", "b.pdf", killed}));
    // Each name differs from the temporary form. Ab12 has four characters after "kelvaro-" and
    // Ab12Cd7 has seven, where the folder and link below use six. One name adds .bak, one lacks
    // "kelvaro-", and one belongs to d.pdf.
    const QStringList alike = {"c.pdf.kelvaro-Ab12", "c.pdf.kelvaro-Ab12Cd.bak", "c.pdf.AbC123", "c.pdf.kelvaro-Ab12Cd7",
                               "d.pdf.kelvaro-Ab12Cd"};
    for (const QString& name : alike) {
        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The folder and the link fit the six-character form but are not regular files, so they must
    // be kept too.
    QVERIFY(QDir(folder).mkdir(QStringLiteral("c.pdf.kelvaro-Folder")));
    QVERIFY(QFile::link(folder + QStringLiteral("/b.pdf"), folder + QStringLiteral("/c.pdf.kelvaro-Link01")));
    const Result next = render({"--template", "15", "-o", folder + QStringLiteral("/c.pdf")}, big.folder());
    QVERIFY2(next.code == 0, qPrintable(next.err));
    // Afterwards, only the killed render's temporary file may be gone. c.pdf is new, and every
    // other entry stays.
    QStringList left = QStringList{"a.pdf", "b.pdf", "c.pdf", "c.pdf.kelvaro-Folder", "c.pdf.kelvaro-Link01"} + alike;
    left.sort();
    QCOMPARE(listing(folder), left);
    fault = judged(folder + QStringLiteral("/c.pdf"), 1);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_GUILESS_MAIN(TestRenderCommand)
#include "tst_rendercommand.moc"
