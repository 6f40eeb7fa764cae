#pragma once

#include <functional>

class QWidget;

namespace kelvaro {

// Runs `then` right after the widget has painted for the first time (its frame reaches the
// screen a moment later, when the paint is flushed). Callbacks run in the order given.
void afterFirstPaint(QWidget* widget, std::function<void()> then);

// The start-up benchmark's one hook into the program. With the environment variable
// KELVARO_EXIT_WHEN_SHOWN set, the program prints the line "kelvaro: shown" on standard
// output as soon as the grid has painted its rows in the shown main window, and ends (exit
// code 0). Without it, nothing happens.
void exitWhenShownIfAsked(QWidget* grid);

} // namespace kelvaro
