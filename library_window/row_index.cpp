/*
 * Keeps every keyword row of the table in parallel column vectors, and turns each request into the
 * ids of the rows that pass a filter, in a chosen order. compute first calls passing, which reuses
 * the last filter's result when the new filter only narrows it. It then trims that result to a
 * group through GroupCache, and finally walks a permutation from ensureOrder, which sortAfresh
 * builds in full or which grows by merging in new rows. append, setFigures, setNegativeWords and
 * endParents each drop or outdate the caches their change affects. Long loops poll the abandoned
 * callback and return false when it says so.
 */
#include "library_window/row_index.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <tuple>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "library/roots/root_index.h"
#include "library_window/remembered.h"

namespace quorvane::library_window {
namespace {

// How often long loops look whether their work is still wanted.
constexpr std::size_t kCheckEvery = 1u << 16;
// While new rows keep coming, a group filter's partition is made again at
// most this often: it cuts every listed keyword into words.
constexpr auto kGroupRecompute = std::chrono::seconds{10};

// Reads the eight digits of 'YYYY-MM-DD' in order into the number YYYYMMDD, which sorts as the
// days do. An empty day gives 0, meaning no figures. Any other form gives 1, and so does a text
// with a non-digit in a digit place.
std::int32_t dayNumber(std::string_view day) {
  if (day.empty()) return 0;
  if (day.size() == 10 && day[4] == '-' && day[7] == '-') {
    std::int32_t number = 0;
    bool digits = true;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
      const char c = day[i];
      if (c < '0' || c > '9') digits = false;
      number = number * 10 + (c - '0');
    }
    // An all-zero day would give 0 and pass for "no figures", so it takes the fallback of 1
    // instead.
    if (digits && number > 0) return number;
  }
  return 1;  // figures of a day in another form: they sort first
}

// Packs the first 8 bytes big-endian and pads short keys with zero bytes, so integer order matches
// byte order over those bytes, e.g. "ab" gives 0x6162000000000000.
std::uint64_t prefixOf(std::string_view key) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix = (prefix << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  }
  return prefix;
}

// Whether every row passing `newer` passes `older` too, so that only the
// rows that passed `older` need looking at.
bool narrows(const RowFilter& newer, const RowFilter& older, const std::vector<std::string>& newerWords,
             const std::vector<std::string>& olderWords) {
  // A row without figures could pass the newer filter but not the older one.
  if (older.onlyWithFigures && !newer.onlyWithFigures) return false;
  // The newer filter must demand a minimum total at least as high as the older one.
  if (older.minTotal && (!newer.minTotal || *newer.minTotal < *older.minTotal)) return false;
  // Each old word must sit inside some new word, so any row holding the new word also holds the
  // old one; e.g. "cat" is held by "cats".
  for (const std::string& old : olderWords) {
    const bool held = std::any_of(newerWords.begin(), newerWords.end(),
                                  [&](const std::string& word) { return word.find(old) != std::string::npos; });
    if (!held) return false;
  }
  return true;
}

// Thrown from inside sort comparators to leave std::sort part way through; ensureOrder catches it.
struct Abandoned {};

// On glibc, malloc_trim(0) hands freed heap pages back to the system; elsewhere this does nothing.
void giveBackFreeMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

// A row beside its value in the sorted column, 16 bytes; the day column
// sorts by the total within a day, and needs its own entry of 24.
struct ValueEntry {
  std::uint64_t value;
  RowNumber row;
  // The row breaks ties, so rows of equal value come out in row order.
  [[nodiscard]] std::pair<std::uint64_t, RowNumber> key() const { return {value, row}; }
};
struct ValueThenEntry {
  std::uint64_t value;
  std::int64_t then;
  RowNumber row;
  // Day, then total, then row: the same order less gives for Column::Day.
  [[nodiscard]] std::tuple<std::uint64_t, std::int64_t, RowNumber> key() const { return {value, then, row}; }
};

}  // namespace

// Nothing changes when the same files come again and a setup already exists. Otherwise the setup
// and the cached members are dropped, and the next members call builds both again.
void GroupCache::useFiles(std::optional<std::string> wordsFile, std::optional<std::string> stopRootsFile) {
  if (wordsFile == m_wordsFile && stopRootsFile == m_stopRootsFile && m_setup) return;
  m_wordsFile = std::move(wordsFile);
  m_stopRootsFile = std::move(stopRootsFile);
  m_setup.reset();
  m_valid = false;
}

