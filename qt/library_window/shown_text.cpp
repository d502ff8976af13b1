/*
 * Converts between Qt strings and the core's UTF-8 texts and filesystem paths, and formats menu
 * texts and file filters for dialogs. Paths pass through QFile's local 8-bit encoding, and filters
 * are joined in Qt's file-dialog syntax.
 */
#include "qt/library_window/shown_text.h"

#include <QFile>
#include <QStringList>

#include "library_window/shown_texts.h"

namespace quorvane::library_window_qt {

std::filesystem::path toPath(const QString& path) {
  // QFile::encodeName gives the bytes the file system expects, which std::filesystem::path then
  // holds unchanged.
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString fromPath(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

QString dialogCaption(std::string_view menuText) { return qtText(library_window::plainCaption(menuText)); }

QString fileFilters(std::initializer_list<std::string_view> filters) {
  QStringList list;
  for (std::string_view filter : filters) list << qtText(filter);
  // Qt file dialogs separate filters with ";;", so three filters give one string with two
  // separators.
  return list.join(QStringLiteral(";;"));
}

}  // namespace quorvane::library_window_qt
