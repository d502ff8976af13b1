#include "text/word_matcher.h"

#include <queue>

namespace quorvane::text {

WordMatcher::WordMatcher(const std::vector<std::string>& words) {
  // Class 0 is every byte that occurs in no word.
  std::uint32_t classes = 1;
  for (const std::string& word : words) {
    for (const char c : word) {
      std::uint16_t& klass = m_classOf[static_cast<unsigned char>(c)];
      if (klass == 0) klass = static_cast<std::uint16_t>(classes++);
    }
  }
  if (classes == 1) return;  // no word, or only empty ones
  m_classCount = classes;

  // The trie; 0 in a transition means "none yet" (state 0, the root, is never
  // the target of a trie edge).
  constexpr std::uint32_t kNone = 0;
  m_next.assign(m_classCount, kNone);
  m_accepts.assign(1, 0);
  for (const std::string& word : words) {
    if (word.empty()) continue;
    std::uint32_t state = 0;
    for (const char c : word) {
      const std::size_t slot = std::size_t{state} * m_classCount + m_classOf[static_cast<unsigned char>(c)];
      if (m_next[slot] == kNone) {
        const auto added = static_cast<std::uint32_t>(m_accepts.size());
        m_next[slot] = added;
        m_next.resize(m_next.size() + m_classCount, kNone);
        m_accepts.push_back(0);
      }
      state = m_next[std::size_t{state} * m_classCount + m_classOf[static_cast<unsigned char>(c)]];
    }
    m_accepts[state] = 1;
  }

  // Breadth first, each missing transition becomes the one of the state's
  // longest proper suffix in the trie, which is already complete because it
  // is shallower; a state accepts when its suffix does.
  std::vector<std::uint32_t> suffix(m_accepts.size(), 0);
  std::queue<std::uint32_t> pending;
  for (std::uint32_t klass = 0; klass < m_classCount; ++klass) {
    const std::uint32_t child = m_next[klass];
    if (child != kNone) pending.push(child);  // the root's children fall back to the root
  }
  while (!pending.empty()) {
    const std::uint32_t state = pending.front();
    pending.pop();
    if (m_accepts[suffix[state]] != 0) m_accepts[state] = 1;
    for (std::uint32_t klass = 0; klass < m_classCount; ++klass) {
      std::uint32_t& next = m_next[std::size_t{state} * m_classCount + klass];
      const std::uint32_t fallback = m_next[std::size_t{suffix[state]} * m_classCount + klass];
      if (next == kNone) {
        next = fallback;
      } else {
        suffix[next] = fallback;
        pending.push(next);
      }
    }
  }
}

bool WordMatcher::foundIn(std::string_view text) const {
  if (m_classCount == 0) return false;
  std::uint32_t state = 0;
  for (const char c : text) {
    state = m_next[std::size_t{state} * m_classCount + m_classOf[static_cast<unsigned char>(c)]];
    if (m_accepts[state] != 0) return true;
  }
  return false;
}

}  // namespace quorvane::text