bool GroupCache::members(const RowIndex& index, const RowFilter& others, const std::string& group,
                         const std::vector<RowNumber>& candidates, const std::function<bool()>& abandoned,
                         const std::vector<std::uint8_t>*& members) {
  // The cached partition fits only when the other filters, the group name and the hidden rows are
  // unchanged.
  const bool same = m_valid && m_others == others && m_group == group && m_hiddenVersion == index.hiddenVersion();
  // Rows that arrived since are tolerated for up to kGroupRecompute, so a stream of appends does
  // not re-cut every keyword on each call.
  if (same && (m_rows == index.size() || std::chrono::steady_clock::now() - m_madeAt < kGroupRecompute)) {
    members = &m_members;
    return true;
  }
  // Built lazily, on the first need after useFiles.
  if (!m_setup) m_setup = rootSetupOf(m_wordsFile, m_stopRootsFile);
  roots::RootIndex rootIndex(m_setup->segmenter, m_setup->stopRoots);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const RowNumber row = candidates[i];
    const bool figures = index.hasFigures(row);
    // Rows without figures enter with a today and a total of 0.
    rootIndex.add(index.key(row), figures ? index.total(row) : 0, figures ? index.today(row) : 0);
    // Polls every 4096 candidates, starting with the first; on abandonment the old cache stays as
    // it was.
    if (i % 4096 == 0 && abandoned()) return false;
  }
  const std::vector<roots::Group> groups = roots::groupKeywords(rootIndex, roots::kDefaultMinKeywords);
  if (abandoned()) return false;
  // One byte for every row of the index, not just the candidates, so compute can look up any row
  // by its number.
  m_members.assign(index.size(), 0);
  for (const roots::Group& found : groups) {
    // When no group has this name, every byte stays 0 and the filter leaves no rows.
    if (found.name != group) continue;
    // A group's keyword index is a position in the candidates, hence the lookup through
    // candidates.
    for (const roots::KeywordIndex k : found.keywords) m_members[candidates[k]] = 1;
    break;
  }
  m_valid = true;
  m_others = others;
  m_group = group;
  m_rows = index.size();
  m_hiddenVersion = index.hiddenVersion();
  m_madeAt = std::chrono::steady_clock::now();
  members = &m_members;
  return true;
}

std::optional<RowNumber> RowIndex::rowOf(std::int64_t id) const {
  // Binary search: this needs m_ids to be ascending, which append requires of its callers.
  const auto found = std::lower_bound(m_ids.begin(), m_ids.end(), id);
  if (found == m_ids.end() || *found != id) return std::nullopt;
  return static_cast<RowNumber>(found - m_ids.begin());
}

void RowIndex::reserve(std::size_t rows) {
  m_ids.reserve(rows);
  // Reserves 24 bytes of text per key.
  m_keys.reserve(rows * 24);
  m_keyEnds.reserve(rows);
  m_keyPrefixes.reserve(rows);
  m_totals.reserve(rows);
  m_todays.reserve(rows);
  m_days.reserve(rows);
  m_firstSeen.reserve(rows);
  m_hidden.reserve(rows);
}

void RowIndex::append(std::int64_t id, std::string_view key, std::int64_t firstSeen, std::string_view day,
                      std::int64_t today, std::int64_t total) {
  // Key ends are stored as uint32, so the text is capped at UINT32_MAX bytes. Throwing before any
  // push keeps all columns the same length.
  if (m_keys.size() + key.size() > UINT32_MAX) throw std::bad_alloc();
  m_ids.push_back(id);
  m_keys.append(key);
  m_keyEnds.push_back(static_cast<std::uint32_t>(m_keys.size()));
  m_keyPrefixes.push_back(prefixOf(key));
  const std::int32_t dayValue = dayNumber(day);
  m_days.push_back(dayValue);
  // Figures that come without a day are stored as 0, matching a day value of 0.
  m_todays.push_back(dayValue != 0 ? today : 0);
  m_totals.push_back(dayValue != 0 ? total : 0);
  m_firstSeen.push_back(firstSeen);
  // A new row is hidden according to the negative words in force now.
  const bool hide = !m_negative.empty() && m_negative.excludesKey(key);
  m_hidden.push_back(hide ? 1 : 0);
  m_hiddenCount += hide ? 1 : 0;
  // New rows have no parent entry, so compute keeps parent order off until the parents are noted
  // again.
  m_parentsKnown = false;
}

