#pragma once

// The commands of the main window: plain procedures run by control events.
// Each works on the window and the program-wide values in a fixed order, and
// lets other events run only in its waits, where a click runs its command
// nested in the waiting one.

#include <filesystem>

#include "commands/program.h"

namespace quorvane {

// Query: the recommended words, the search volumes, the keyword table and list.
void runQuery(Program& program);

// The keyword-table stage of a Query: a.txt from the results box, read back
// into keywordTable, shown as numbered rows. False when the program is
// closing, or a Query nested in the reload has built the table and list.
[[nodiscard]] bool buildKeywordTable(Program& program);

// Replaces keywordTable with the non-empty lines of the file at `path`,
// dispatching events after each line. An unreadable file gives an empty table.
// False when the program is closing, or when a reload nested in this one's
// event processing has replaced the table (the newer one stands).
[[nodiscard]] bool reloadKeywordTable(Program& program, const std::filesystem::path& path);

// Replaces the list's rows with one numbered row per keywordTable entry.
void fillKeywordList(Program& program);

// Long-tail run: the handler of 按钮3. Fetches row crawlCursor, advances,
// and goes on until the cursor reaches the row count or Stop.
void crawlStep(Program& program);

// Stop: the handler of 按钮5.
void stopCrawl(Program& program);

// Fetches the selected row's recommended words and appends them to the
// results box; the handler of a row's activation. False when the program is
// closing.
bool fetchItemWords(Program& program);

// Save: b.txt from the results box, put in place only once written whole.
void saveResults(Program& program);

// Opens the product's web page in the user's browser.
void openWebPage(Program& program);

}  // namespace quorvane
