#pragma once

// The answers the walk asks for when mining into a keyword library: a
// keyword's recorded words while they are younger than the run's maximum age
// and the volumes recorded today come from the library; the rest from the
// keyword service, recorded as they arrive. The negative words apply before
// anything is recorded, and again to recorded answers, so a word this run
// excludes is neither written nor expanded whichever way it came; so do the
// negative words stored in the library, as they are when each answer comes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mining/crawl.h"
#include "mining/fetch.h"
#include "library/keyword_store.h"
#include "text/keyword_key.h"

namespace quorvane::mining {

class LibrarySource final : public AnswerSource {
 public:
  LibrarySource(KeywordFetcher& fetcher, library::KeywordStore& store, const text::NegativeWords& negative,
                int maxAgeDays)
      : m_fetcher(fetcher), m_store(store), m_negative(negative),
        m_maxAgeSeconds(static_cast<std::int64_t>(maxAgeDays) * 86'400),
        m_keep([this](std::string_view path, const std::string& keyword, const std::string& answer) {
          keep(path, keyword, answer);
        }) {}

  [[nodiscard]] std::optional<std::vector<std::string>> recommendedWords(const std::string& keyword) override;
  [[nodiscard]] std::optional<Volumes> volumes(const std::string& keyword) override;
  [[nodiscard]] bool stopped() const override;
  [[nodiscard]] bool gaveUp() const override { return m_fetcher.gaveUp(); }
  void expectWords(const std::string& keyword) override;
  void expectVolumes(const std::string& keyword) override;
  [[nodiscard]] std::size_t lookahead() const override;

  // A keyword the walk writes: recorded, or its last_seen moved.
  void recordKeyword(std::string_view keyword) { m_store.see(keyword); }

  [[nodiscard]] std::uint64_t answersReused() const { return m_answersReused; }

 private:
  // A fetched answer, recorded as it arrives.
  void keep(std::string_view path, const std::string& keyword, const std::string& answer);
  [[nodiscard]] std::vector<std::string> wordsToKeep(const std::string& answer);

  KeywordFetcher& m_fetcher;
  library::KeywordStore& m_store;
  const text::NegativeWords& m_negative;
  std::int64_t m_maxAgeSeconds;
  std::uint64_t m_answersReused = 0;
  KeywordFetcher::Keeper m_keep;
};

}  // namespace quorvane::mining
