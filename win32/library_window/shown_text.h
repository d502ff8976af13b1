#pragma once

// The library window's texts as its Win32 controls show them: UTF-16 from
// the shared UTF-8 texts, numbers grouped by thousands, the status and
// progress lines, the file dialogs' type filters.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library_window/keyword_rows.h"
#include "library_window/mining_job.h"

namespace quorvane {

[[nodiscard]] std::wstring wide(std::string_view utf8);
// 1234567 as "1,234,567".
[[nodiscard]] std::wstring grouped(std::int64_t number);
// "词库共 N 个关键词，显示 M 个（否定词隐藏 K 个）", or the loading text.
[[nodiscard]] std::wstring statusLine(const library_window::RowCounts& counts);
// "关键词 1,234  请求 1,300  失败 0  用时 12.3 秒", and "  拒绝 12  已减速至
// 18.2 次/秒" while the service pushes back.
[[nodiscard]] std::wstring progressLine(const library_window::MiningProgress& progress);

// A file dialog's filter ("name\0pattern\0...\0\0") from texts such as
// "关键词词库 (*.db *.sqlite)": the whole text is shown, the patterns in its
// parentheses are matched.
[[nodiscard]] std::wstring dialogFilter(const std::vector<std::string_view>& types);

// The lines of a multi-line box, trimmed, empty ones left out (UTF-8).
[[nodiscard]] std::vector<std::string> nonEmptyLines(std::wstring_view text);

}  // namespace quorvane
