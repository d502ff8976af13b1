/*
 * Works on raw bytes: a find with a 1-based result, split, replace, line cutting, left and mid,
 * and the extraction of words and of text between two markers. The routines that step by character
 * treat any byte of 0x80 or above as the first of a two-byte character and move past both, so a
 * marker is never matched starting on a second byte; the ByBytes variants try every byte offset
 * instead. The searches share matchesAt for each comparison.
 */
#include "reference_text.h"

#include <algorithm>

namespace quorvane::reference {

namespace {

bool isLeadByte(char byte) {
  return static_cast<unsigned char>(byte) >= 0x80;
}

// Byte by byte rather than with memcmp: the scans try a marker at every
// position, and under the fuzzers every memcmp that differs goes through
// libFuzzer's comparison hook, which cost more than all the rest together.
bool matchesAt(std::string_view text, std::size_t cursor, std::string_view marker) {
  if (text.size() - cursor < marker.size()) {
    return false;
  }
  for (std::size_t i = 0; i < marker.size(); ++i) {
    if (text[cursor + i] != marker[i]) {
      return false;
    }
  }
  return true;
}

// The first offset from `from` where `marker` stands, trying every byte.
std::size_t findBytes(std::string_view text, std::string_view marker, std::size_t from) {
  // Unlike splitViews and findText, this steps one byte at a time, so it can match a marker that
  // starts on the second byte of a two-byte character.
  for (std::size_t cursor = from; cursor < text.size(); ++cursor) {
    if (matchesAt(text, cursor, marker)) {
      return cursor;
    }
  }
  return std::string_view::npos;
}

// splitText's rule, the pieces left as views into the text: extractWordList
// takes them apart without a copy of each.
std::vector<std::string_view> splitViews(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  if (text.empty()) {
    return pieces;
  }
  if (separator.empty()) {
    pieces.push_back(text);
    return pieces;
  }
  const std::size_t length = text.size();
  std::size_t pieceStart = 0;
  std::size_t cursor = 0;
  std::size_t remaining = length;
  // Example: "a,b," with "," gives "a" and "b"; a trailing separator adds no empty piece, while a
  // leading one yields an empty first piece.
  while (remaining >= separator.size()) {
    if (matchesAt(text, cursor, separator)) {
      pieces.push_back(text.substr(pieceStart, cursor - pieceStart));
      cursor += separator.size();
      remaining -= separator.size();
      pieceStart = cursor;
    } else if (isLeadByte(text[cursor])) {
      // A lead byte in the last position has no second byte; the loop stops and the tail from
      // pieceStart becomes the last piece.
      if (cursor == length - 1) {
        break;
      }
      cursor += 2;
      remaining -= 2;
    } else {
      cursor += 1;
      remaining -= 1;
    }
  }
  if (pieceStart < length) {
    pieces.push_back(text.substr(pieceStart));
  }
  return pieces;
}

}  // namespace

std::int32_t findText(std::string_view text, std::string_view marker, std::int32_t start) {
  const auto length = static_cast<std::int64_t>(text.size());
  // start is 1-based and anything below 1 means the start. Example: text "abcabc", marker "c" and
  // start 4 give offset 3, step over "a" and "b" and return 6.
  std::int64_t offset = std::int64_t{start} - 1;
  if (offset < 0) {
    offset = 0;
  }
  if (marker.empty()) {
    // An empty marker is found only at position 1 of a non-empty text searched from its start;
    // otherwise the result is -1.
    return offset < length && offset == 0 ? 1 : -1;
  }
  if (offset >= length) {
    return -1;
  }
  std::int64_t cursor = offset;
  std::int64_t remaining = length - cursor;
  const auto markerLength = static_cast<std::int64_t>(marker.size());
  while (remaining >= markerLength) {
    if (matchesAt(text, static_cast<std::size_t>(cursor), marker)) {
      return static_cast<std::int32_t>(cursor + 1);
    }
    if (isLeadByte(text[static_cast<std::size_t>(cursor)])) {
      if (cursor == length - 1) {
        return -1;
      }
      cursor += 2;
      remaining -= 2;
    } else {
      cursor += 1;
      remaining -= 1;
    }
  }
  return -1;
}

std::vector<std::string> splitText(std::string_view text, std::string_view separator) {
  const std::vector<std::string_view> pieces = splitViews(text, separator);
  return {pieces.begin(), pieces.end()};
}

std::string replaceText(std::string_view text, std::string_view from, std::string_view to) {
  if (text.empty() || from.empty()) {
    return std::string(text);
  }
  const std::size_t length = text.size();
  std::string result;
  std::size_t cursor = 0;
  std::size_t remaining = length;
  while (remaining >= from.size()) {
    if (matchesAt(text, cursor, from)) {
      result.append(to);
      cursor += from.size();
      remaining -= from.size();
    } else if (isLeadByte(text[cursor])) {
      if (cursor == length - 1) {
        break;  // the lone lead byte is copied below with the rest
      }
      result.append(text.substr(cursor, 2));
      cursor += 2;
      remaining -= 2;
    } else {
      result.push_back(text[cursor]);
      cursor += 1;
      remaining -= 1;
    }
  }
  result.append(text.substr(cursor));
  return result;
}

std::optional<LineCut> cutLine(std::string_view bytes, bool atEnd) {
  std::size_t cursor = 0;
  // Example: "ab", CR, LF, "cd" gives the line "ab" and a count of 4; a '\n' right after a lead
  // byte is skipped as that character's second byte.
  while (cursor < bytes.size()) {
    if (bytes[cursor] == '\n') {
      std::string_view line = bytes.substr(0, cursor);
      if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
      }
      return LineCut{line, cursor + 1};
    }
    cursor += isLeadByte(bytes[cursor]) ? 2 : 1;
  }
  // Without a line end, nullopt asks for more bytes unless atEnd is set, in which case any bytes
  // left form the last line.
  if (!atEnd || bytes.empty()) {
    return std::nullopt;
  }
  return LineCut{bytes, bytes.size()};
}

