#pragma once

// The answers the walk asks for when mining into a keyword library: a
// keyword's recorded words while they are younger than the run's maximum age
// and the volumes recorded today come from the library; the rest from the
// keyword service, recorded as they arrive. The negative words apply before
// anything is recorded, and again to recorded answers, so a word this run
// excludes is neither written nor expanded whichever way it came; so do the
// negative words stored in the library, as they are when each answer comes.
//
// Other runs may mine into the same library at once. A request this run is
// about to make is claimed first (keyword_store.h); one that another run
// holds is not asked again: the walk fetches ahead past it and, once it
// needs it, takes that run's answer from the library when it comes, or asks
// the request itself should the other run fail it or its claim lapse.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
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
        }),
        m_whileWaiting([this] { m_store.keepClaims(); }) {}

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
  // Requests this run left to other runs, and took their answers for.
  [[nodiscard]] std::uint64_t answersOfOthers() const { return m_answersOfOthers; }

 private:
  // A fetched answer, recorded as it arrives.
  void keep(std::string_view path, const std::string& keyword, const std::string& answer);
  [[nodiscard]] std::vector<std::string> wordsToKeep(const std::string& answer);
  [[nodiscard]] std::optional<std::vector<std::string>> recordedWords(const std::string& keyword);
  // Whether this run may ask the request: it holds the claim, or takes it.
  [[nodiscard]] bool claimed(library::Request request, const std::string& keyword, const std::string& day);
  // The request could not be answered: other runs may ask it.
  void release(library::Request request, const std::string& keyword, const std::string& day);
  // A pause while another run asks what the walk needs: answers of this
  // run's own requests are kept meanwhile. False at a stop.
  [[nodiscard]] bool waitForAnotherRun();

  KeywordFetcher& m_fetcher;
  library::KeywordStore& m_store;
  const text::NegativeWords& m_negative;
  std::int64_t m_maxAgeSeconds;
  std::uint64_t m_answersReused = 0;
  std::uint64_t m_answersOfOthers = 0;
  // Keys of the requests this run claimed, and of the words announced that
  // another run holds, which the walk looks further ahead for.
  std::unordered_set<std::string> m_claimedWords;
  std::unordered_set<std::string> m_claimedVolumes;
  std::unordered_set<std::string> m_othersAhead;
  KeywordFetcher::Keeper m_keep;
  std::function<void()> m_whileWaiting;
};

}  // namespace quorvane::mining
