// Roots and groups. The grouping is greedy and has to stay fast for a million
// keywords: rather than recount every root after each group, each root keeps
// a running count (and volume) of its keywords not yet grouped, decreased as
// its keywords go to other groups, and a priority queue holds the roots by
// the figures they had when they were queued. A root taken from the queue
// whose figures have fallen since is queued again with its current ones; one
// whose figures still hold is the true best, as figures only ever fall.

#include "library/roots/root_index.h"

#include <algorithm>
#include <queue>
#include <tuple>

#include "text/keyword_key.h"

namespace quorvane::roots {

RootIndex::RootIndex(const Segmenter& segmenter, const StopRoots& stopRoots)
    : m_segmenter(segmenter), m_stopRoots(stopRoots) {}

void RootIndex::add(std::string_view keyword, std::int64_t total, std::int64_t today) {
  m_keywordBytes.append(keyword);
  m_keywordEnds.push_back(m_keywordBytes.size());
  m_totals.push_back(total);
  m_todays.push_back(today);

  const std::string normalised = text::normaliseKeyword(keyword);
  const std::size_t first = m_rootIds.size();
  for (const std::string_view word : m_segmenter.segment(normalised)) {
    if (!isRootShaped(word) || m_stopRoots.contains(word)) continue;
    RootId id = 0;
    if (const auto found = m_rootByText.find(word); found != m_rootByText.end()) {
      id = found->second;
    } else {
      id = static_cast<RootId>(m_rootTexts.size());
      const std::string_view stored = m_rootStore.emplace_back(word);
      m_rootTexts.push_back(stored);
      m_rootByText.emplace(stored, id);
    }
    const auto begin = m_rootIds.begin() + static_cast<std::ptrdiff_t>(first);
    if (std::find(begin, m_rootIds.end(), id) == m_rootIds.end()) m_rootIds.push_back(id);
  }
  m_rootEnds.push_back(m_rootIds.size());
}

std::string_view RootIndex::keyword(KeywordIndex k) const {
  const std::size_t begin = k == 0 ? 0 : m_keywordEnds[k - 1];
  return std::string_view(m_keywordBytes).substr(begin, m_keywordEnds[k] - begin);
}

std::span<const RootId> RootIndex::roots(KeywordIndex k) const {
  const std::size_t begin = k == 0 ? 0 : m_rootEnds[k - 1];
  return std::span<const RootId>(m_rootIds).subspan(begin, m_rootEnds[k] - begin);
}

std::string RootIndex::rootsText(KeywordIndex k) const {
  std::string text;
  for (const RootId r : roots(k)) {
    if (!text.empty()) text.push_back(' ');
    text.append(rootText(r));
  }
  return text;
}

namespace {

// Whether keyword a makes a better example than b.
bool betterExample(const RootIndex& index, KeywordIndex a, KeywordIndex b) {
  if (index.total(a) != index.total(b)) return index.total(a) > index.total(b);
  const std::string_view ta = index.keyword(a);
  const std::string_view tb = index.keyword(b);
  return std::make_tuple(ta.size(), ta) < std::make_tuple(tb.size(), tb);
}

// Keyword counts of every root.
std::vector<std::size_t> countKeywords(const RootIndex& index) {
  std::vector<std::size_t> counts(index.rootCount(), 0);
  for (KeywordIndex k = 0; k < index.keywordCount(); ++k) {
    for (const RootId r : index.roots(k)) ++counts[r];
  }
  return counts;
}

}  // namespace

std::vector<RootRow> listRoots(const RootIndex& index, std::size_t minKeywords) {
  std::vector<RootRow> rows(index.rootCount());
  for (RootId r = 0; r < rows.size(); ++r) rows[r].root = index.rootText(r);
  for (KeywordIndex k = 0; k < index.keywordCount(); ++k) {
    for (const RootId r : index.roots(k)) {
      RootRow& row = rows[r];
      if (row.keywords == 0 || betterExample(index, k, row.example)) row.example = k;
      ++row.keywords;
      row.total += index.total(k);
      row.today += index.today(k);
    }
  }
  std::erase_if(rows, [&](const RootRow& row) { return row.keywords == 0 || row.keywords < minKeywords; });
  std::sort(rows.begin(), rows.end(), [](const RootRow& a, const RootRow& b) {
    return std::make_tuple(b.keywords, b.total, a.root) < std::make_tuple(a.keywords, a.total, b.root);
  });
  return rows;
}

std::vector<Group> groupKeywords(const RootIndex& index, std::size_t minKeywords) {
  const std::vector<std::size_t> counts = countKeywords(index);
  const auto eligible = [&](RootId r) { return counts[r] > 0 && counts[r] >= minKeywords; };

  // Each eligible root's keywords, all in one array: root r's are
  // postings[starts[r]] up to postings[starts[r + 1]].
  std::vector<std::size_t> starts(index.rootCount() + 1, 0);
  for (RootId r = 0; r < index.rootCount(); ++r) starts[r + 1] = starts[r] + (eligible(r) ? counts[r] : 0);
  std::vector<KeywordIndex> postings(starts.back());
  {
    std::vector<std::size_t> fill(starts.begin(), starts.end() - 1);
    for (KeywordIndex k = 0; k < index.keywordCount(); ++k) {
      for (const RootId r : index.roots(k)) {
        if (eligible(r)) postings[fill[r]++] = k;
      }
    }
  }

  // What each root would still take.
  std::vector<std::size_t> remaining(index.rootCount(), 0);
  std::vector<std::int64_t> remainingVolume(index.rootCount(), 0);
  for (RootId r = 0; r < index.rootCount(); ++r) {
    remaining[r] = starts[r + 1] - starts[r];
    for (std::size_t p = starts[r]; p < starts[r + 1]; ++p) remainingVolume[r] += index.total(postings[p]);
  }

  struct Candidate {
    std::size_t keywords;
    std::int64_t volume;
    RootId root;
  };
  // The queue's top is the best candidate: most keywords, then most volume,
  // then the root text first in byte order.
  const auto worse = [&](const Candidate& a, const Candidate& b) {
    if (a.keywords != b.keywords) return a.keywords < b.keywords;
    if (a.volume != b.volume) return a.volume < b.volume;
    return index.rootText(a.root) > index.rootText(b.root);
  };
  std::priority_queue<Candidate, std::vector<Candidate>, decltype(worse)> queue(worse);
  for (RootId r = 0; r < index.rootCount(); ++r) {
    if (remaining[r] > 0) queue.push({remaining[r], remainingVolume[r], r});
  }

  std::vector<bool> grouped(index.keywordCount(), false);
  const auto byTotalThenText = [&](KeywordIndex a, KeywordIndex b) {
    if (index.total(a) != index.total(b)) return index.total(a) > index.total(b);
    return std::make_tuple(index.keyword(a), a) < std::make_tuple(index.keyword(b), b);
  };
  std::vector<Group> groups;
  while (!queue.empty()) {
    const Candidate top = queue.top();
    queue.pop();
    if (remaining[top.root] == 0) continue;
    if (top.keywords != remaining[top.root] || top.volume != remainingVolume[top.root]) {
      queue.push({remaining[top.root], remainingVolume[top.root], top.root});
      continue;
    }
    Group group;
    group.name = index.rootText(top.root);
    for (std::size_t p = starts[top.root]; p < starts[top.root + 1]; ++p) {
      const KeywordIndex k = postings[p];
      if (grouped[k]) continue;
      grouped[k] = true;
      group.keywords.push_back(k);
      group.total += index.total(k);
      group.today += index.today(k);
      for (const RootId r : index.roots(k)) {
        if (!eligible(r)) continue;
        --remaining[r];
        remainingVolume[r] -= index.total(k);
      }
    }
    std::sort(group.keywords.begin(), group.keywords.end(), byTotalThenText);
    groups.push_back(std::move(group));
  }

  Group ungrouped;
  ungrouped.name = kUngroupedName;
  ungrouped.ungrouped = true;
  for (KeywordIndex k = 0; k < index.keywordCount(); ++k) {
    if (grouped[k]) continue;
    ungrouped.keywords.push_back(k);
    ungrouped.total += index.total(k);
    ungrouped.today += index.today(k);
  }
  if (!ungrouped.keywords.empty()) {
    std::sort(ungrouped.keywords.begin(), ungrouped.keywords.end(), byTotalThenText);
    groups.push_back(std::move(ungrouped));
  }
  return groups;
}

}  // namespace quorvane::roots