std::string leftText(std::string_view text, std::int32_t count) {
  std::string result;
  result.reserve(std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), text.size()));
  // Counts bytes, not characters; a count of 0 or below gives an empty string.
  for (std::int64_t taken = 0; taken < count && taken < static_cast<std::int64_t>(text.size());
       ++taken) {
    result.push_back(text[static_cast<std::size_t>(taken)]);
  }
  return result;
}

std::string midText(std::string_view text, std::int32_t start, std::int32_t count) {
  const auto length = static_cast<std::int64_t>(text.size());
  std::string result;
  // Example: "abcdef", start 2 and count 3 give "bcd"; a count running past the end stops at the
  // last byte.
  if (start <= 0 || start > length || count <= 0) {
    return result;
  }
  result.reserve(static_cast<std::size_t>(std::min<std::int64_t>(count, length - start + 1)));
  // Positions start to start + count - 1, 1-based, cut at the end of the text.
  for (std::int64_t position = start; position < std::int64_t{start} + count && position <= length;
       ++position) {
    result.push_back(text[static_cast<std::size_t>(position - 1)]);
  }
  return result;
}

std::string extractWordList(std::string_view answer) {
  std::vector<std::string_view> pieces = splitViews(answer, "{\"word\":\"");
  if (!pieces.empty()) {
    // The first piece is the text before the first marker and holds no word; an answer without any
    // marker therefore gives an empty result.
    pieces.erase(pieces.begin());
  }
  std::string result;
  // Each line, a word and CR LF, is shorter than its marker and piece.
  result.reserve(answer.size());
  for (const std::string_view piece : pieces) {
    // Example: for the piece a","total":1} findText returns 2 and leftText keeps the 1 byte "a";
    // when the end marker is missing, -1 becomes a count of -2 and the line is empty.
    const std::int32_t end = findText(piece, "\",\"total\"");
    result += leftText(piece, end - 1);
    result += "\r\n";
  }
  return result;
}

std::string textBetween(std::string_view text, std::string_view left, std::string_view right) {
  // "#引号" in GBK.
  constexpr std::string_view kQuotePlaceholder = "\x23\xD2\xFD\xBA\xC5";
  const std::string leftMarker = replaceText(left, kQuotePlaceholder, "\"");
  const std::string rightMarker = replaceText(right, kQuotePlaceholder, "\"");
  // Example: "x[ab]y" with "[" and "]": the left marker is at 2, the value starts at 3, the right
  // marker is at 5, and midText returns "ab".
  std::int32_t valueStart = findText(text, leftMarker);
  if (valueStart != -1) {
    valueStart += static_cast<std::int32_t>(leftMarker.size());
  }
  const std::int32_t valueEnd = findText(text, rightMarker, valueStart);
  if (valueStart == -1 || valueEnd == -1) {
    return {};
  }
  return midText(text, valueStart, valueEnd - valueStart);
}

std::vector<std::string_view> recommendedWordsByBytes(std::string_view answer) {
  constexpr std::string_view kWordStart = "{\"word\":\"";
  constexpr std::string_view kWordEnd = "\",\"total\"";
  constexpr auto npos = std::string_view::npos;
  std::vector<std::string_view> words;
  words.reserve(answer.size() / kWordStart.size());  // one word per marker at most
  for (std::size_t at = findBytes(answer, kWordStart, 0); at != npos;) {
    const std::size_t start = at + kWordStart.size();
    // A start marker at the very end has no piece after it and ends the list.
    if (start == answer.size()) {
      break;
    }
    const std::size_t next = findBytes(answer, kWordStart, start);
    const std::string_view piece = answer.substr(start, next == npos ? npos : next - start);
    const std::size_t end = findBytes(piece, kWordEnd, 0);
    // A piece without the end marker still adds an empty view, so there is one entry per start
    // marker; the views point into answer and must not outlive it.
    words.push_back(end == npos ? std::string_view{} : piece.substr(0, end));
    at = next;
  }
  return words;
}

std::string textBetweenByBytes(std::string_view text, std::string_view left, std::string_view right) {
  const std::size_t leftAt = findBytes(text, left, 0);
  if (leftAt == std::string_view::npos) {
    return {};
  }
  const std::size_t valueStart = leftAt + left.size();
  const std::size_t rightAt = findBytes(text, right, valueStart);
  if (rightAt == std::string_view::npos) {
    return {};
  }
  return std::string(text.substr(valueStart, rightAt - valueStart));
}

}  // namespace quorvane::reference
