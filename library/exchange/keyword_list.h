#pragma once

// A list of keywords to import, one per line: the window's a.txt and b.txt
// (GBK, CR LF) or any list in UTF-8 (with or without a byte-order mark) or
// GBK. The file is read twice, a block at a time, never whole: first to learn
// its encoding and to check that every line decodes, so that a file that is
// not a keyword list imports nothing; then line by line.
//
// A line is a keyword as it stands, without its line end (LF, or CR LF) and
// without blanks at either end. Blank lines are skipped. Unlike a seeds
// file, a line starting with '#' is a keyword: hashtag keywords are common,
// and the window's files hold no comments.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quorvane::library {

// Why the file is no usable keyword list (it cannot be read, or is neither
// UTF-8 nor GBK text); an empty text when it is one. Reads it through once.
[[nodiscard]] std::string checkKeywordList(const std::filesystem::path& file);

// Calls `onKeyword` with each keyword, in UTF-8, in file order; returns why
// the file is unusable (nothing was passed on then), or an empty text.
// `onKeyword` returns false to stop the reading early (no error).
[[nodiscard]] std::string readKeywordList(const std::filesystem::path& file,
                                          const std::function<bool(std::string_view)>& onKeyword);

}  // namespace quorvane::library
