/*
 * Converts between a widget's Unicode text and a command's GBK bytes through UTF-8, trading the
 * visible line-end symbols for bare CR or LF bytes on the way.
 */
#include "qt/widget_text.h"

#include <QByteArray>

#include "service/code_page.h"
#include "text/shown_line_ends.h"

namespace quorvane {

Text toCommandText(const QString& widgetText) {
  const QByteArray utf8 = widgetText.toUtf8();
  const std::string text =
      fromShownLineEnds(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), BoxLineBreak::Lf);
  return utf8ToGbk(text);
}

QString toWidgetText(std::string_view commandText) {
  const std::string shown = toShownLineEnds(gbkToUtf8(commandText), BoxLineBreak::Lf);
  return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

}  // namespace quorvane
