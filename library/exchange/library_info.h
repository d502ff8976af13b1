#pragma once

// What the library knows of one keyword, and of itself: the queries behind
// `history` and `stats`.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "library/sqlite.h"

namespace quorvane::library {

struct KeywordRecord {
  std::int64_t id = 0;
  std::string shown;
  std::int64_t firstSeen = 0;
  std::int64_t lastSeen = 0;
};

// The keyword whose normalised text is `key`; nothing when there is none.
[[nodiscard]] std::optional<KeywordRecord> findKeyword(Database& database, std::string_view key);

struct DayFigures {
  std::string_view day;  // 'YYYY-MM-DD'
  std::int64_t today = 0;
  std::int64_t total = 0;
};

// The keyword's figures, earliest day first.
void forEachDay(Database& database, std::int64_t keywordId, const std::function<void(const DayFigures&)>& onDay);

struct LibraryStats {
  std::int64_t keywords = 0;
  std::int64_t expanded = 0;     // their recommended words fetched at least once
  std::int64_t withVolumes = 0;  // with at least one day of figures
  std::int64_t days = 0;         // distinct days with figures
  std::string firstDay;          // empty when there are none
  std::string lastDay;
  std::int64_t negativeWords = 0;  // stored in the library
  std::int64_t hidden = 0;         // keywords holding one of them (counted in `keywords` too)
};

[[nodiscard]] LibraryStats libraryStats(Database& database);

}  // namespace quorvane::library
