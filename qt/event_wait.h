#pragma once

// The two ways a command lets the window's events run while it works, and the
// program's message box, which runs the events of its own modal loop.
//
// Both waits dispatch every pending event at once, so a click during a wait
// runs its command right there, nested inside the waiting one; the waiting
// command goes on only when the nested one has finished. Whether the command
// may go on afterwards is the main window's to say (it knows when it closes).

#include <QString>

namespace quorvane {

// Waits at least `milliseconds`, dispatching events as they arrive. Sleeps on
// the event queue between events instead of polling.
void waitDispatching(int milliseconds);

// Dispatches the events that are pending now and returns.
void dispatchPending();

// A message box with an OK button, no owner, modal for the whole program;
// returns when the user presses OK.
void showMessageBox(const QString& caption, const QString& text);

}  // namespace quorvane
