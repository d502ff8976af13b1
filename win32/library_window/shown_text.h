#pragma once

// The library window's texts as its Win32 controls take them: UTF-16 from
// the core's UTF-8 texts, and the file dialogs' type filters.

#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

[[nodiscard]] std::wstring wide(std::string_view utf8);

// A file dialog's filter ("name\0pattern\0...\0\0") from texts such as
// "关键词词库 (*.db *.sqlite)": the whole text is shown, the patterns in its
// parentheses are matched.
[[nodiscard]] std::wstring dialogFilter(const std::vector<std::string_view>& types);

}  // namespace quorvane
