/*
 * Answers the walk's questions from the resume record when it holds them and from the fetcher
 * otherwise. The fetcher calls back into keep with each fresh answer, which is stored in the
 * record as words or volumes according to its path.
 */
#include "batch/recorded_source.h"

#include "mining/answer_words.h"
#include "service/keyword_service.h"

namespace quorvane::batch {

using mining::pruneWords;
using mining::volumesOfAnswer;
using mining::wordsOfAnswer;


std::optional<std::vector<std::string>> RecordedSource::recommendedWords(const std::string& keyword) {
  std::optional<std::vector<std::string>> words;
  if (m_record != nullptr) words = m_record->takeWords(keyword);
  if (!words) {
    const auto answer = m_fetcher.fetch(kRecommendedWordsPath, keyword, m_keep);
    if (!answer) return std::nullopt;
    words = wordsOfAnswer(*answer);
  }
  // Pruning follows either source, so recorded words and fetched words meet the same negative
  // words.
  pruneWords(*words, m_negative);
  return words;
}

std::optional<Volumes> RecordedSource::volumes(const std::string& keyword) {
  if (m_record != nullptr) {
    if (auto recorded = m_record->takeVolumes(keyword)) return recorded;
  }
  const auto answer = m_fetcher.fetch(kVolumeStatsPath, keyword, m_keep);
  if (!answer) return std::nullopt;
  return volumesOfAnswer(*answer);
}

void RecordedSource::keep(std::string_view path, const std::string& keyword, const std::string& answer) {
  if (m_record == nullptr) return;
  // Any path other than the recommended-words path is recorded as volumes.
  if (path == kRecommendedWordsPath) {
    m_record->appendWords(keyword, wordsOfAnswer(answer));
  } else {
    m_record->appendVolumes(keyword, volumesOfAnswer(answer));
  }
}

bool RecordedSource::stopped() const { return m_fetcher.stopRequested(); }

void RecordedSource::expectWords(const std::string& keyword) {
  // Only keywords the record cannot answer are passed on to the fetcher's expect.
  if (m_record == nullptr || !m_record->hasWords(keyword)) m_fetcher.expect(kRecommendedWordsPath, keyword);
}

void RecordedSource::expectVolumes(const std::string& keyword) {
  if (m_record == nullptr || !m_record->hasVolumes(keyword)) m_fetcher.expect(kVolumeStatsPath, keyword);
}

std::size_t RecordedSource::lookahead() const { return mining::lookaheadFor(m_fetcher); }

}  // namespace quorvane::batch
