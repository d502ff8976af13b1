#pragma once

// The two ends of a library copy (library_copy.h), each in a file or on a
// server: a source read in batches in recorded (id) order inside one read
// transaction, and a target written inside one transaction that is rolled
// back unless committed. Internal to library_copy.cpp and its ends.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/library_copy.h"

namespace quorvane::library::copying {

// Rows per batch: large enough that a statement's round trip is nothing
// beside its rows, small enough to keep a batch's memory in megabytes.
inline constexpr std::size_t kBatchRows = 20'000;

struct KeywordRow {
  std::int64_t id = 0;
  std::string key;
  std::string shown;
  std::int64_t firstSeen = 0;
  std::int64_t lastSeen = 0;
  std::optional<std::int64_t> fetchedAt;
};

struct AnswerRow {
  std::int64_t parent = 0;
  std::int64_t position = 0;
  std::int64_t child = 0;
};

struct VolumeRow {
  std::int64_t keyword = 0;
  std::string day;
  std::int64_t today = 0;
  std::int64_t total = 0;
};

struct NegativeWordRow {
  std::string word;
  std::string key;
};

struct SettingRow {
  std::string name;
  std::string value;
};

template <typename Row>
using OnBatch = std::function<void(std::vector<Row>&)>;

class Source {
 public:
  virtual ~Source() = default;
  [[nodiscard]] virtual std::int64_t keywordCount() = 0;
  virtual void keywords(const OnBatch<KeywordRow>& onBatch) = 0;
  // By parent, then position.
  virtual void answers(const OnBatch<AnswerRow>& onBatch) = 0;
  // By keyword, then day.
  virtual void volumes(const OnBatch<VolumeRow>& onBatch) = 0;
  // In the order they were added.
  [[nodiscard]] virtual std::vector<NegativeWordRow> negativeWords() = 0;
  [[nodiscard]] virtual std::vector<SettingRow> settings() = 0;
};

struct ExistingKeyword {
  std::int64_t id = 0;
  std::optional<std::int64_t> fetchedAt;
};

class Target {
 public:
  virtual ~Target() = default;
  [[nodiscard]] virtual std::int64_t keywordCount() = 0;
  // Told before the rows go into a target that holds no keywords.
  virtual void fillingEmpty() {}
  // Ids for so many new keywords, ascending, above every id the target has
  // given out.
  [[nodiscard]] virtual std::vector<std::int64_t> newKeywordIds(std::size_t count) = 0;
  // Every keyword the target holds, for a merge.
  virtual void existingKeywords(const std::function<void(std::string_view key, const ExistingKeyword&)>& onKeyword) = 0;
  // Rows with the target's ids.
  virtual void insertKeywords(const std::vector<KeywordRow>& rows) = 0;
  // first_seen the earlier, last_seen the later, fetched_at the later.
  virtual void mergeKeywords(const std::vector<KeywordRow>& rows) = 0;
  virtual void deleteAnswers(const std::vector<std::int64_t>& parents) = 0;
  virtual void insertAnswers(const std::vector<AnswerRow>& rows) = 0;
  // Days the target has no figures for; how many went in.
  [[nodiscard]] virtual std::int64_t insertVolumes(const std::vector<VolumeRow>& rows) = 0;
  // Words whose key is new, after the target's own in this order; how many.
  [[nodiscard]] virtual std::int64_t insertNegativeWords(const std::vector<NegativeWordRow>& rows) = 0;
  // Settings whose name is new; how many.
  [[nodiscard]] virtual std::int64_t insertSettings(const std::vector<SettingRow>& rows) = 0;
  virtual void commit() = 0;
};

[[nodiscard]] std::unique_ptr<Source> openFileSource(const std::filesystem::path& file);
[[nodiscard]] std::unique_ptr<Target> openFileTarget(const std::filesystem::path& file);
[[nodiscard]] std::unique_ptr<Source> openServerSource(const std::string& address);
[[nodiscard]] std::unique_ptr<Target> openServerTarget(const std::string& address);

}  // namespace quorvane::library::copying
