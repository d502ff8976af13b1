#pragma once

// What quorvane-batch says on standard error: its one-line messages, the
// progress line and the closing list of failed keywords, in the user's
// language.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "mining/crawl.h"
#include "mining/fetch.h"

namespace quorvane::batch {

inline constexpr const char* kProgram = "quorvane-batch";

// One line on standard error, after the program's name.
void say(const std::string& line);

// The refusal when another run holds the output's record.
[[nodiscard]] std::string inUseMessage(const std::string& outputName);

// "depth 2: 1,885 keywords, 412 left at this depth, 9.8 requests/s, 0 failed",
// and when the service has pushed back ", 3 refused, slowed to 4.2 requests/s".
[[nodiscard]] std::string progressText(const mining::CrawlStatus& status, const mining::KeywordFetcher::Counts& counts,
                                       std::chrono::steady_clock::duration elapsed);

// Names the keywords that failed, and why, in the order they failed:
// `refused` of them were refused while the service answered others, the rest
// got nothing back after `retries` retries.
void sayFailed(const std::vector<std::string>& failed, std::uint64_t refused, int retries);

}  // namespace quorvane::batch
