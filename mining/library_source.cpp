#include "mining/library_source.h"

#include <charconv>
#include <string_view>

#include "mining/answer_words.h"
#include "library/clock.h"
#include "service/keyword_service.h"

namespace quorvane::mining {
namespace {

std::optional<std::int64_t> wholeNumber(std::string_view text) {
  std::int64_t number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return number;
}

}  // namespace

std::optional<std::vector<std::string>> LibrarySource::recommendedWords(const std::string& keyword) {
  if (auto recorded = m_store.recordedWords(keyword, library::nowSeconds() - m_maxAgeSeconds)) {
    ++m_answersReused;
    pruneWords(*recorded, m_negative);
    pruneWords(*recorded, m_store.negativeWords());
    return recorded;
  }
  const auto answer = m_fetcher.fetch(kRecommendedWordsPath, keyword, m_keep);
  if (!answer) return std::nullopt;
  return wordsToKeep(*answer);
}

std::optional<Volumes> LibrarySource::volumes(const std::string& keyword) {
  if (const auto recorded = m_store.recordedVolumes(keyword, m_store.today())) {
    ++m_answersReused;
    return Volumes{std::to_string(recorded->today), std::to_string(recorded->total)};
  }
  const auto answer = m_fetcher.fetch(kVolumeStatsPath, keyword, m_keep);
  if (!answer) return std::nullopt;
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
    // In the file before the next request goes out.
    m_store.recordWords(keyword, wordsToKeep(answer));
    return;
  }
  // Figures the service gave in another form go to the CSV as they are, but
  // not into the library, whose figures are numbers; they are asked again.
  const Volumes volumes = volumesOfAnswer(answer);
  const auto today = wholeNumber(volumes.today);
  const auto total = wholeNumber(volumes.total);
  if (today && total) m_store.recordVolumes(keyword, m_store.today(), {*today, *total});
}

bool LibrarySource::stopped() const { return m_fetcher.stopRequested(); }

void LibrarySource::expectWords(const std::string& keyword) {
  if (!m_store.recordedWords(keyword, library::nowSeconds() - m_maxAgeSeconds)) {
    m_fetcher.expect(kRecommendedWordsPath, keyword);
  }
}

void LibrarySource::expectVolumes(const std::string& keyword) {
  if (!m_store.recordedVolumes(keyword, m_store.today())) m_fetcher.expect(kVolumeStatsPath, keyword);
}

std::size_t LibrarySource::lookahead() const { return lookaheadFor(m_fetcher); }

}  // namespace quorvane::mining
