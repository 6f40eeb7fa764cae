/*
 * Implements the interface's non-virtual helpers on top of the pure virtual message: prompt and
 * error fix the caption, the icon and a single OK button, and guarded turns a thrown DatabaseError
 * into an error box.
 */
#include "messageservice.h"
#include "appinfo.h"

#include "books/databaseerror.h"
#include "books/booktexts.h"

namespace kelvaro {

void MessageService::prompt(QWidget* parent, const QString& text)
{
    message(parent, booktexts::promptCaption(), text, Icon::None, Buttons::Ok);
}

void MessageService::error(QWidget* parent, const QString& text)
{
    message(parent, appinfo::title(), text, Icon::Error, Buttons::Ok);
}

bool MessageService::guarded(QWidget* parent, const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const DatabaseError& e) {
        error(parent, e.message());
    }
    return false;
}

} // namespace kelvaro
