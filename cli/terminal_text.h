#pragma once

// Texts laid out for a terminal: their width in columns, padding to a width,
// and the summary line that ends a run.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::cli {

// The columns a terminal shows the UTF-8 text in: two for a Chinese
// character, one for ASCII.
[[nodiscard]] std::size_t displayColumns(std::string_view text);

// The text padded with blanks to the columns given, counting a Chinese
// character as the two columns a terminal shows it in; at the right with
// `right`. A text as wide or wider is returned as it is.
[[nodiscard]] std::string paddedTo(std::string_view text, std::size_t columns, bool right = false);

// "1,885 keywords, 2,041 requests, 0 failed, 12.4 s", in the current language.
[[nodiscard]] std::string summaryLine(std::uint64_t keywords, std::uint64_t requests, std::uint64_t failures,
                                      std::chrono::steady_clock::duration elapsed);

}  // namespace quorvane::cli
