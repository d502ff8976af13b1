#pragma once

// What the run tells the person watching it: on a terminal one status line on
// standard error, rewritten in place a few times a second; at the end one
// summary line, on a terminal or not.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "batch/console.h"
#include "batch/crawl.h"

namespace quorvane::batch {

class ProgressDisplay {
 public:
  // `live`: show the status line (standard error is a terminal, no --quiet).
  ProgressDisplay(std::FILE* stream, bool live);

  // Shows the status unless the line was drawn less than a quarter second ago.
  void show(const CrawlStatus& status, std::uint64_t requests);
  // Removes the status line, so that other output starts on a clean line.
  void clear();

  [[nodiscard]] std::chrono::steady_clock::duration elapsed() const;

 private:
  using Clock = std::chrono::steady_clock;

  void draw(std::string_view text);

  TextOutput m_output;
  bool m_live;
  bool m_lineShown = false;
  std::size_t m_shownWidth = 0;
  Clock::time_point m_start;
  Clock::time_point m_lastDrawn{};
};

// "1,885": digits in groups of three, as the status and summary lines show
// counts.
[[nodiscard]] std::string withThousands(std::uint64_t value);

// "1,885 keywords, 2,041 requests, 0 failed, 12.4 s".
[[nodiscard]] std::string summaryLine(std::uint64_t keywords, std::uint64_t requests, std::uint64_t failures,
                                      std::chrono::steady_clock::duration elapsed);

}  // namespace quorvane::batch
