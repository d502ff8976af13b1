// The keyword-table stage: the results box goes to the scratch file a.txt,
// its non-empty lines come back into keywordTable, and the keyword list shows
// them as numbered rows.

#include <cstdint>
#include <vector>

#include "commands/commands.h"
#include "commands/program_files.h"

namespace quorvane {
namespace {

// Empties keywordTable and appends the non-empty lines, dispatching events
// after each line so a click during a long reload runs at once. A Query
// nested here rewrites a.txt and fills the table afresh: this fill then stops,
// since reading on at its old position in the rewritten file would append
// pieces of the new words (cut anywhere, even inside a character) to the
// newer table. False when the fill stopped so, or the program is closing.
template <typename Source>
bool fillKeywordTable(Program& program, Source& source) {
  const std::uint64_t fill = ++program.tableFillsBegun;
  program.keywordTable.clear();
  while (const std::optional<std::string_view> line = source.next()) {
    if (!line->empty()) program.keywordTable.push_back(KeywordEntry{Text(*line)});
    if (!program.window.processEvents() || program.tableFillsBegun != fill) return false;
  }
  return true;
}

}  // namespace

bool reloadKeywordTable(Program& program, const std::filesystem::path& path) {
  const FileHandle file = openForReading(path);
  if (!file) {
    NoLines nothing;
    return fillKeywordTable(program, nothing);
  }
  FileLineSource source(file.get());
  return fillKeywordTable(program, source);
}

void fillKeywordList(Program& program) {
  std::vector<ListRow> rows;
  rows.reserve(program.keywordTable.size());
  std::int64_t number = 0;
  for (const KeywordEntry& entry : program.keywordTable) {
    rows.push_back(ListRow{intToText(++number), entry.keyword});
  }
  program.window.replaceRows(rows);
}

bool buildKeywordTable(Program& program) {
  const std::filesystem::path path = programFile(program.dataDirectory, kScratchFile);
  const ByteString results = textToBytes(program.window.boxText(EditBox::Results));
  if (writeWholeFile(path, results)) {
    if (!reloadKeywordTable(program, path)) return false;
  } else {
    // The file on disk is a previous Query's: take the table from the results
    // box itself, by the same line rules, rather than expand stale keywords.
    MemoryLineSource source(results);
    if (!fillKeywordTable(program, source)) return false;
  }
  fillKeywordList(program);
  return true;
}

}  // namespace quorvane
