#include "library/exchange/root_rows.h"

#include "library/exchange/word_matcher.h"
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

constexpr std::uint64_t kProgressEvery = 4096;

}  // namespace

bool addLibraryKeywords(Database& database, roots::RootIndex& index, const RootRowsProgress& progress) {
  database.execute("BEGIN");
  struct EndRead {
    Database& database;
    ~EndRead() {
      try {
        database.execute("COMMIT");
      } catch (const LibraryError&) {
        // A read transaction has nothing to lose.
      }
    }
  } endRead{database};
  Statement rows = database.prepare(kSelectKeywords);
  const WordMatcher hidden(negativeWordKeys(database));
  std::uint64_t read = 0;
  while (rows.step()) {
    if (++read % kProgressEvery == 0 && progress && !progress(read)) return false;
    if (hidden.foundIn(rows.columnText(3))) continue;
    const bool hasVolume = !rows.columnIsNull(2);
    index.add(rows.columnText(0), hasVolume ? rows.columnInteger(2) : 0, hasVolume ? rows.columnInteger(1) : 0);
  }
  return true;
}

}  // namespace quorvane::library
