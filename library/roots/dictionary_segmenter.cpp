/*
 * Cuts text into dictionary words by dynamic programming. Pieces from splitPieces are grouped into
 * stretches, each begun by a piece marked startsStretch. Within a stretch, best[i] and next[i]
 * hold the best cut of pieces i to the end and where its first word ends. They are filled
 * backwards from the end and then read forward by following next.
 */
#include "library/roots/dictionary_segmenter.h"

#include <cstddef>

namespace quorvane::roots {
namespace {

// Where a cut of the rest of a stretch gets, judged user coverage first.
struct Score {
  // This is the number of pieces covered by user words, which outranks the probability.
  std::size_t userPieces = 0;
  double logProbability = 0;
};

bool better(const Score& a, const Score& b) {
  if (a.userPieces != b.userPieces) return a.userPieces > b.userPieces;
  return a.logProbability > b.logProbability;
}

// Assumes both pieces lie in one buffer, with first at or before last; the view runs from first's
// start to last's end.
std::string_view span(const Piece& first, const Piece& last) {
  return {first.text.data(), static_cast<std::size_t>(last.text.data() + last.text.size() - first.text.data())};
}

}  // namespace

std::vector<std::string_view> DictionarySegmenter::segment(std::string_view utf8) const {
  const std::vector<Piece> pieces = splitPieces(utf8);
  std::vector<std::string_view> words;
  std::vector<Score> best;
  std::vector<std::size_t> next;

  std::size_t stretchStart = 0;
  while (stretchStart < pieces.size()) {
    // A stretch always holds at least its first piece.
    std::size_t stretchEnd = stretchStart + 1;
    while (stretchEnd < pieces.size() && !pieces[stretchEnd].startsStretch) ++stretchEnd;
    const std::size_t count = stretchEnd - stretchStart;
    const Piece* piece = pieces.data() + stretchStart;

    // best[count] is the empty cut, scored zero; next defaults to the stretch's end.
    best.assign(count + 1, Score{});
    next.assign(count + 1, count);
    for (std::size_t i = count; i-- > 0;) {
      // The piece alone is always a way on, known or not.
      best[i] = {best[i + 1].userPieces, best[i + 1].logProbability + m_dictionary.unknownLogProbability()};
      next[i] = i + 1;
      // Each longer span's lookup starts from the position the shorter one returned.
      std::size_t from = 0;
      for (std::size_t j = i + 1; j <= count; ++j) {
        const WordDictionary::Lookup lookup = m_dictionary.find(span(piece[i], piece[j - 1]), from);
        if (lookup.isWord) {
          // A user word adds every piece it spans, so a user word over three pieces adds three.
          const Score candidate{best[j].userPieces + (lookup.isUserWord ? j - i : 0),
                                best[j].logProbability + lookup.logProbability};
          // On an exact tie the longer word wins, as j only grows.
          if (better(candidate, best[i]) || (!better(best[i], candidate) && j > next[i])) {
            best[i] = candidate;
            next[i] = j;
          }
        }
        // Stops once the lookup says no longer word begins with this span.
        if (!lookup.isPrefix) break;
        from = lookup.position;
      }
    }
    // Following next from 0 yields the chosen words in order.
    for (std::size_t i = 0; i < count; i = next[i]) words.push_back(span(piece[i], piece[next[i] - 1]));
    stretchStart = stretchEnd;
  }
  return words;
}

}  // namespace quorvane::roots
