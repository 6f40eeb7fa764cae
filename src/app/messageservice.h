#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace kelvaro {

// Every message box, file dialog and font dialog of the program goes through this
// interface, so that tests can answer them without a modal loop.
class MessageService {
public:
    enum class Icon { None, Information, Warning, Error };
    enum class Buttons { Ok, OkCancel };
    enum class Answer { Ok, Cancel };

    struct FontChoice {
        QFont font;
        QColor color;
    };

    virtual ~MessageService() = default;

    virtual Answer message(QWidget* parent, const QString& caption, const QString& text, Icon icon, Buttons buttons) = 0;
    // Empty when the user cancels.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
    // A font dialog offering underline, strike-out and colour; nullopt when cancelled.
    virtual std::optional<FontChoice> chooseFont(QWidget* parent, const FontChoice& initial) = 0;
    // The printer set-up dialog of the preview; false when cancelled.
    virtual bool setupPrinter(QWidget* parent, QPrinter& printer) = 0;

    // A "提示" box with one OK button and no icon: the program's usual message.
    void prompt(QWidget* parent, const QString& text);
    // The standard error box: error icon, the program's title as caption.
    void error(QWidget* parent, const QString& text);

    // Runs an action; a DatabaseError ends it and is shown in the standard error box.
    // Returns false when the action failed.
    bool guarded(QWidget* parent, const std::function<void()>& action);
};

} // namespace kelvaro
