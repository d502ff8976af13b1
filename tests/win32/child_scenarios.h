#pragma once

#include <string_view>

namespace quorvane::testing {

// Runs the scenario `name` in this (child) process the way the program runs:
// the window is shown and the program's loop runs until the window closes.
// Writes what happened as "key=value" lines to `factsFile` and returns the
// loop's exit code.
int runChildScenario(std::wstring_view name, std::wstring_view factsFile);

}  // namespace quorvane::testing
