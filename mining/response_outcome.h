#pragma once

// What a response of the keyword service is: its answer, nothing at all, or a
// refusal. Refusals (HTTP 429 or 503, a connection cut, a page that is no
// answer, such as a verification page) are never taken for answers: a miner
// asks again later, and they use up no retry.

#include <string_view>

#include "service/http_session.h"

namespace quorvane::mining {

enum class ResponseOutcome { answer, nothing, refusal };

[[nodiscard]] ResponseOutcome outcomeOf(const HttpResponse& response);

// Whether a response body is the service's answer at all: its answers are
// JSON objects, whatever they hold; a page in HTML (a verification page, an
// error page) is not. An answer with an empty list of words is an answer.
[[nodiscard]] bool looksLikeAnswer(std::string_view body);

}  // namespace quorvane::mining