void RowIndex::setFigures(RowNumber row, std::string_view day, std::int64_t today, std::int64_t total) {
  const std::int32_t dayValue = dayNumber(day);
  // An unchanged row leaves every cache in place.
  if (m_days[row] == dayValue && m_todays[row] == today && m_totals[row] == total) return;
  m_days[row] = dayValue;
  m_todays[row] = today;
  m_totals[row] = total;
  // A row's total or figures may now pass or fail differently, so the remembered filter result is
  // void.
  m_last.valid = false;
  // Only orders built on the figure columns depend on these values.
  if (m_order.column == Column::Today || m_order.column == Column::Total || m_order.column == Column::Day) {
    m_order.column.reset();
  }
}

void RowIndex::setNegativeWords(const std::vector<std::string>& keys) {
  m_negative = text::NegativeWords(keys);
  m_hiddenCount = 0;
  for (RowNumber row = 0; row < m_ids.size(); ++row) {
    const bool hide = !m_negative.empty() && m_negative.excludesKey(key(row));
    m_hidden[row] = hide ? 1 : 0;
    m_hiddenCount += hide ? 1 : 0;
  }
  // Moving the version voids both LastFilter and the group cache, since each compares against it.
  ++m_hiddenVersion;
  m_last.valid = false;
}

void RowIndex::beginParents() {
  // Every row starts without a parent, and with an unset first-seen slot for its chosen parent.
  m_parents.assign(m_ids.size(), -1);
  m_parentSeen.assign(m_ids.size(), 0);
}

void RowIndex::noteAnswer(std::int64_t child, std::int64_t parent) {
  const auto childRow = rowOf(child);
  const auto parentRow = rowOf(parent);
  if (!childRow || !parentRow) return;  // filed after the rows were read
  std::int32_t& chosen = m_parents[*childRow];
  const std::int64_t seen = m_firstSeen[*parentRow];
  // Of the keywords whose answers hold it, the one seen first, then the
  // lower id: the parent the export shows.
  if (chosen < 0 || std::tie(seen, parent) < std::tie(m_parentSeen[*childRow], m_ids[static_cast<RowNumber>(chosen)])) {
    chosen = static_cast<std::int32_t>(*parentRow);
    m_parentSeen[*childRow] = seen;
  }
}

void RowIndex::endParents() {
  // Only needed while answers are being noted, so its memory is freed.
  m_parentSeen.clear();
  m_parentSeen.shrink_to_fit();
  m_parentsKnown = true;
  // The parents have just changed, so any parent order is void.
  if (m_order.column == Column::Parent) m_order.column.reset();
}

