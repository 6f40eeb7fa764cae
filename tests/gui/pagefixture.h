#pragma once

#include "fakeplatform.h"
#include "support/guihelpers.h"
#include "support/scriptedmessageservice.h"
#include "support/testdatabase.h"

#include "app/mainwindow.h"
#include "app/pages/bookgrid.h"
#include "app/startup.h"
#include "books/mainbooks.h"
#include "printing/fontmap.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace kelvaro::test {

// The whole program on a temporary data.mdb, its dialogs answered by a script. Tests drive
// the widgets by objectName and read the stored rows back with plain SQLite.
class ProgramFixture {
public:
    void start(const QList<QHash<QString, QString>>& senders, const QList<QHash<QString, QString>>& recipients,
               const QList<QHash<QString, QString>>& imports = {})
    {
        // The faces the program maps the Windows names to, as it does at start.
        fonts::installSubstitutions();
        db = std::make_unique<TestDatabase>();
        QVERIFY(db->isValid());
        db->insert(QStringLiteral("outr"), senders);
        db->insert(QStringLiteral("inr"), recipients);
        db->insert(QStringLiteral("excel"), imports);
        startup = std::make_unique<Startup>(messages, platform, db->path());
        window = &startup->mainWindow();
        window->show();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

    void stop()
    {
        startup.reset();
        db.reset();
        messages.clear();
    }

    // A control of the main window; a missing one fails the test (see child()).
    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return child<T>(window, name);
    }
    QLineEdit* edit(const QString& name) const { return find<QLineEdit>(name); }
    void click(const QString& button) const { find<QToolButton>(button)->click(); }
    void trigger(const QString& action) const { find<QAction>(action)->trigger(); }
    void type(const QString& editName, const QString& text) const { typeText(edit(editName), text); }
    // Replaces an edit's text as a user would: select all, erase, type.
    void retype(const QString& editName, const QString& text) const
    {
        QLineEdit* e = edit(editName);
        e->setFocus();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Backspace);
        typeText(e, text);
    }

    BookGrid* grid(const QString& name) const { return find<BookGrid>(name); }
    // A plain left click on a data cell of a grid row.
    void clickRow(const QString& gridName, int row, int column = 0) const
    {
        BookGrid* g = grid(gridName);
        const QRect cell = g->visualRect(g->model()->index(row, column));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void doubleClickRow(const QString& gridName, int row) const
    {
        BookGrid* g = grid(gridName);
        const QPoint at = g->visualRect(g->model()->index(row, 0)).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
    }
    // A click on a row's number on the left, with Ctrl to add to the selection.
    void clickRowNumber(const QString& gridName, int row, Qt::KeyboardModifiers modifiers = {}) const
    {
        QHeaderView* numbers = grid(gridName)->verticalHeader();
        QTest::mouseClick(numbers->viewport(), Qt::LeftButton, modifiers, rowNumberCentre(numbers, row));
    }
    // A double click on a row's number, as a user makes it: a click, then the double click.
    void doubleClickRowNumber(const QString& gridName, int row) const
    {
        QHeaderView* numbers = grid(gridName)->verticalHeader();
        const QPoint at = rowNumberCentre(numbers, row);
        QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(numbers->viewport(), Qt::LeftButton, {}, at);
    }
    QStringList column(const QString& table, const QString& name) const
    {
        QStringList values;
        for (const auto& row : db->rowMaps(table))
            values << row.value(name);
        return values;
    }
    // What a grid lists in one column, top to bottom.
    QStringList listed(const QString& gridName, int column) const
    {
        QStringList values;
        QAbstractItemModel* m = grid(gridName)->model();
        for (int r = 0; r < m->rowCount(); ++r)
            values << m->index(r, column).data().toString();
        return values;
    }

    std::unique_ptr<TestDatabase> db;
    ScriptedMessageService messages;
    FakePlatform platform;
    std::unique_ptr<Startup> startup;
    MainWindow* window = nullptr;

private:
    static QPoint rowNumberCentre(QHeaderView* numbers, int row)
    {
        return {numbers->width() / 2, numbers->sectionViewportPosition(row) + numbers->sectionSize(row) / 2};
    }
};

// A grid to stand in for a missing one: over an empty book of its own.
template <>
inline BookGrid* standIn<BookGrid>()
{
    static TestDatabase* db = new TestDatabase();
    static MainBooks* books = new MainBooks(db->path(), QStringLiteral("standIn"));
    static BookGrid* grid = new BookGrid(books->recipients(), {});
    return grid;
}

} // namespace kelvaro::test
