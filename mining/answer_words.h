#pragma once

// What a miner takes from the service's answers. The answers are UTF-8 and
// are cut with byte stepping at the markers the window uses, so a character
// that GBK lacks stays in the word.

#include <string>
#include <string_view>
#include <vector>

#include "mining/crawl.h"
#include "text/keyword_key.h"

namespace quorvane::mining {

// The non-empty words of a recommended-word answer, in its order.
[[nodiscard]] std::vector<std::string> wordsOfAnswer(std::string_view answer);
[[nodiscard]] Volumes volumesOfAnswer(std::string_view answer);
// Drops the words a negative word excludes.
void pruneWords(std::vector<std::string>& words, const text::NegativeWords& negative);

}  // namespace quorvane::mining
