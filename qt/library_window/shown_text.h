#pragma once

// Where the core's UTF-8 texts and file paths meet Qt's: converted here once,
// so that the rest of the shell never spells an encoding.

#include <QString>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvane::library_window_qt {

[[nodiscard]] inline QString qtText(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

[[nodiscard]] inline std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// A path as the file system spells it (the locale's encoding on Linux).
[[nodiscard]] std::filesystem::path toPath(const QString& path);
[[nodiscard]] QString fromPath(const std::filesystem::path& path);

// A menu entry as a dialog's caption: "导出(&E)…" is "导出", "&Export…" "Export".
[[nodiscard]] QString dialogCaption(std::string_view menuText);
// A file dialog's filters, one text each.
[[nodiscard]] QString fileFilters(std::initializer_list<std::string_view> filters);

}  // namespace quorvane::library_window_qt