RowIndex::Words RowIndex::filterWords(const std::string& text) {
  Words words;
  // Normalised before splitting, so the words match the normalised keys they are searched in.
  const std::string normalised = text::normaliseKeyword(text);
  std::size_t begin = 0;
  while (begin < normalised.size()) {
    std::size_t end = normalised.find(' ', begin);
    if (end == std::string::npos) end = normalised.size();
    // Runs of spaces leave empty pieces, which are skipped.
    if (end > begin) words.words.emplace_back(normalised.substr(begin, end - begin));
    begin = end + 1;
  }
  // The longest word first: it fails the most rows soonest.
  std::sort(words.words.begin(), words.words.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  words.words.erase(std::unique(words.words.begin(), words.words.end()), words.words.end());
  return words;
}

bool RowIndex::passes(RowNumber row, const Words& words, const RowFilter& filter) const {
  if (m_hidden[row] != 0) return false;
  // A minimum total implies that the row needs figures.
  if ((filter.onlyWithFigures || filter.minTotal) && m_days[row] == 0) return false;
  if (filter.minTotal && m_totals[row] < *filter.minTotal) return false;
  const std::string_view text = key(row);
  for (const std::string& word : words.words) {
    // Each word has to occur somewhere in the key as a substring.
    if (text.find(word) == std::string_view::npos) return false;
  }
  return true;
}

bool RowIndex::passing(const RowFilter& filter, const std::function<bool()>& abandoned,
                       std::vector<RowNumber>& rows) {
  LastFilter& last = m_last;
  const Words words = filterWords(filter.words);
  // A change in the hidden rows makes the remembered pass list wrong.
  const bool lastUsable = last.valid && last.hiddenVersion == m_hiddenVersion;
  rows.clear();
  std::size_t firstNew = 0;
  // E.g. after "ca" over 1000 rows, "cat" rechecks only the rows that passed "ca" and then tests
  // rows 1000 onward.
  if (lastUsable && narrows(filter, last.filter, words.words, filterWords(last.filter.words).words)) {
    if (last.filter == filter && last.rows == m_ids.size()) {
      rows = last.passing;
      return true;
    }
    if (last.filter == filter) {
      // The same filter over rows that only grew: the rows that passed still
      // do (figures that change drop this record), and the new ones are tested.
      rows = last.passing;
    } else {
      for (std::size_t i = 0; i < last.passing.size(); ++i) {
        if (i % kCheckEvery == 0 && abandoned()) return false;
        if (passes(last.passing[i], words, filter)) rows.push_back(last.passing[i]);
      }
    }
    // Rows appended since the last filter were never tested, so they are tested in full below.
    firstNew = last.rows;
  }
  for (std::size_t row = firstNew; row < m_ids.size(); ++row) {
    if (row % kCheckEvery == 0 && abandoned()) return false;
    if (passes(static_cast<RowNumber>(row), words, filter)) rows.push_back(static_cast<RowNumber>(row));
  }
  last.valid = true;
  last.filter = filter;
  last.rows = m_ids.size();
  last.hiddenVersion = m_hiddenVersion;
  // A filter with no conditions is not remembered, so its result is rebuilt each time.
  if (words.words.empty() && !filter.minTotal && !filter.onlyWithFigures) {
    // Every row not hidden passes: looking again costs no more than a copy
    // of a million rows kept for it.
    last.valid = false;
    last.passing = {};
  } else {
    last.passing = rows;
  }
  return true;
}

// A row has no value in the Parent column when it has no parent, and none in a figure column when
// it has no figures. Keyword and FirstSeen always have a value.
bool RowIndex::inTail(Column column, RowNumber row) const {
  switch (column) {
    case Column::Parent: return m_parents[row] < 0;
    case Column::Today:
    case Column::Total:
    case Column::Day: return m_days[row] == 0;
    case Column::Keyword:
    case Column::FirstSeen: return false;
  }
  return false;
}

bool RowIndex::less(Column column, RowNumber a, RowNumber b) const {
  const bool tailA = inTail(column, a);
  const bool tailB = inTail(column, b);
  // Rows with a value come before rows without one; rows without a value keep row order.
  if (tailA != tailB) return tailB;
  if (tailA) return a < b;
  // Compares the 8-byte prefixes first and reads whole keys only on a tie; the tie arguments
  // settle equal keys.
  const auto byKey = [this](RowNumber x, RowNumber y, RowNumber tieX, RowNumber tieY) {
    if (m_keyPrefixes[x] != m_keyPrefixes[y]) return m_keyPrefixes[x] < m_keyPrefixes[y];
    const int compared = key(x).compare(key(y));
    return compared != 0 ? compared < 0 : tieX < tieY;
  };
  switch (column) {
    case Column::Keyword: return byKey(a, b, a, b);
    case Column::Parent:
      // Rows are sorted by their parents' keys; siblings with the same parent fall back to their
      // own row order.
      return byKey(static_cast<RowNumber>(m_parents[a]), static_cast<RowNumber>(m_parents[b]), a, b);
    case Column::Today: return std::tie(m_todays[a], a) < std::tie(m_todays[b], b);
    case Column::Total: return std::tie(m_totals[a], a) < std::tie(m_totals[b], b);
    case Column::Day: return std::tie(m_days[a], m_totals[a], a) < std::tie(m_days[b], m_totals[b], b);
    case Column::FirstSeen: return std::tie(m_firstSeen[a], a) < std::tie(m_firstSeen[b], b);
  }
  return a < b;
}

bool RowIndex::sameValue(Column column, RowNumber a, RowNumber b) const {
  switch (column) {
    // Keys are unique, so no run of equal keywords forms; this is used by the descending walk in
    // compute.
    case Column::Keyword: return false;  // keys are unique
    case Column::Parent: return m_parents[a] == m_parents[b];
    case Column::Today: return m_todays[a] == m_todays[b];
    case Column::Total: return m_totals[a] == m_totals[b];
    case Column::Day: return m_days[a] == m_days[b] && m_totals[a] == m_totals[b];
    case Column::FirstSeen: return m_firstSeen[a] == m_firstSeen[b];
  }
  return false;
}

template <typename Entry>
void RowIndex::sortAfresh(Column column, const std::function<bool()>& abandoned) {
  // The values sorted side by side with their rows: a sort that reads them
  // from the columns would wait on memory for every comparison.
  const auto biased = [](std::int64_t value) { return static_cast<std::uint64_t>(value) ^ (1ull << 63); };
  std::vector<Entry> entries;
  std::vector<RowNumber> tail;
  entries.reserve(m_ids.size());
  for (std::size_t i = 0; i < m_ids.size(); ++i) {
    const auto row = static_cast<RowNumber>(i);
    // Rows without a value skip the sort and follow the sorted rows, in row order.
    if (inTail(column, row)) {
      tail.push_back(row);
      continue;
    }
    Entry entry{};
    entry.row = row;
    switch (column) {
      case Column::Keyword: entry.value = m_keyPrefixes[row]; break;
      case Column::Parent: entry.value = m_keyPrefixes[static_cast<RowNumber>(m_parents[row])]; break;
      case Column::Today: entry.value = biased(m_todays[row]); break;
      case Column::Total: entry.value = biased(m_totals[row]); break;
      case Column::Day:
        // Days of rows that have a value are at least 1, so the value needs no bias.
        entry.value = static_cast<std::uint64_t>(m_days[row]);
        // Only ValueThenEntry has `then`; for ValueEntry the assignment is compiled out.
        if constexpr (requires { entry.then; }) entry.then = m_totals[row];
        break;
      case Column::FirstSeen: entry.value = biased(m_firstSeen[row]); break;
    }
    entries.push_back(entry);
  }
  std::size_t calls = 0;
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    // Thrown from the comparator so that a long sort can be left midway.
    if (++calls % kCheckEvery == 0 && abandoned()) throw Abandoned{};
    return a.key() < b.key();
  });
  // The order's rows are written over the old ones: a million rows are not
  // held twice, nor left behind when the column changes.
  m_order.column = column;
  // The sorted rows fill the front of the permutation, and the tail rows fill the rest.
  m_order.rows.resize(m_ids.size());
  for (std::size_t i = 0; i < entries.size(); ++i) m_order.rows[i] = entries[i].row;
  std::copy(tail.begin(), tail.end(), m_order.rows.begin() + static_cast<std::ptrdiff_t>(entries.size()));
  // Only 8-byte prefixes were sorted. Each run of equal prefixes sits at the same positions in
  // entries and in m_order.rows, and is sorted again with less on the whole key.
  if (column == Column::Keyword || column == Column::Parent) {
    // Keys that share their first 8 bytes are put in order by the whole key.
    const auto compare = [&](RowNumber a, RowNumber b) {
      if (++calls % kCheckEvery == 0 && abandoned()) throw Abandoned{};
      return less(column, a, b);
    };
    std::size_t begin = 0;
    while (begin < entries.size()) {
      std::size_t end = begin + 1;
      while (end < entries.size() && entries[end].value == entries[begin].value) ++end;
      if (end - begin > 1) {
        std::sort(m_order.rows.begin() + static_cast<std::ptrdiff_t>(begin),
                  m_order.rows.begin() + static_cast<std::ptrdiff_t>(end), compare);
      }
      begin = end;
    }
  }
}

