#include "batch/recorded_source.h"

#include <algorithm>

#include "batch/platform.h"
#include "commands/answers.h"
#include "service/keyword_service.h"

namespace quorvane::batch {

std::vector<std::string> wordsOfAnswer(std::string_view answer) {
  std::vector<std::string> words;
  forEachRecommendedWord(
      answer,
      [&words](std::string_view word) {
        if (!word.empty()) words.emplace_back(word);
      },
      Stepping::bytes);
  return words;
}

Volumes volumesOfAnswer(std::string_view answer) {
  return {textBetween(answer, kTodayLeft, kTodayRight, Stepping::bytes),
          textBetween(answer, kTotalLeft, kTotalRight, Stepping::bytes)};
}

void pruneWords(std::vector<std::string>& words, const text::NegativeWords& negative) {
  if (negative.empty()) return;
  std::erase_if(words, [&negative](const std::string& word) { return negative.excludes(word); });
}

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

bool RecordedSource::stopped() const { return stopRequested(); }

}  // namespace quorvane::batch
