#pragma once

// The library window's private messages, posted by the core's threads when
// their work has moved on, and its timers.

#include <windows.h>

namespace quorvane {

inline constexpr UINT kRowsMessage = WM_APP + 10;    // KeywordRows has a result
inline constexpr UINT kMiningMessage = WM_APP + 11;  // the mining job's progress moved
inline constexpr UINT kGroupsMessage = WM_APP + 12;  // the groups job moved
inline constexpr UINT kJobMessage = WM_APP + 13;     // an export, import or report moved

// While mining: the table reads what the run has filed, a few times a second.
inline constexpr UINT_PTR kRefreshTimer = 1;
// The groups wait for the table to settle: typing a filter starts one job.
inline constexpr UINT_PTR kGroupsTimer = 2;

}  // namespace quorvane
