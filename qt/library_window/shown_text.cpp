#include "qt/library_window/shown_text.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace quorvane::library_window_qt {

std::filesystem::path toPath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString fromPath(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

QString groupedNumber(std::int64_t number) {
  const bool negative = number < 0;
  // Through the unsigned magnitude, so that the most negative figure has one.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
  QString digits = QString::number(magnitude);
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
  return negative ? QLatin1Char('-') + digits : digits;
}

QString dialogCaption(std::string_view menuText) {
  static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)|&"));
  return qtText(menuText).remove(mnemonic);
}

QString fileFilters(std::initializer_list<std::string_view> filters) {
  QStringList list;
  for (std::string_view filter : filters) list << qtText(filter);
  return list.join(QStringLiteral(";;"));
}

}  // namespace quorvane::library_window_qt
