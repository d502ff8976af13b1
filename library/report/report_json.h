#pragma once

// JSON for a page's inline <script>: strings come out as valid UTF-8 whatever
// bytes went in, and can neither end the script element nor break a
// JavaScript parser that predates JSON's own rules.

#include <string>
#include <string_view>

namespace quorvane::library {

// Appends `bytes` as a JSON string literal, quotes included. Invalid UTF-8
// becomes U+FFFD (one per maximal ill-formed part, as browsers decode it);
// '<', '>', '&', U+2028 and U+2029 and every control character are written
// as \u escapes, so "</script>" or "<!--" in a keyword stays data.
void appendJsonString(std::string& out, std::string_view bytes);

}  // namespace quorvane::library
