#pragma once

// Stand-in for the shared keyword rule until text/keyword_key.h is in this
// tree; library/roots/CMakeLists.txt uses it only when the real one is absent.

#include <string>
#include <string_view>

namespace quorvane::text {

[[nodiscard]] std::string normaliseKeyword(std::string_view utf8);

}  // namespace quorvane::text
