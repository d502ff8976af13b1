// The Query command: recommended words, then search volumes, then the keyword
// table. Each stage reads the window afresh, because a command nested in a
// wait may have changed it.

#include "answers/answers.h"
#include "commands/commands.h"
#include "service/keyword_service.h"

namespace quorvane {
namespace {

constexpr int kStageWait = 100;

// "当前关键词今日搜索量  " and "总搜索量  ", around the figures in the label.
constexpr std::string_view kTodayCaption =
    "\xB5\xB1\xC7\xB0\xB9\xD8\xBC\xFC\xB4\xCA\xBD\xF1\xC8\xD5\xCB\xD1\xCB\xF7\xC1\xBF  ";
constexpr std::string_view kTotalCaption = "\xD7\xDC\xCB\xD1\xCB\xF7\xC1\xBF  ";

bool runRecommendedWordStage(Program& program) {
  CommandWindow& window = program.window;
  const Text answer = requestRecommendedWords(window.boxText(EditBox::Seed));
  window.setBoxText(EditBox::Scratch, answer);
  if (!window.pumpDelay(kStageWait)) return false;

  // What the scratch box holds now, not the answer above: a Query nested in
  // the wait may have replaced it, or the user typed into it.
  window.setBoxText(EditBox::Results, extractWordList(window.boxText(EditBox::Scratch)));
  return window.pumpDelay(kStageWait);
}

bool runVolumeStage(Program& program) {
  CommandWindow& window = program.window;
  const Text todayAnswer = requestVolumeStats(window.boxText(EditBox::Seed));
  const Text today = textBetween(todayAnswer, kTodayLeft, kTodayRight);
  // A second request, with the keyword read again: the box may have been
  // edited meanwhile, and the answers are not assumed to agree.
  const Text totalAnswer = requestVolumeStats(window.boxText(EditBox::Seed));
  const Text total = textBetween(totalAnswer, kTotalLeft, kTotalRight);

  window.setLabelCaption(concatText({kTodayCaption, today, kTotalCaption, total}));
  return window.pumpDelay(kStageWait);
}

}  // namespace

void runQuery(Program& program) {
  if (!runRecommendedWordStage(program)) return;
  if (!runVolumeStage(program)) return;
  (void)buildKeywordTable(program);
}

}  // namespace quorvane
