#pragma once

// What the tests of the library window's core share: waiting for the table's
// thread, and a library of known rows.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "library_window/keyword_rows.h"

namespace quorvane::library_window::testing {

// Waits until `done` holds, checking every few milliseconds; false after
// `longest`.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::seconds longest = std::chrono::seconds{30}) {
  const auto deadline = std::chrono::steady_clock::now() + longest;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds{2});
  }
  return true;
}

// Takes results until one that is whole (not loading) is in use.
inline bool settle(KeywordRows& rows) {
  return waitUntil([&] { return rows.takeResult() && !rows.counts().loading; });
}

}  // namespace quorvane::library_window::testing
