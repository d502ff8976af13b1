#pragma once

// Word segmentation for keywords, behind an interface of our own so that the
// segmenter can be replaced without touching roots and groups.
//
// A segmenter takes one normalised keyword (UTF-8, as normaliseKeyword gives
// it) and gives its words in order, as views into that text. Blanks and
// punctuation separate words and belong to none. A run of ASCII letters and
// digits is never cut (iphone15, 2026, gpt3.5: a '.' between two digits
// belongs to the run); it is joined to the characters around it only by a
// dictionary word that spans it whole (u盘, 4s店).

#include <string_view>
#include <vector>

namespace quorvane::roots {

class Segmenter {
 public:
  virtual ~Segmenter() = default;
  [[nodiscard]] virtual std::vector<std::string_view> segment(std::string_view utf8) const = 0;
};

// The pieces a segmenter works on, in order: each one character, or a whole
// run of ASCII letters and digits. Separators (blanks, punctuation) end a
// stretch: a stretch is a maximal sequence of pieces with no separator between
// them, and no word crosses from one stretch to the next. A byte sequence that
// is not UTF-8 is a character of its own.
struct Piece {
  std::string_view text;
  bool latinOrDigits = false;
  bool startsStretch = false;
};
[[nodiscard]] std::vector<Piece> splitPieces(std::string_view utf8);

// Whether the word counts as a root by its shape: two or more characters, or
// a run of Latin letters and digits.
[[nodiscard]] bool isRootShaped(std::string_view word);

}  // namespace quorvane::roots
