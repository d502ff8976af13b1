#include "batch/recorded_source.h"

#include "mining/answer_words.h"
#include "service/keyword_service.h"

namespace quorvane::batch {

using mining::pruneWords;
using mining::volumesOfAnswer;
using mining::wordsOfAnswer;


std::optional<std::vector<std::string>> RecordedSource::wholeAnswer(const std::string& keyword) {
  if (m_record != nullptr) {
    if (auto recorded = m_record->takeWords(keyword)) return recorded;
  }
  const auto answer = m_fetcher.fetch(kRecommendedWordsPath, keyword);
  if (!answer) return std::nullopt;
  std::vector<std::string> words = wordsOfAnswer(*answer);
  if (m_record != nullptr) m_record->appendWords(keyword, words);
  return words;
}

std::optional<std::vector<std::string>> RecordedSource::recommendedWords(const std::string& keyword) {
  auto words = wholeAnswer(keyword);
  if (words) pruneWords(*words, m_negative);
  return words;
}

std::optional<Volumes> RecordedSource::volumes(const std::string& keyword) {
  if (m_record != nullptr) {
    if (auto recorded = m_record->takeVolumes(keyword)) return recorded;
  }
  const auto answer = m_fetcher.fetch(kVolumeStatsPath, keyword);
  if (!answer) return std::nullopt;
  Volumes volumes = volumesOfAnswer(*answer);
  if (m_record != nullptr) m_record->appendVolumes(keyword, volumes);
  return volumes;
}

bool RecordedSource::stopped() const { return m_fetcher.stopRequested(); }

void RecordedSource::expectWords(const std::string& keyword) {
  if (m_record == nullptr || !m_record->hasWords(keyword)) m_fetcher.expect(kRecommendedWordsPath, keyword);
}

void RecordedSource::expectVolumes(const std::string& keyword) {
  if (m_record == nullptr || !m_record->hasVolumes(keyword)) m_fetcher.expect(kVolumeStatsPath, keyword);
}

std::size_t RecordedSource::lookahead() const { return mining::lookaheadFor(m_fetcher); }

}  // namespace quorvane::batch
