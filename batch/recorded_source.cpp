#include "batch/recorded_source.h"

#include <string_view>

#include "batch/platform.h"
#include "commands/answers.h"
#include "service/keyword_service.h"

namespace quorvane::batch {

std::optional<std::vector<std::string>> RecordedSource::recommendedWords(const std::string& keyword) {
  if (m_record != nullptr) {
    if (auto recorded = m_record->takeWords(keyword)) return recorded;
  }
  const auto answer = m_fetcher.fetch(kRecommendedWordsPath, keyword);
  if (!answer) return std::nullopt;
  std::vector<std::string> words;
  forEachRecommendedWord(
      *answer,
      [&words](std::string_view word) {
        if (!word.empty()) words.emplace_back(word);
      },
      Stepping::bytes);
  if (m_record != nullptr) m_record->appendWords(keyword, words);
  return words;
}

std::optional<Volumes> RecordedSource::volumes(const std::string& keyword) {
  if (m_record != nullptr) {
    if (auto recorded = m_record->takeVolumes(keyword)) return recorded;
  }
  const auto answer = m_fetcher.fetch(kVolumeStatsPath, keyword);
  if (!answer) return std::nullopt;
  Volumes volumes{textBetween(*answer, kTodayLeft, kTodayRight, Stepping::bytes),
                  textBetween(*answer, kTotalLeft, kTotalRight, Stepping::bytes)};
  if (m_record != nullptr) m_record->appendVolumes(keyword, volumes);
  return volumes;
}

bool RecordedSource::stopped() const { return stopRequested(); }

}  // namespace quorvane::batch
