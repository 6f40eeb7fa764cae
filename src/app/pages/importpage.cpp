/*
 * Builds the import page at fixed positions: a path edit with a chooser and start button, four
 * search fields, the imports grid and its popup menu. Each button and menu entry is then routed to
 * a method. Search, refresh, delete and import run through m_messages.guarded, while choosing a
 * path runs directly. startImport runs the import through ImportRunner on the book's connection
 * and calls the after-import callback before the outcome prompt.
 */
#include "importpage.h"
#include "bookgrid.h"
#include "columnmenu.h"
#include "importrunner.h"
#include "pagewidgets.h"
#include "searchfields.h"

#include "app/messageservice.h"
#include "books/bookquery.h"
#include "books/importbook.h"
#include "books/importtexts.h"
#include "books/booktexts.h"
#include "books/statements.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace kelvaro {

ImportPage::ImportPage(BookQuery& imports, MessageService& messages, QWidget* tabSheet)
    : QWidget(tabSheet), m_imports(imports), m_messages(messages)
{
    setObjectName(QStringLiteral("ImportPage"));
    // Fills the whole tab sheet it is given.
    setGeometry(0, 0, tabSheet->width(), tabSheet->height());

    pagewidgets::label(this, booktexts::excelPath(), 19, 18)->setObjectName(QStringLiteral("Label23"));
    m_path = pagewidgets::edit(this, QStringLiteral("Edit22"), 88, 16, 729);
    QToolButton* pathButton = pagewidgets::button(this, QStringLiteral("SpeedButton21"), booktexts::choosePath(), 816, 15, 23);
    pathButton->setFont(pagewidgets::songFont(13));
    pathButton->setToolTip(booktexts::choosePathHint());
    QToolButton* startButton = pagewidgets::button(this, QStringLiteral("SpeedButton22"), booktexts::startImport(), 864, 15, 81);
    pagewidgets::sectionHeading(this, booktexts::singleSearch(), 40, 48)->setObjectName(QStringLiteral("Label24"));
    // The fixed search order: the last non-empty field decides.
    m_search = std::make_unique<SearchFields>(this, std::initializer_list<SearchFields::Field>{
                                                        {"姓名", "Edit23", 88, 72, 137, 14},
                                                        {"手机", "Edit24", 296, 72, 137, 14},
                                                        {"收件单位", "Edit30", 506, 72, 335, 14},
                                                        {"运单号", "Edit33", 88, 99, 137, 14}});
    // Tab leads from the path edit into the search fields in their listed order, 姓名 through 运单号.
    setTabOrder(m_path, m_search->edits()[0]);
    for (int i = 1; i < m_search->edits().size(); ++i)
        setTabOrder(m_search->edits()[i - 1], m_search->edits()[i]);
    QToolButton* searchButton = pagewidgets::button(this, QStringLiteral("SpeedButton23"), booktexts::search(), 880, 71, 65);
    QToolButton* refreshButton = pagewidgets::button(this, QStringLiteral("SpeedButton24"), booktexts::refresh(), 880, 98, 65);

    // Every import column is shown with the recipient widths; only 地址 gets a title other than its
    // name.
    m_grid = new BookGrid(imports,
                          gridColumns(BookTable::Imports, recipientGridWidths(), {},
                                      {{QStringLiteral("地址"), booktexts::importAddressTitle()}}),
                          this);
    m_grid->setObjectName(QStringLiteral("DBGridEh3"));
    m_grid->setGeometry(2, 131, 976, 376);

    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu11"));
    QAction* removeEntry = popup->addAction(booktexts::removeRecord());
    removeEntry->setObjectName(QStringLiteral("N188"));
    popup->addSeparator()->setObjectName(QStringLiteral("N189"));
    addColumnToggles(popup, m_grid,
                     {{"城市", "N172", "N173"}, {"收件单位", "N174", "N175"}, {"邮编", "N176", "N177"}, {"运单号", "N178", "N179"}});
    // The four column pairs change only what the grid shows, not the book.
    m_grid->setPopupMenu(popup);

    connect(searchButton, &QToolButton::clicked, this, [this] { m_messages.guarded(this, [this] { search(); }); });
    connect(refreshButton, &QToolButton::clicked, this, [this] { m_messages.guarded(this, [this] { refresh(); }); });
    connect(removeEntry, &QAction::triggered, this, [this] { m_messages.guarded(this, [this] { remove(); }); });
    // Connected directly, not through guarded.
    connect(pathButton, &QToolButton::clicked, this, &ImportPage::choosePath);
    connect(startButton, &QToolButton::clicked, this, [this] { m_messages.guarded(this, [this] { startImport(); }); });
}

ImportPage::~ImportPage() = default;

void ImportPage::clearEdits()
{
    pagewidgets::empty(m_path);
    m_search->emptyAll();
}

void ImportPage::showPage()
{
    // Each showing reopens the book with every import row, so a search left from before no longer
    // limits the grid.
    m_imports.reopen(statements::selectAll(m_imports.table()));
    // 收件单位 and 运单号 search fields keep their text.
    m_search->emptyNameAndMobile();
    emit pageRequested();
    m_path->setFocus();
}

void ImportPage::search()
{
    m_search->search(m_imports);
}

void ImportPage::refresh()
{
    m_search->refresh(m_imports);
}

void ImportPage::remove()
{
    // Shares the book pages' deletion dialog and its prompts.
    confirmAndDeleteSelected(this, *m_grid, m_messages);
}

void ImportPage::choosePath()
{
    const QString path = m_messages.openFileName(this, importtexts::chooseFileCaption(), importtexts::fileFilters());
    // A cancelled dialog gives an empty path and leaves the edit unchanged. On Windows a chosen
    // C:/data/a.xlsx shows as C:\data\a.xlsx.
    if (!path.isEmpty())
        m_path->setText(QDir::toNativeSeparators(path));
}

void ImportPage::startImport()
{
    const QString path = trimmedImportPath(m_path->text());
    // When trimmedImportPath gives an empty string, nothing is imported and the after-import
    // callback does not run.
    if (path.isEmpty()) {
        m_messages.prompt(this, importtexts::noPath());
        return;
    }
    // The runner is a temporary built per import. The page's progress delay decides when its
    // progress window appears.
    const ImportOutcome outcome = ImportRunner(this, m_imports.connection(), m_progressDelay).run(path);
    // Runs for failed imports too and comes before the prompt; when unset it is skipped.
    if (m_afterImport)
        m_afterImport();
    // The outcome's message covers success and failure alike.
    m_messages.prompt(this, outcome.message);
}

} // namespace kelvaro
