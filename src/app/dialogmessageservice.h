/*
 * Supplies the five dialog calls that MessageService leaves pure virtual; the inherited prompt,
 * error and guarded helpers reach the user through these overrides, message above all.
 */
#pragma once

#include "messageservice.h"

namespace kelvaro {

// The real dialogs.
class DialogMessageService : public MessageService {
public:
    Answer message(QWidget* parent, const QString& caption, const QString& text, Icon icon, Buttons buttons) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    std::optional<FontChoice> chooseFont(QWidget* parent, const FontChoice& initial) override;
    bool setupPrinter(QWidget* parent, QPrinter& printer) override;
};

} // namespace kelvaro
