#pragma once

// The one place where a control's Unicode text meets the commands' GBK texts.
//
// Commands see the multi-line boxes as GBK with CR LF line ends, the form the
// files keep; the widgets hold Unicode with LF. A CR or LF that is not part of
// a CR LF pair (a raw line end inside an answered word) would become a line
// break in the widget and come back as CR LF: it is shown as a visible symbol
// (U+240D, U+240A) instead and turned back into its byte on the way out, by
// the rule every front end shares (text/shown_line_ends.h).

#include <QString>
#include <string_view>

#include "text/byte_text.h"

namespace quorvane {

[[nodiscard]] Text toCommandText(const QString& widgetText);
[[nodiscard]] QString toWidgetText(std::string_view commandText);

}  // namespace quorvane
