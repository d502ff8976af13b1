#pragma once

// The library window's private message, posted by the core's threads when
// their work has moved on, and its timers.

#include <windows.h>

namespace quorvane {

// A core thread's event (library_window::Event in wParam).
inline constexpr UINT kCoreMessage = WM_APP + 10;

// While mining: the table reads what the run has filed, a few times a second.
inline constexpr UINT_PTR kRefreshTimer = 1;
// The groups wait for the table to settle: typing a filter starts one job.
inline constexpr UINT_PTR kGroupsTimer = 2;

}  // namespace quorvane
