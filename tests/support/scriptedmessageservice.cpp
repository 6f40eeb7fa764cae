/*
 * Stands in for the program's dialogs: each call records what it was asked and takes the next
 * answer from that dialog kind's own queue. With nothing queued it answers Ok, an empty path or no
 * font. Queues are independent, so answers are used in call order only within each kind.
 */
#include "scriptedmessageservice.h"

namespace kelvaro::test {

QStringList ScriptedMessageService::texts() const
{
    QStringList result;
    for (const Shown& s : m_shown)
        result << s.text;
    return result;
}

MessageService::Answer ScriptedMessageService::message(QWidget*, const QString& caption, const QString& text, Icon icon,
                                                       Buttons buttons)
{
    // Recorded before the answer is taken, so shown() lists the message even after the script has
    // run out.
    m_shown.append({caption, text, icon, buttons});
    return m_answers.isEmpty() ? Answer::Ok : m_answers.dequeue();
}

QString ScriptedMessageService::openFileName(QWidget*, const QString& caption, const QString& filter)
{
    dialogCaptions << caption;
    dialogFilters << filter;
    return m_openNames.isEmpty() ? QString() : m_openNames.dequeue();
}

QString ScriptedMessageService::saveFileName(QWidget*, const QString& caption, const QString& filter)
{
    dialogCaptions << caption;
    dialogFilters << filter;
    return m_saveNames.isEmpty() ? QString() : m_saveNames.dequeue();
}

std::optional<MessageService::FontChoice> ScriptedMessageService::chooseFont(QWidget*, const FontChoice& initial)
{
    fontDialogInitials << initial;
    return m_fonts.isEmpty() ? std::nullopt : m_fonts.dequeue();
}

bool ScriptedMessageService::setupPrinter(QWidget*, QPrinter&)
{
    ++printerSetups;
    return false;
}

} // namespace kelvaro::test
