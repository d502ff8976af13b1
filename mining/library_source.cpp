#include "mining/library_source.h"

#include <charconv>
#include <chrono>
#include <string_view>
#include <thread>

#include "mining/answer_words.h"
#include "library/clock.h"
#include "service/keyword_service.h"

namespace quorvane::mining {
namespace {

// How often a walk that waits for another run's answer looks for it: a
// look costs the library a read and a claim, and the answer, the other run's
// request time.
constexpr auto kOtherRunPoll = std::chrono::milliseconds{20};

std::optional<std::int64_t> wholeNumber(std::string_view text) {
  std::int64_t number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return number;
}

std::unordered_set<std::string>& claimsOf(library::Request request, std::unordered_set<std::string>& words,
                                          std::unordered_set<std::string>& volumes) {
  return request == library::Request::Words ? words : volumes;
}

}  // namespace

std::optional<std::vector<std::string>> LibrarySource::recordedWords(const std::string& keyword) {
  auto recorded = m_store.recordedWords(keyword, library::nowSeconds() - m_maxAgeSeconds);
  if (!recorded) return std::nullopt;
  pruneWords(*recorded, m_negative);
  pruneWords(*recorded, m_store.negativeWords());
  return recorded;
}

bool LibrarySource::claimed(library::Request request, const std::string& keyword, const std::string& day) {
  auto& claims = claimsOf(request, m_claimedWords, m_claimedVolumes);
  std::string key = text::normaliseKeyword(keyword);
  if (claims.contains(key)) return true;
  if (m_store.claim(request, keyword, day) != library::Claim::ThisRun) return false;
  claims.insert(std::move(key));
  return true;
}

void LibrarySource::release(library::Request request, const std::string& keyword, const std::string& day) {
  claimsOf(request, m_claimedWords, m_claimedVolumes).erase(text::normaliseKeyword(keyword));
  m_store.release(request, keyword, day);
}

bool LibrarySource::waitForAnotherRun() {
  m_fetcher.keepArrived(m_keep);
  m_store.keepClaims();
  if (stopped()) return false;
  std::this_thread::sleep_for(kOtherRunPoll);
  return !stopped();
}

std::optional<std::vector<std::string>> LibrarySource::recommendedWords(const std::string& keyword) {
  m_othersAhead.erase(text::normaliseKeyword(keyword));
  bool waited = false;
  for (;;) {
    if (auto recorded = recordedWords(keyword)) {
      ++(waited ? m_answersOfOthers : m_answersReused);
      return recorded;
    }
    if (claimed(library::Request::Words, keyword, {})) {
      // Another run may have recorded it and let go between the look and
      // the claim: its answer ended its claim in the same transaction.
      if (auto recorded = recordedWords(keyword)) {
        release(library::Request::Words, keyword, {});
        ++(waited ? m_answersOfOthers : m_answersReused);
        return recorded;
      }
      break;
    }
    if (!waitForAnotherRun()) return std::nullopt;
    waited = true;
  }
  const auto answer = m_fetcher.fetch(kRecommendedWordsPath, keyword, m_keep, m_whileWaiting);
  if (!answer) {
    release(library::Request::Words, keyword, {});
    return std::nullopt;
  }
  return wordsToKeep(*answer);
}

std::optional<Volumes> LibrarySource::volumes(const std::string& keyword) {
  const std::string day = m_store.today();
  bool waited = false;
  for (;;) {
    if (const auto recorded = m_store.recordedVolumes(keyword, day)) {
      ++(waited ? m_answersOfOthers : m_answersReused);
      return Volumes{std::to_string(recorded->today), std::to_string(recorded->total)};
    }
    if (claimed(library::Request::Volumes, keyword, day)) {
      if (const auto recorded = m_store.recordedVolumes(keyword, day)) {
        release(library::Request::Volumes, keyword, day);
        ++(waited ? m_answersOfOthers : m_answersReused);
        return Volumes{std::to_string(recorded->today), std::to_string(recorded->total)};
      }
      break;
    }
    if (!waitForAnotherRun()) return std::nullopt;
    waited = true;
  }
  const auto answer = m_fetcher.fetch(kVolumeStatsPath, keyword, m_keep, m_whileWaiting);
  if (!answer) {
    release(library::Request::Volumes, keyword, day);
    return std::nullopt;
  }
  return volumesOfAnswer(*answer);
}

std::vector<std::string> LibrarySource::wordsToKeep(const std::string& answer) {
  std::vector<std::string> words = wordsOfAnswer(answer);
  pruneWords(words, m_negative);
  pruneWords(words, m_store.negativeWords());
  return words;
}

void LibrarySource::keep(std::string_view path, const std::string& keyword, const std::string& answer) {
  if (path == kRecommendedWordsPath) {
    // In the library before the next request goes out.
    m_store.recordWords(keyword, wordsToKeep(answer));
    return;
  }
  // Figures the service gave in another form go to the CSV as they are, but
  // not into the library, whose figures are numbers; they are asked again.
  const Volumes volumes = volumesOfAnswer(answer);
  const auto today = wholeNumber(volumes.today);
  const auto total = wholeNumber(volumes.total);
  const std::string day = m_store.today();
  if (today && total) {
    m_store.recordVolumes(keyword, day, {*today, *total});
  } else {
    // Not recorded, so the claim would hold other runs back for nothing.
    release(library::Request::Volumes, keyword, day);
  }
}

bool LibrarySource::stopped() const { return m_fetcher.stopRequested(); }

void LibrarySource::expectWords(const std::string& keyword) {
  const auto recorded = [&] { return m_store.recordedWords(keyword, library::nowSeconds() - m_maxAgeSeconds); };
  if (recorded()) return;
  if (!claimed(library::Request::Words, keyword, {})) {
    m_othersAhead.insert(text::normaliseKeyword(keyword));
  } else if (recorded()) {
    release(library::Request::Words, keyword, {});
  } else {
    m_fetcher.expect(kRecommendedWordsPath, keyword);
  }
}

void LibrarySource::expectVolumes(const std::string& keyword) {
  const std::string day = m_store.today();
  if (m_store.recordedVolumes(keyword, day) || !claimed(library::Request::Volumes, keyword, day)) return;
  if (m_store.recordedVolumes(keyword, day)) {
    release(library::Request::Volumes, keyword, day);
  } else {
    m_fetcher.expect(kVolumeStatsPath, keyword);
  }
}

// Rows ahead that another run holds are not this run's to fetch: the walk
// looks past them, so that claims, not a window of rows, bound what it asks.
std::size_t LibrarySource::lookahead() const { return lookaheadFor(m_fetcher) + m_othersAhead.size(); }

}  // namespace quorvane::mining
