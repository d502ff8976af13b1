#pragma once

// The one place where a control's UTF-16 text meets the commands' GBK texts.
//
// The conversion uses code page 936 whatever the system's own code page is,
// so a Chinese keyword works on an English Windows. Edit controls break
// lines at CR LF, the commands' own line end; a CR or LF on its own is shown
// as a visible symbol and turned back into its byte on the way out, by the
// rule every front end shares (commands/shown_line_ends.h).

#include <string>
#include <string_view>

#include "text/byte_text.h"

namespace quorvane {

[[nodiscard]] Text toCommandText(std::wstring_view widgetText);
[[nodiscard]] std::wstring toWidgetText(std::string_view commandText);

// UTF-16 and UTF-8, both ways; an unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::string wideToUtf8(std::wstring_view wide);
[[nodiscard]] std::wstring utf8ToWide(std::string_view utf8);

}  // namespace quorvane