bool RowIndex::ensureOrder(Column column, const std::function<bool()>& abandoned) {
  // Up to date when it is for this column and covers every row.
  if (m_order.column == column && m_order.rows.size() == m_ids.size()) return true;
  bool sortedAfresh = false;
  std::size_t calls = 0;
  const auto compare = [&](RowNumber a, RowNumber b) {
    if (++calls % kCheckEvery == 0 && abandoned()) throw Abandoned{};
    return less(column, a, b);
  };
  try {
    // E.g. 1000 rows in order and 10 new ones: the 10 are sorted and then merged, instead of
    // sorting 1010 rows.
    if (m_order.column == column && m_order.rows.size() < m_ids.size()) {
      // New rows: sorted alone, then merged with the rows already in order.
      const std::size_t old = m_order.rows.size();
      for (std::size_t row = old; row < m_ids.size(); ++row) m_order.rows.push_back(static_cast<RowNumber>(row));
      const auto middle = m_order.rows.begin() + static_cast<std::ptrdiff_t>(old);
      std::sort(middle, m_order.rows.end(), compare);
      std::inplace_merge(m_order.rows.begin(), middle, m_order.rows.end(), compare);
    } else {
      // Only the day order needs the total as its second key.
      if (column == Column::Day) {
        sortAfresh<ValueThenEntry>(column, abandoned);
      } else {
        sortAfresh<ValueEntry>(column, abandoned);
      }
      sortedAfresh = true;
    }
  } catch (const Abandoned&) {
    // Half sorted is no order: made again when next wanted.
    m_order.column.reset();
    m_order.rows.clear();
    giveBackFreeMemory();
    return false;
  }
  // What the sort borrowed is free again; the C library would keep it for
  // later, and a window sorted now and then would hold tens of MiB for good.
  if (sortedAfresh) giveBackFreeMemory();
  // Rows without a value all lie at the end, so the partition point is where the tail begins.
  m_order.tail = static_cast<std::size_t>(
      std::partition_point(m_order.rows.begin(), m_order.rows.end(),
                           [&](RowNumber row) { return !inTail(column, row); }) -
      m_order.rows.begin());
  return true;
}

