#include "cli/counts_text.h"

#include <cstdio>

namespace quorvane::cli {

std::string withThousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string summaryLine(std::uint64_t keywords, std::uint64_t requests, std::uint64_t failures,
                        std::chrono::steady_clock::duration elapsed) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", std::chrono::duration<double>(elapsed).count());
  return withThousands(keywords) + (keywords == 1 ? " keyword, " : " keywords, ") + withThousands(requests) +
         (requests == 1 ? " request, " : " requests, ") + withThousands(failures) + " failed, " + seconds;
}

}  // namespace quorvane::cli
