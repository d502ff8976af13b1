#pragma once

// The two ways a command lets the window's messages run while it works, the
// program's own message loop, and its message box.
//
// Both waits dispatch every pending message at once, so a click during a wait
// runs its command right there, nested inside the waiting one; the waiting
// command goes on only when the nested one has finished. A WM_QUIT met on the
// way is posted again, for the loop that owns it, and the wait reports that
// the program is closing.

#include <windows.h>

#include <string>

namespace quorvane {

// What the window does with its messages before they are dispatched, and
// whether it has closed.
class MessageFilter {
 public:
  // True when `message` has been handled and is not to be dispatched.
  virtual bool preTranslate(MSG& message) = 0;
  [[nodiscard]] virtual bool closed() const = 0;

 protected:
  ~MessageFilter() = default;
};

// Dispatches the messages that are pending now. False when the program is
// closing.
[[nodiscard]] bool dispatchPending(MessageFilter& filter);

// Waits at least `milliseconds`, dispatching messages as they arrive; sleeps
// on the message queue in between, never polls. False as soon as the program
// is closing.
[[nodiscard]] bool waitDispatching(int milliseconds, MessageFilter& filter);

// The program's loop: dispatches until WM_QUIT and returns its exit code.
int runMessageLoop(MessageFilter& filter);

// A message box with an OK button, no owner, modal for every window of the
// program; returns when the user presses OK.
void showMessageBox(const std::wstring& caption, const std::wstring& text);

}  // namespace quorvane
