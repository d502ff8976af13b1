/*
 * Takes the recommended words and the today and total volumes out of the service's answers,
 * cutting at the markers with byte stepping. It also drops the words that a negative-word list
 * excludes.
 */
#include "mining/answer_words.h"

#include <algorithm>

#include "answers/answers.h"

namespace quorvane::mining {

std::vector<std::string> wordsOfAnswer(std::string_view answer) {
  std::vector<std::string> words;
  forEachRecommendedWord(
      answer,
      [&words](std::string_view word) {
        // Empty pieces between markers are left out, so the words keep the answer's order without
        // blanks.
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
  // An empty list excludes nothing, so the scan is skipped.
  if (negative.empty()) return;
  std::erase_if(words, [&negative](const std::string& word) { return negative.excludes(word); });
}

}  // namespace quorvane::mining
