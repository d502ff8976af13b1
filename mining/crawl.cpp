#include "mining/crawl.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

#include "text/keyword_key.h"

namespace quorvane::mining {
namespace {

constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);

class Walk {
 public:
  Walk(const CrawlPlan& plan, AnswerSource& source, const std::function<void(const KeywordRow&)>& onRow,
       const std::function<void(const CrawlStatus&)>& onStatus)
      : m_plan(plan), m_source(source), m_onRow(onRow), m_onStatus(onStatus) {}

  CrawlResult run() {
    if (m_plan.volumes) expectVolumesOfNew(m_plan.seeds);
    for (const std::string& seed : m_plan.seeds) {
      if (limitReached()) return finish(false);
      if (!add(seed, 0, kNoParent)) return finish(true);
    }
    std::size_t levelBegin = 0;
    std::size_t levelEnd = m_keywords.size();
    for (int depth = 0; depth < m_plan.depth && levelBegin < levelEnd; ++depth) {
      std::size_t expected = levelBegin;  // the rows whose words are announced
      for (std::size_t row = levelBegin; row < levelEnd; ++row) {
        for (const std::size_t until = std::min(levelEnd, row + m_source.lookahead()); expected < until;
             ++expected) {
          m_source.expectWords(m_keywords[expected]);
        }
        if (limitReached()) return finish(false);
        if (m_source.stopped()) return finish(true);
        m_status.depth = depth;
        m_status.leftAtDepth = levelEnd - row;
        report();
        const auto words = m_source.recommendedWords(m_keywords[row]);
        if (!words) {
          if (m_source.stopped()) {
            if (m_source.gaveUp()) markFailed(row);
            return finish(true);
          }
          markFailed(row);
          continue;
        }
        if (m_plan.volumes) expectVolumesOfNew(*words);
        for (const std::string& word : *words) {
          if (limitReached()) return finish(false);
          if (!add(word, depth + 1, row)) return finish(true);
        }
      }
      levelBegin = levelEnd;
      levelEnd = m_keywords.size();
    }
    return finish(false);
  }

 private:
  [[nodiscard]] bool limitReached() const { return m_plan.limit && m_result.written >= *m_plan.limit; }

  // Announces the volume requests that adding `keywords` will make: those
  // of the keywords not seen before, up to the limit.
  void expectVolumesOfNew(const std::vector<std::string>& keywords) {
    std::unordered_set<std::string> added;
    std::uint64_t rows = m_result.written;
    for (const std::string& keyword : keywords) {
      if (m_plan.limit && rows >= *m_plan.limit) return;
      std::string key = text::normaliseKeyword(keyword);
      if (key.empty() || m_seen.contains(key) || !added.insert(std::move(key)).second) continue;
      m_source.expectVolumes(keyword);
      ++rows;
    }
  }

  // Writes the row of a keyword not seen before. False when a stop came while
  // its volumes were being fetched; the keyword is then not written.
  bool add(std::string_view keyword, int depth, std::size_t parent) {
    // Keywords compare by their keys; a word of blanks alone is no keyword.
    std::string key = text::normaliseKeyword(keyword);
    if (key.empty() || m_seen.contains(key)) return true;
    Volumes volumes;
    bool volumesFailed = false;
    if (m_plan.volumes) {
      report();
      auto answer = m_source.volumes(std::string(keyword));
      if (answer) {
        volumes = std::move(*answer);
      } else {
        if (m_source.stopped()) {
          // Not a row: listed among the failed by its keyword alone.
          if (m_source.gaveUp()) noteFailed(std::string(keyword));
          return false;
        }
        volumesFailed = true;
      }
    }
    // A deque never moves its elements, so the views of rows stay valid.
    const std::string& stored = m_keywords.emplace_back(keyword);
    m_seen.insert(std::move(key));
    m_failed.push_back(false);
    if (volumesFailed) markFailed(m_keywords.size() - 1);
    m_onRow(KeywordRow{stored, depth, parent == kNoParent ? std::string_view{} : m_keywords[parent],
                       m_plan.volumes ? &volumes : nullptr});
    m_status.written = ++m_result.written;
    return true;
  }

  void markFailed(std::size_t row) {
    if (m_failed[row]) return;  // both requests of a keyword failed: listed once
    m_failed[row] = true;
    noteFailed(m_keywords[row]);
  }

  void noteFailed(std::string keyword) {
    m_result.failed.push_back(std::move(keyword));
    m_status.failures = m_result.failed.size();
  }

  void report() {
    if (m_onStatus) m_onStatus(m_status);
  }

  CrawlResult finish(bool stopped) {
    m_result.stopped = stopped;
    return std::move(m_result);
  }

  const CrawlPlan& m_plan;
  AnswerSource& m_source;
  const std::function<void(const KeywordRow&)>& m_onRow;
  const std::function<void(const CrawlStatus&)>& m_onStatus;
  std::deque<std::string> m_keywords;  // every row's keyword, in row order
  std::vector<bool> m_failed;          // per row
  std::unordered_set<std::string> m_seen;  // the keys of the rows
  CrawlStatus m_status;
  CrawlResult m_result;
};

}  // namespace

CrawlResult crawl(const CrawlPlan& plan, AnswerSource& source, const std::function<void(const KeywordRow&)>& onRow,
                  const std::function<void(const CrawlStatus&)>& onStatus) {
  return Walk(plan, source, onRow, onStatus).run();
}

}  // namespace quorvane::mining
