#pragma once

#include "app/messageservice.h"

#include <cstdio>

namespace kelvaro::bench {

// The program's dialogs answered on the console: a benchmark expects none, and should one
// come up it is told on stderr.
class ConsoleMessages : public MessageService {
public:
    Answer message(QWidget*, const QString& caption, const QString& text, Icon, Buttons) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        return Answer::Ok;
    }
    QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<FontChoice> chooseFont(QWidget*, const FontChoice&) override { return std::nullopt; }
    bool setupPrinter(QWidget*, QPrinter&) override { return false; }
};

} // namespace kelvaro::bench
