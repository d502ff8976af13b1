#pragma once

// What a library on a PostgreSQL server knows of one keyword, and how many
// it holds, as library_info.h tells it of a file: the queries behind
// `history` and the export's --under and progress.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "library/exchange/library_info.h"
#include "library/postgres.h"

namespace quorvane::library {

// The keyword whose normalised text is `key`; nothing when there is none.
[[nodiscard]] std::optional<KeywordRecord> findServerKeyword(postgres::Connection& server, std::string_view key);

// The keyword's figures, earliest day first.
void forEachServerDay(postgres::Connection& server, std::int64_t keywordId,
                      const std::function<void(const DayFigures&)>& onDay);

// The keywords in the library.
[[nodiscard]] std::int64_t serverKeywordCount(postgres::Connection& server);

}  // namespace quorvane::library
