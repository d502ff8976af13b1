#include "qt/widget_text.h"

#include <QByteArray>

#include "service/code_page.h"

namespace quorvane {
namespace {

constexpr char16_t kCarriageReturnSymbol = u'\u240D';
constexpr char16_t kLineFeedSymbol = u'\u240A';

}  // namespace

Text toCommandText(const QString& widgetText) {
  QString text = widgetText;
  text.replace(QChar(kCarriageReturnSymbol), QChar(u'\r'));
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  text.replace(QChar(kLineFeedSymbol), QChar(u'\n'));
  const QByteArray utf8 = text.toUtf8();
  return utf8ToGbk(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString toWidgetText(std::string_view commandText) {
  const std::string utf8 = gbkToUtf8(commandText);
  QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  QString shown;
  shown.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') {
        shown += u'\n';
        ++i;
      } else {
        shown += QChar(kCarriageReturnSymbol);
      }
    } else if (c == u'\n') {
      shown += QChar(kLineFeedSymbol);
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace quorvane
