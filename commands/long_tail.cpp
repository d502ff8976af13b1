// The long-tail run: walks the keyword list from crawlCursor to its end and
// appends every row's recommended words to the results box.
//
// The run is a loop, not a recursion, so a list of any length runs to its
// end. It keeps the order of the steps, checks and waits all the same, and so
// their nesting: a Stop, Query or second run clicked during a wait runs inside
// this one and shares crawlCursor, the list and the boxes with it.

#include <limits>

#include "answers/answers.h"
#include "commands/commands.h"
#include "service/keyword_service.h"

namespace quorvane {
namespace {

constexpr int kFetchWait = 100;
constexpr int kStepPause = 2;
constexpr int kKeywordColumn = 1;

// "查询完毕".
constexpr std::string_view kRunFinished = "\xB2\xE9\xD1\xAF\xCD\xEA\xB1\xCF";

// Ends the run with its message once the cursor has reached the row count;
// otherwise pauses before the next step. True when the run goes on.
bool crawlCheck(Program& program) {
  if (program.crawlCursor >= program.window.rowCount()) {
    showNotice(program, kRunFinished);
    return false;
  }
  return program.window.pumpDelay(kStepPause);
}

}  // namespace

bool fetchItemWords(Program& program) {
  CommandWindow& window = program.window;
  // A row that does not exist, none selected included, gives the empty keyword.
  const Text keyword = window.cellText(window.selectedRow(), kKeywordColumn);

  const Text answer = requestRecommendedWords(keyword);
  window.setBoxText(EditBox::Scratch, answer);
  if (!window.pumpDelay(kFetchWait)) return false;

  const Text words = extractWordList(window.boxText(EditBox::Scratch));
  if (!words.empty()) window.appendToBox(EditBox::Results, words);
  return true;
}

void crawlStep(Program& program) {
  do {
    program.window.selectRow(program.crawlCursor);
    if (!fetchItemWords(program)) return;
    if (program.crawlCursor < std::numeric_limits<std::int32_t>::max()) ++program.crawlCursor;
  } while (crawlCheck(program));
}

void stopCrawl(Program& program) {
  program.crawlCursor = program.window.rowCount();
  (void)crawlCheck(program);
}

}  // namespace quorvane
