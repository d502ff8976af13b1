#pragma once

#include <string_view>

namespace quorvane::testing {

// Runs the scenario `name` in this (child) process the way the program runs:
// the window is shown and the program's loop runs until the window closes.
// Writes what happened as "key=value" lines to `factsFile` and returns the
// loop's exit code.
//
// "answer-of-words" (10,000 words) and "answer-of-a-long-word" (one word of
// 100,000 characters) are a Query with a large answer, then Save: they write
// whether the boxes, a.txt, the list and b.txt hold what they should, and
// return 0. A window frozen in one of its controls never gets so far, and
// the parent gives up on it.
int runChildScenario(std::wstring_view name, std::wstring_view factsFile);

}  // namespace quorvane::testing
