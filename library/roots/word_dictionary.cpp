/*
 * Decodes the compact word data into one byte buffer, with entries holding offsets, lengths and
 * log probabilities, then sorts the entries by their bytes and indexes the range of entries for
 * each first character. addUserWords merges new words into that sorted order and then rebuilds the
 * index. find confines a lookup to the text's first-character range and binary-searches it. The
 * search reports whether the text is a word and whether a longer word begins with it.
 */
#include "library/roots/word_dictionary.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "library/roots/built_in_words.h"
#include "service/code_page_rules.h"

namespace quorvane::roots {
namespace {

// The first character of a non-empty text, its bytes as one number.
std::uint32_t firstCharacter(std::string_view text) {
  // At most four bytes, so the key fits: an ASCII 'a' gives 0x61, and a two-byte character 0xC3
  // 0xA9 gives 0xC3A9.
  const std::size_t length = code_page::utf8Sequence(text).length;
  std::uint32_t key = 0;
  for (std::size_t i = 0; i < length; ++i) key = (key << 8) | static_cast<unsigned char>(text[i]);
  return key;
}

}  // namespace

WordDictionary WordDictionary::builtIn() { return fromCompactData(builtInWordData()); }

WordDictionary WordDictionary::fromCompactData(std::string_view data) {
  WordDictionary dictionary;
  dictionary.m_bytes.reserve(data.size());
  std::vector<double> counts;
  std::string previous;
  std::string current;
  double total = 0;
  std::size_t at = 0;
  while (at < data.size()) {
    const std::size_t lineEnd = std::min(data.find('\n', at), data.size());
    const std::string_view line = data.substr(at, lineEnd - at);
    at = lineEnd + 1;
    const std::size_t tab = line.find('\t');
    // A line needs a tab after at least one byte, and that first byte codes how much of the
    // previous word is kept.
    if (tab == std::string_view::npos || tab == 0) continue;
    const auto sharedCode = static_cast<unsigned char>(line[0]);
    const std::size_t shared = sharedCode < '0' ? 0 : std::min<std::size_t>(sharedCode - std::size_t{'0'}, previous.size());
    double count = 0;
    // Any byte other than a digit in the count is ignored.
    for (const char c : line.substr(tab + 1)) {
      if (c >= '0' && c <= '9') count = count * 10 + (c - '0');
    }
    // A zero count would give log(0), so such a line adds no word and does not become the previous
    // word that the next line shares from.
    if (count <= 0) continue;
    current.assign(previous, 0, shared);
    current.append(line.substr(1, tab - 1));
    const auto offset = static_cast<std::uint32_t>(dictionary.m_bytes.size());
    dictionary.m_bytes.append(current);
    dictionary.m_entries.push_back({offset, static_cast<std::uint32_t>(current.size()), 0, false});
    counts.push_back(count);
    total += count;
    std::swap(previous, current);
  }
  // At least 1, so empty data gives a log total of 0 rather than minus infinity.
  const double logTotal = std::log(std::max(total, 1.0));
  double best = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // Each value is log(count / total): counts 3 and 1 give log 0.75 and log 0.25. This runs
    // before the sort, while entries still line up with counts.
    dictionary.m_entries[i].logProbability = std::log(counts[i]) - logTotal;
    best = std::max(best, dictionary.m_entries[i].logProbability);
  }
  // Half as likely as a word seen once.
  dictionary.m_unknownLogProbability = std::log(0.5) - logTotal;
  dictionary.m_bestLogProbability = counts.empty() ? 0 : best;
  // Damaged data may be out of order; a binary search needs it sorted.
  if (!std::is_sorted(dictionary.m_entries.begin(), dictionary.m_entries.end(),
                      [&](const Entry& a, const Entry& b) { return dictionary.word(a) < dictionary.word(b); })) {
    // Stable, so duplicate words keep their data order.
    std::stable_sort(dictionary.m_entries.begin(), dictionary.m_entries.end(),
                     [&](const Entry& a, const Entry& b) { return dictionary.word(a) < dictionary.word(b); });
  }
  // The index holds positions, so it is built only once the order is final.
  dictionary.indexFirstCharacters();
  return dictionary;
}

void WordDictionary::indexFirstCharacters() {
  m_byFirstCharacter.clear();
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const std::string_view text = word(m_entries[i]);
    if (text.empty()) continue;
    // Once sorted, the entries with one first character are contiguous: the first such entry sets
    // the start, and each one moves the end past itself.
    auto& range = m_byFirstCharacter.try_emplace(firstCharacter(text), i, i).first->second;
    range.second = i + 1;
  }
}

void WordDictionary::addUserWords(const std::vector<std::string>& words) {
  std::vector<std::string_view> added(words.begin(), words.end());
  std::sort(added.begin(), added.end());
  added.erase(std::unique(added.begin(), added.end()), added.end());
  std::vector<Entry> fresh;
  for (const std::string_view text : added) {
    if (text.empty()) continue;
    const Lookup lookup = find(text);
    if (lookup.isWord) {
      // A word already present is only marked and keeps its likelihood.
      m_entries[lookup.position].user = true;
      continue;
    }
    // Entries keep offsets, not views, so growing m_bytes leaves them valid.
    const auto offset = static_cast<std::uint32_t>(m_bytes.size());
    m_bytes.append(text);
    fresh.push_back({offset, static_cast<std::uint32_t>(text.size()), m_bestLogProbability, true});
  }
  if (fresh.empty()) return;
  // fresh is sorted because added was, so merging it with the sorted entries keeps the whole
  // sorted; words already present were left out, so no duplicates appear.
  const auto middle = static_cast<std::ptrdiff_t>(m_entries.size());
  m_entries.insert(m_entries.end(), fresh.begin(), fresh.end());
  std::inplace_merge(m_entries.begin(), m_entries.begin() + middle, m_entries.end(),
                     [this](const Entry& a, const Entry& b) { return word(a) < word(b); });
  // Merging shifted positions, so the ranges are rebuilt.
  indexFirstCharacters();
}

WordDictionary::Lookup WordDictionary::find(std::string_view text, std::size_t from) const {
  Lookup lookup;
  if (text.empty()) return lookup;
  const auto range = m_byFirstCharacter.find(firstCharacter(text));
  if (range == m_byFirstCharacter.end()) return lookup;
  // Every word that begins with text lies in its first character's range.
  const auto end = m_entries.begin() + static_cast<std::ptrdiff_t>(range->second.second);
  // from is clamped into the range, so the search stays inside this character's entries.
  const auto start = m_entries.begin() + static_cast<std::ptrdiff_t>(std::clamp(from, range->second.first, range->second.second));
  const auto found = std::lower_bound(start, end, text,
                                      [this](const Entry& entry, std::string_view t) { return word(entry) < t; });
  // Any longer text that begins with this one sorts at or after this point, so its search may
  // start here: finding ab among ab, abc, abd gives ab's place, where the search for abc begins.
  lookup.position = static_cast<std::size_t>(found - m_entries.begin());
  if (found == end) return lookup;
  const std::string_view candidate = word(*found);
  if (candidate == text) {
    lookup.isWord = true;
    lookup.isUserWord = found->user;
    lookup.logProbability = found->logProbability;
    const auto next = found + 1;
    // Words that begin with text sort directly after it, so the next entry alone shows whether any
    // exists.
    lookup.isPrefix = next != end && word(*next).starts_with(text);
  } else {
    // candidate is the least entry not below text; if any entry begins with text, it is this one.
    lookup.isPrefix = candidate.starts_with(text);
  }
  return lookup;
}

}  // namespace quorvane::roots
