#pragma once

// How a box shows the line ends of the commands' texts, for any toolkit.
//
// The commands' multi-line texts end their lines with CR LF. A CR or LF that
// is not part of such a pair (a raw line end inside an answered word) must
// keep its byte, yet a box would break the line there and give it back as a
// line end of its own: it is shown as a visible symbol instead (U+240D for CR,
// U+240A for LF) and turned back into its byte when the commands read the box.
// Both directions work on UTF-8 and take a whole text at once, so a CR LF pair
// is never split.

#include <string>
#include <string_view>

namespace quorvane {

// How a box breaks its lines: at LF alone (Qt's text widgets) or at CR LF
// (Win32's edit controls).
enum class BoxLineBreak { Lf, CrLf };

// The commands' text (UTF-8, CR LF lines) as the box shows it.
[[nodiscard]] std::string toShownLineEnds(std::string_view commandText, BoxLineBreak lineBreak);
// What the box shows (UTF-8) as the commands' text again.
[[nodiscard]] std::string fromShownLineEnds(std::string_view shownText, BoxLineBreak lineBreak);

}  // namespace quorvane
