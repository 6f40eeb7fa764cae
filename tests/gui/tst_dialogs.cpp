// The real dialogs behind the message service, driven as a user would: the keys that end
// them and what they hand back.
#include "app/dialogmessageservice.h"
#include "printing/fontmap.h"
#include "printing/pagelayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace kelvaro;

namespace {

// Runs `act` on the modal dialog once it is up; fails the test if none came up.
void whenModalShows(std::function<void(QWidget*)> act, bool* seen)
{
    QTimer::singleShot(0, [act, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        *seen = modal != nullptr;
        if (modal)
            act(modal);
    });
}

// A guard: if a dialog is still open long after the key, close it so the test fails instead of hanging.
void closeLeftovers()
{
    QTimer::singleShot(3000, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutions(); }
    void escapeAnswersTheMessageBox_data();
    void escapeAnswersTheMessageBox();
    void shortMessageKeepsItsCaptionReadable();
    void escapeInTheFontListCancelsTheFontDialog();
    void fontDialogStartsOnTheFaceItPrintsWith();
    void printerSetupPrintsNothing();
};

void TestDialogs::escapeAnswersTheMessageBox_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");
    QTest::newRow("OK only") << int(MessageService::Buttons::Ok) << int(MessageService::Answer::Ok);
    QTest::newRow("OK / Cancel") << int(MessageService::Buttons::OkCancel) << int(MessageService::Answer::Cancel);
}

void TestDialogs::escapeAnswersTheMessageBox()
{
    QFETCH(int, buttons);
    QFETCH(int, answer);
    DialogMessageService service;
    bool seen = false;
    whenModalShows([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }, &seen);
    closeLeftovers();
    const auto got = service.message(nullptr, QStringLiteral("Kelvaro"), QStringLiteral("确定删除吗？"),
                                     MessageService::Icon::Information, MessageService::Buttons(buttons));
    QVERIFY(seen);
    QCOMPARE(int(got), answer);
}

void TestDialogs::shortMessageKeepsItsCaptionReadable()
{
    DialogMessageService service;
    bool seen = false;
    int width = 0;
    QString title;
    QString shownText;
    whenModalShows(
        [&](QWidget* box) {
            width = box->width();
            title = box->windowTitle();
            for (QLabel* label : box->findChildren<QLabel*>())
                shownText += label->text();
            QTest::keyClick(box, Qt::Key_Return);
        },
        &seen);
    closeLeftovers();
    service.message(nullptr, QStringLiteral("提示"), QStringLiteral("修改记录成功！"), MessageService::Icon::None,
                    MessageService::Buttons::Ok);
    QVERIFY(seen);
    QCOMPARE(title, QStringLiteral("提示"));
    QVERIFY(shownText.contains(QStringLiteral("修改记录成功！")));
    // Room for the title bar's icon and buttons beside the caption, however short the text.
    QVERIFY2(width >= 240, qPrintable(QString::number(width)));
}

void TestDialogs::escapeInTheFontListCancelsTheFontDialog()
{
    DialogMessageService service;
    bool seen = false;
    bool panelWasShown = false;
    whenModalShows(
        [&panelWasShown](QWidget* dialog) {
            auto* panel = dialog->findChild<QFontDialog*>();
            panelWasShown = panel && panel->isVisible();
            // The key goes where the user's focus is: inside the font panel.
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && dialog->isAncestorOf(focus) ? focus : panel, Qt::Key_Escape);
        },
        &seen);
    closeLeftovers();
    QElapsedTimer timer;
    timer.start();
    const auto chosen = service.chooseFont(nullptr, {QFont(fonts::msSansSerif(), 8), QColor(Qt::black)});
    QVERIFY(seen);
    QVERIFY(panelWasShown);
    QVERIFY2(timer.elapsed() < 2500, "Esc hid the font panel but left the dialog open");
    QVERIFY(!chosen.has_value());
}

void TestDialogs::fontDialogStartsOnTheFaceItPrintsWith()
{
    // What a template window hands the dialog: its own font, "MS Sans Serif" 8 pt.
    QFont initial(fonts::msSansSerif());
    initial.setPointSize(8);
    const QFontInfo printed(initial);
    QVERIFY(printed.family() != fonts::msSansSerif()); // mapped to an installed face
    QVERIFY(!printed.italic());

    DialogMessageService service;
    bool seen = false;
    QFont shown;
    whenModalShows(
        [&shown](QWidget* dialog) {
            shown = dialog->findChild<QFontDialog*>()->currentFont();
            for (auto* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("确定"))
                    button->click();
        },
        &seen);
    closeLeftovers();
    const auto chosen = service.chooseFont(nullptr, {initial, QColor(Qt::red)});
    QVERIFY(seen);
    // It opens on the face and the regular style the window's font is drawn in.
    QCOMPARE(shown.family(), printed.family());
    QCOMPARE(shown.styleName(), printed.styleName());
    QCOMPARE(shown.pointSize(), 8);
    QVERIFY(!QFontInfo(shown).italic());
    QCOMPARE(QFontInfo(shown).weight(), int(QFont::Normal));

    // 确定 untouched: same name, size and colour, and the fields it goes to are drawn
    // upright, regular, without lines, in the face the window's font is drawn in.
    QVERIFY(chosen.has_value());
    QCOMPARE(chosen->font.family(), fonts::msSansSerif());
    QCOMPARE(chosen->font.pointSize(), 8);
    QCOMPARE(chosen->color, QColor(Qt::red));
    PrintField field;
    field.fontPixelSize = 15;
    const QFont fieldFont = fieldPrintFont(field, PrintState{FieldFont{chosen->font, chosen->color}, {}});
    const QFontInfo drawn(fieldFont);
    QCOMPARE(drawn.family(), printed.family());
    QCOMPARE(drawn.styleName(), printed.styleName());
    QVERIFY(!drawn.italic());
    QCOMPARE(drawn.weight(), int(QFont::Normal));
    QVERIFY(!fieldFont.underline() && !fieldFont.strikeOut());
}

void TestDialogs::printerSetupPrintsNothing()
{
    DialogMessageService service;
    QPrinter printer;
    bool seen = false;
    QString title;
    QStringList buttonTexts;
    whenModalShows(
        [&](QWidget* dialog) {
            title = dialog->windowTitle();
            for (auto* button : dialog->findChildren<QPushButton*>())
                if (button->isVisible())
                    buttonTexts << button->text();
            QTest::keyClick(dialog, Qt::Key_Escape);
        },
        &seen);
    closeLeftovers();
    QVERIFY(!service.setupPrinter(nullptr, printer));
    QVERIFY(seen);
    QCOMPARE(title, QStringLiteral("打印设置"));
    // Its accept button does not promise a print.
    QVERIFY2(buttonTexts.contains(QStringLiteral("确定")), qPrintable(buttonTexts.join(u'|')));
    for (const QString& text : buttonTexts)
        QVERIFY2(!text.contains(QStringLiteral("打印")) && !text.contains(QStringLiteral("Print")), qPrintable(text));
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