bool RowIndex::compute(const RowFilter& filter, const RowOrder& order, const std::function<bool()>& abandoned,
                       GroupCache& groups, std::vector<std::int64_t>& ids) {
  RowFilter others = filter;
  // The group filter is applied after the others, on their result.
  others.group.reset();
  std::vector<RowNumber> rows;
  if (!passing(others, abandoned, rows)) return false;
  if (filter.group) {
    const std::vector<std::uint8_t>* members = nullptr;
    if (!groups.members(*this, others, *filter.group, rows, abandoned, members)) return false;
    // The members cover the rows there were when the cache was made; rows added since fall outside
    // it and are left out.
    std::erase_if(rows, [&](RowNumber row) { return row >= members->size() || (*members)[row] == 0; });
  }
  if (abandoned()) return false;

  std::vector<std::int64_t> result;
  result.reserve(rows.size());
  // With no column, or with parent order asked for before the parents are known, the rows come in
  // row order (which is id order), reversed for descending.
  if (!order.column || (*order.column == Column::Parent && !m_parentsKnown)) {
    if (order.descending) {
      for (auto row = rows.rbegin(); row != rows.rend(); ++row) result.push_back(m_ids[*row]);
    } else {
      for (const RowNumber row : rows) result.push_back(m_ids[row]);
    }
  } else {
    if (!ensureOrder(*order.column, abandoned)) return false;
    // Marks the rows that passed, so the full permutation can be filtered in one pass.
    std::vector<std::uint8_t> shown(m_ids.size(), 0);
    for (const RowNumber row : rows) shown[row] = 1;
    const std::vector<RowNumber>& sorted = m_order.rows;
    const auto emit = [&](RowNumber row) {
      if (shown[row] != 0) result.push_back(m_ids[row]);
    };
    if (order.descending) {
      // Largest first; rows of equal values keep the order they entered in,
      // and rows without a value stay at the end, as in either direction.
      std::size_t end = m_order.tail;
      while (end > 0) {
        std::size_t begin = end - 1;
        while (begin > 0 && sameValue(*order.column, sorted[begin - 1], sorted[end - 1])) --begin;
        for (std::size_t i = begin; i < end; ++i) emit(sorted[i]);
        end = begin;
      }
    } else {
      for (std::size_t i = 0; i < m_order.tail; ++i) emit(sorted[i]);
    }
    // Rows without a value come last in either direction.
    for (std::size_t i = m_order.tail; i < sorted.size(); ++i) emit(sorted[i]);
  }
  if (abandoned()) return false;
  // `ids` is replaced only on success, so an abandoned run leaves it as it was.
  ids = std::move(result);
  return true;
}

}  // namespace quorvane::library_window
