#pragma once

// The one place where a control's UTF-16 text meets the commands' GBK texts.
//
// The conversion uses code page 936 whatever the system's own code page is,
// so a Chinese keyword works on an English Windows. Edit controls break
// lines at CR LF, the commands' own line end; a CR or LF on its own is shown
// as a visible symbol and turned back into its byte on the way out, by the
// rule every front end shares (text/shown_line_ends.h).
//
// An edit control that wraps its lines takes time that grows with the square
// of a line's length: each wrapped line is measured again from the start of
// its paragraph, and a word of 100,000 characters froze the window. One that
// does not wrap measures a line of hundreds of thousands of characters more
// slowly than the same text in lines of a few thousand. So a box may be given
// its long lines in pieces, each ended by a soft line break (CR CR LF, the
// edit control's own mark for a break it made itself). A command's text never
// holds one, since a CR on its own is shown as a symbol: the way back drops
// every soft break, and the commands read exactly the bytes they wrote.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/byte_text.h"

namespace quorvane {

[[nodiscard]] Text toCommandText(std::wstring_view widgetText);
// `longestLine`: the most UTF-16 units a shown line may have before it goes
// on in a piece of its own (a surrogate pair stays whole); 0 for no limit.
[[nodiscard]] std::wstring toWidgetText(std::string_view commandText, std::size_t longestLine = 0);

// UTF-16 and UTF-8, both ways; an unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::string wideToUtf8(std::wstring_view wide);
[[nodiscard]] std::wstring utf8ToWide(std::string_view utf8);

}  // namespace quorvane
