#pragma once

// The breadth-first walk over the keyword service's recommended words.
//
// The seeds come first (depth 0), then, depth by depth, the words of each
// keyword of the previous depth in row order, each keyword's words in the order
// its answer gives them. A keyword already written is neither written again
// nor expanded again; keywords compare by their keys (normaliseKeyword), the
// first form met is the one written; words with an empty key are skipped.
// The rows are a function of the plan and the answers alone, which is what
// lets an interrupted run be replayed from its recorded answers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::mining {

struct CrawlPlan {
  std::vector<std::string> seeds;  // UTF-8, in order; duplicates and empty ones are skipped
  int depth = 1;
  bool volumes = false;
  std::optional<std::uint64_t> limit;

  friend bool operator==(const CrawlPlan&, const CrawlPlan&) = default;
};

struct Volumes {
  std::string today;
  std::string total;
};

struct KeywordRow {
  std::string_view keyword;
  int depth = 0;
  std::string_view parent;         // empty for a seed
  const Volumes* volumes = nullptr;  // set when the plan asks for volumes
};

struct CrawlStatus {
  int depth = 0;                  // the depth whose keywords are being expanded
  std::uint64_t written = 0;      // rows so far
  std::uint64_t leftAtDepth = 0;  // keywords of that depth not expanded yet
  std::uint64_t failures = 0;
};

// Where the walk gets its answers. Nothing back means the request failed after
// its retries, or a stop was requested: stopped() tells them apart.
class AnswerSource {
 public:
  virtual ~AnswerSource() = default;
  [[nodiscard]] virtual std::optional<std::vector<std::string>> recommendedWords(const std::string& keyword) = 0;
  [[nodiscard]] virtual std::optional<Volumes> volumes(const std::string& keyword) = 0;
  [[nodiscard]] virtual bool stopped() const = 0;
  // The stop came because the service refused everything for too long: the
  // keyword the walk waited for is then failed, not merely not reached.
  [[nodiscard]] virtual bool gaveUp() const { return false; }

  // The walk will ask for these soon, in the order of these calls; a source
  // that fetches may start on them ahead. The walk's rows do not depend on
  // it: only how long they take does.
  virtual void expectWords(const std::string& keyword) { static_cast<void>(keyword); }
  virtual void expectVolumes(const std::string& keyword) { static_cast<void>(keyword); }
  // How many rows ahead the walk announces its words: enough to keep every
  // request of a source's jobs busy (0: none).
  [[nodiscard]] virtual std::size_t lookahead() const { return 0; }
};

struct CrawlResult {
  bool stopped = false;              // a stop was requested before the walk ended
  std::uint64_t written = 0;
  // Keywords with a request that failed, or that the service refused, in
  // row order of failure; at a give-up, the keyword the walk waited for too.
  std::vector<std::string> failed;
};

// Walks the plan, handing each row to onRow as soon as it is known (its
// volumes, when asked for, fetched just before) and the walk's state to
// onStatus before each request. Exceptions of onRow end the walk.
[[nodiscard]] CrawlResult crawl(const CrawlPlan& plan, AnswerSource& source,
                                const std::function<void(const KeywordRow&)>& onRow,
                                const std::function<void(const CrawlStatus&)>& onStatus);

}  // namespace quorvane::mining
