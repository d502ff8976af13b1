/*
 * Streams keywords, each with the figures of its greatest day through a correlated max(day)
 * subquery, into a RootIndex. Keywords whose key the negative-word filter excludes are skipped.
 * Each function opens a read transaction before the statement and the negative-word list are read,
 * so both see one state of the library; progress is offered every 4096 keywords.
 */
#include "library/exchange/root_rows.h"

#include "text/keyword_key.h"
#include "library/negative_words.h"

namespace quorvane::library {
namespace {

// A keyword's latest figures are those of its greatest day.
constexpr const char* kSelectKeywords = R"sql(
SELECT k.shown, v.today, v.total, k.key
FROM keyword AS k
LEFT JOIN volume AS v ON v.keyword = k.id AND v.day = (SELECT max(day) FROM volume WHERE keyword = k.id)
ORDER BY k.id
)sql";

// Binds one id as ?1; the LEFT JOIN still yields the keyword when it has no volume rows.
constexpr const char* kSelectKeywordById = R"sql(
SELECT k.shown, v.today, v.total, k.key
FROM keyword AS k
LEFT JOIN volume AS v ON v.keyword = k.id AND v.day = (SELECT max(day) FROM volume WHERE keyword = k.id)
WHERE k.id = ?1
)sql";

constexpr std::uint64_t kProgressEvery = 4096;

}  // namespace

bool addLibraryKeywords(Database& database, roots::RootIndex& index, const RootRowsProgress& progress,
                        const std::vector<std::string>& excludedKeys) {
  // Held until return, so the negative words and the rows come from the same snapshot.
  const ReadTransaction transaction(database);
  Statement rows = database.prepare(kSelectKeywords);
  std::vector<std::string> hiddenKeys = negativeWordKeys(database);
  // Stored negative words and the caller's excluded keys form one filter.
  hiddenKeys.insert(hiddenKeys.end(), excludedKeys.begin(), excludedKeys.end());
  const text::NegativeWords hidden(hiddenKeys);
  std::uint64_t read = 0;
  while (rows.step()) {
    // Counted before the filter, so hidden keywords count too; when progress stops the read, the
    // rows already added stay in the index.
    if (++read % kProgressEvery == 0 && progress && !progress(read)) return false;
    if (hidden.excludesKey(rows.columnText(3))) continue;
    const bool hasVolume = !rows.columnIsNull(2);
    // Column 2 (total) goes before column 1 (today); both are 0 when the join found no volume row.
    index.add(rows.columnText(0), hasVolume ? rows.columnInteger(2) : 0, hasVolume ? rows.columnInteger(1) : 0);
  }
  return true;
}

bool addKeywordsById(Database& database, const std::vector<std::int64_t>& ids, roots::RootIndex& index,
                     const RootRowsProgress& progress) {
  const ReadTransaction transaction(database);
  Statement row = database.prepare(kSelectKeywordById);
  const text::NegativeWords hidden(negativeWordKeys(database));
  std::uint64_t read = 0;
  for (const std::int64_t id : ids) {
    // Resetting lets the one prepared statement run again for each id.
    row.reset();
    row.bind(1, id);
    // An id with no keyword makes step() false, so it is skipped.
    if (row.step() && !hidden.excludesKey(row.columnText(3))) {
      const bool hasVolume = !row.columnIsNull(2);
      index.add(row.columnText(0), hasVolume ? row.columnInteger(2) : 0, hasVolume ? row.columnInteger(1) : 0);
    }
    // Counted after the lookup, whether or not a row was found.
    if (++read % kProgressEvery == 0 && progress && !progress(read)) return false;
  }
  return true;
}

}  // namespace quorvane::library
