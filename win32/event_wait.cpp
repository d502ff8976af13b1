#include "win32/event_wait.h"

#include <algorithm>
#include <chrono>

namespace quorvane {

bool dispatchPending(MessageFilter& filter) {
  MSG message;
  while (!filter.closed() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The quit belongs to the program's loop, further out: leave it queued.
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    if (filter.preTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return !filter.closed();
}

bool waitDispatching(int milliseconds, MessageFilter& filter) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (!dispatchPending(filter)) return false;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return true;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    // MWMO_INPUTAVAILABLE: wake for messages already queued as well, not only
    // for those arriving after the last look at the queue.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::max<decltype(left)>(left, 1)), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
  }
}

int runMessageLoop(MessageFilter& filter) {
  MSG message;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) return 0;
    if (filter.preTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void showMessageBox(const std::wstring& caption, const std::wstring& text) {
  MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_TASKMODAL);
}

}  // namespace quorvane
