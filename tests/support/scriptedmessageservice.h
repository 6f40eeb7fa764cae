#pragma once

#include "app/messageservice.h"

#include <QList>
#include <QQueue>
#include <QString>

namespace kelvaro::test {

// Answers the program's dialogs from a script instead of a modal loop, and records every
// message shown. With no scripted answer a message is answered OK and a dialog cancelled.
class ScriptedMessageService : public MessageService {
public:
    struct Shown {
        QString caption;
        QString text;
        Icon icon;
        Buttons buttons;
    };

    void answerNext(Answer answer) { m_answers.enqueue(answer); }
    void nextOpenFileName(const QString& path) { m_openNames.enqueue(path); }
    void nextSaveFileName(const QString& path) { m_saveNames.enqueue(path); }
    void nextFont(std::optional<FontChoice> choice) { m_fonts.enqueue(choice); }

    const QList<Shown>& shown() const { return m_shown; }
    QStringList texts() const;
    void clear() { m_shown.clear(); }
    // Captions of the file dialogs and initial fonts of the font dialogs that were opened.
    QStringList dialogCaptions;
    QStringList dialogFilters;
    QList<FontChoice> fontDialogInitials;

    Answer message(QWidget* parent, const QString& caption, const QString& text, Icon icon, Buttons buttons) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    std::optional<FontChoice> chooseFont(QWidget* parent, const FontChoice& initial) override;
    // Records the call and cancels.
    bool setupPrinter(QWidget* parent, QPrinter& printer) override;
    int printerSetups = 0;

private:
    QQueue<Answer> m_answers;
    QQueue<QString> m_openNames;
    QQueue<QString> m_saveNames;
    QQueue<std::optional<FontChoice>> m_fonts;
    QList<Shown> m_shown;
};

} // namespace kelvaro::test
