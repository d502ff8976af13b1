#include "library/roots/word_dictionary.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "library/roots/built_in_words.h"

namespace quorvane::roots {

WordDictionary WordDictionary::builtIn() { return fromCompactData(builtInWordData()); }

WordDictionary WordDictionary::fromCompactData(std::string_view data) {
  WordDictionary dictionary;
  dictionary.m_bytes.reserve(data.size());
  std::vector<double> counts;
  std::string_view previous;
  double total = 0;
  std::size_t at = 0;
  while (at < data.size()) {
    const std::size_t lineEnd = std::min(data.find('\n', at), data.size());
    const std::string_view line = data.substr(at, lineEnd - at);
    at = lineEnd + 1;
    const std::size_t tab = line.find('\t');
    if (line.empty() || tab == std::string_view::npos) continue;
    const auto shared = std::min<std::size_t>(static_cast<unsigned char>(line[0]) - std::size_t{'0'}, previous.size());
    double count = 0;
    for (const char c : line.substr(tab + 1)) {
      if (c >= '0' && c <= '9') count = count * 10 + (c - '0');
    }
    if (count <= 0) continue;
    const auto offset = static_cast<std::uint32_t>(dictionary.m_bytes.size());
    // previous views m_bytes, whose capacity was reserved up front: appending
    // never moves it.
    dictionary.m_bytes.append(previous.substr(0, shared));
    dictionary.m_bytes.append(line.substr(1, tab - 1));
    const auto length = static_cast<std::uint32_t>(dictionary.m_bytes.size() - offset);
    previous = std::string_view(dictionary.m_bytes).substr(offset, length);
    dictionary.m_entries.push_back({offset, length, 0, false});
    counts.push_back(count);
    total += count;
  }
  const double logTotal = std::log(std::max(total, 1.0));
  double best = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < counts.size(); ++i) {
    dictionary.m_entries[i].logProbability = std::log(counts[i]) - logTotal;
    best = std::max(best, dictionary.m_entries[i].logProbability);
  }
  // Half as likely as a word seen once.
  dictionary.m_unknownLogProbability = std::log(0.5) - logTotal;
  dictionary.m_bestLogProbability = counts.empty() ? 0 : best;
  return dictionary;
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
      m_entries[lookup.position].user = true;
      continue;
    }
    const auto offset = static_cast<std::uint32_t>(m_bytes.size());
    m_bytes.append(text);
    fresh.push_back({offset, static_cast<std::uint32_t>(text.size()), m_bestLogProbability, true});
  }
  if (fresh.empty()) return;
  const auto middle = static_cast<std::ptrdiff_t>(m_entries.size());
  m_entries.insert(m_entries.end(), fresh.begin(), fresh.end());
  std::inplace_merge(m_entries.begin(), m_entries.begin() + middle, m_entries.end(),
                     [this](const Entry& a, const Entry& b) { return word(a) < word(b); });
}

WordDictionary::Lookup WordDictionary::find(std::string_view text, std::size_t from) const {
  const auto start = m_entries.begin() + static_cast<std::ptrdiff_t>(std::min(from, m_entries.size()));
  const auto found = std::lower_bound(start, m_entries.end(), text,
                                      [this](const Entry& entry, std::string_view t) { return word(entry) < t; });
  Lookup lookup;
  lookup.position = static_cast<std::size_t>(found - m_entries.begin());
  if (found == m_entries.end()) return lookup;
  const std::string_view candidate = word(*found);
  if (candidate == text) {
    lookup.isWord = true;
    lookup.isUserWord = found->user;
    lookup.logProbability = found->logProbability;
    const auto next = found + 1;
    lookup.isPrefix = next != m_entries.end() && word(*next).starts_with(text);
  } else {
    lookup.isPrefix = candidate.starts_with(text);
  }
  return lookup;
}

}  // namespace quorvane::roots
