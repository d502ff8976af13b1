#pragma once

// What counts as the same keyword. Two texts are one keyword when their keys
// are equal: the key folds the differences a user does not see or mean
// (full-width Latin letters and digits, the ideographic space, letter case,
// runs of blanks, blanks at either end) and keeps every other byte as it is.
// Line ends are not blanks: a word holding a raw CR or LF stays apart from the
// one without. Bytes that are not UTF-8 pass unchanged.

#include <string>
#include <string_view>

namespace quorvane::text {

[[nodiscard]] std::string normaliseKeyword(std::string_view utf8);

}  // namespace quorvane::text
