#include "text/keyword_key.h"

#include <deque>

namespace quorvane::text {
namespace {

// U+FF01..U+FF3F are EF BC 81..BF, U+FF40..U+FF5E are EF BD 80..9E in UTF-8;
// U+3000 is E3 80 80. 0xEF and 0xE3 are never continuation bytes, so a match
// is a whole character wherever it stands.
char fullWidthAscii(std::string_view text, std::size_t at) {
  if (text.size() - at < 3) return 0;
  const auto b0 = static_cast<unsigned char>(text[at]);
  const auto b1 = static_cast<unsigned char>(text[at + 1]);
  const auto b2 = static_cast<unsigned char>(text[at + 2]);
  if (b0 == 0xEF && b1 == 0xBC && b2 >= 0x81 && b2 <= 0xBF) return static_cast<char>(0x21 + (b2 - 0x81));
  if (b0 == 0xEF && b1 == 0xBD && b2 >= 0x80 && b2 <= 0x9E) return static_cast<char>(0x60 + (b2 - 0x80));
  if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return ' ';
  return 0;
}

}  // namespace

std::string normaliseKeyword(std::string_view utf8) {
  std::string key;
  key.reserve(utf8.size());
  bool pendingBlank = false;  // a run of blanks seen after some text, written once text follows
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    char c = utf8[i];
    if (static_cast<unsigned char>(c) == 0xEF || static_cast<unsigned char>(c) == 0xE3) {
      if (const char ascii = fullWidthAscii(utf8, i); ascii != 0) {
        c = ascii;
        i += 2;
      }
    }
    if (c == ' ' || c == '\t') {
      pendingBlank = !key.empty();
      continue;
    }
    if (pendingBlank) {
      key += ' ';
      pendingBlank = false;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    key += c;
  }
  return key;
}

// An Aho–Corasick automaton over the keys' bytes: one pass over a keyword
// finds whether any key occurs in it, however many keys there are.
NegativeWords::NegativeWords(const std::vector<std::string>& words) {
  m_nodes.emplace_back();
  m_rootNext.fill(0);
  for (const std::string& word : words) {
    const std::string key = normaliseKeyword(word);
    if (key.empty()) continue;
    std::int32_t state = 0;
    for (const char c : key) {
      std::int32_t next = child(state, static_cast<unsigned char>(c));
      if (next == 0) {
        next = static_cast<std::int32_t>(m_nodes.size());
        m_nodes.emplace_back();
        if (state == 0) {
          m_rootNext[static_cast<unsigned char>(c)] = next;
        } else {
          m_nodes[static_cast<std::size_t>(state)].next.emplace_back(static_cast<unsigned char>(c), next);
        }
      }
      state = next;
    }
    m_nodes[static_cast<std::size_t>(state)].ends = true;
  }
  // Failure links breadth first: a node's link is the longest proper suffix
  // of its path that is also a path; a node ends a key when its link does.
  std::deque<std::int32_t> queue;
  for (const std::int32_t next : m_rootNext) {
    if (next != 0) queue.push_back(next);
  }
  while (!queue.empty()) {
    const std::int32_t state = queue.front();
    queue.pop_front();
    for (const auto& [byte, next] : m_nodes[static_cast<std::size_t>(state)].next) {
      std::int32_t fallback = m_nodes[static_cast<std::size_t>(state)].failure;
      while (fallback != 0 && child(fallback, byte) == 0) fallback = m_nodes[static_cast<std::size_t>(fallback)].failure;
      const std::int32_t failure = child(fallback, byte);
      Node& node = m_nodes[static_cast<std::size_t>(next)];
      node.failure = failure;
      node.ends = node.ends || m_nodes[static_cast<std::size_t>(failure)].ends;
      queue.push_back(next);
    }
  }
}

std::int32_t NegativeWords::child(std::int32_t state, unsigned char byte) const {
  if (state == 0) return m_rootNext[byte];
  for (const auto& [b, next] : m_nodes[static_cast<std::size_t>(state)].next) {
    if (b == byte) return next;
  }
  return 0;
}

bool NegativeWords::excludes(std::string_view keyword) const {
  return !empty() && excludesKey(normaliseKeyword(keyword));
}

bool NegativeWords::excludesKey(std::string_view key) const {
  if (empty()) return false;
  std::int32_t state = 0;
  for (const char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    while (state != 0 && child(state, byte) == 0) state = m_nodes[static_cast<std::size_t>(state)].failure;
    state = child(state, byte);
    if (m_nodes[static_cast<std::size_t>(state)].ends) return true;
  }
  return false;
}

}  // namespace quorvane::text
