/*
 * Sorts a keyword service response into an answer, nothing, or a refusal, and checks whether a
 * body looks like a JSON answer.
 */
#include "mining/response_outcome.h"

namespace quorvane::mining {

ResponseOutcome outcomeOf(const HttpResponse& response) {
  // Checked before the body, so a 429 or 503 whose body is JSON is still a refusal.
  if (response.connectionCut || response.status == 429 || response.status == 503) return ResponseOutcome::refusal;
  if (response.body.empty()) return ResponseOutcome::nothing;
  return looksLikeAnswer(response.body) ? ResponseOutcome::answer : ResponseOutcome::refusal;
}

bool looksLikeAnswer(std::string_view body) {
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  const auto first = body.find_first_not_of(" \t\r\n");
  // A body that is empty or only whitespace after the prefix is cut is no answer.
  return first != std::string_view::npos && (body[first] == '{' || body[first] == '[');
}

}  // namespace quorvane::mining
