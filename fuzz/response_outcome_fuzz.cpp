// What a response of the keyword service is (mining::outcomeOf): its answer,
// nothing, or a refusal. A refusal taken for an answer would be recorded as a
// keyword with no words; an answer taken for a refusal would be asked again
// and again.
//
// Checks, by name:
// - "outcomeOf differs from the plain rule": a refusal when the connection
//   was cut or the status is 429 or 503, whatever the body; otherwise nothing
//   for an empty body; otherwise an answer when the body is a JSON object or
//   array, after an optional UTF-8 byte-order mark and JSON's white space
//   (space, tab, CR, LF), and a refusal for anything else (an HTML
//   verification page, an error text, white space alone).
// - "looksLikeAnswer differs from the plain rule": the body's half of it.
//
// Input: a status selector, a byte of flags, then the body. In token mode
// each body byte picks a piece (byte-order marks, white space and its
// neighbours, the brackets, the start of an HTML page, NUL).

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "mining/response_outcome.h"

namespace quorvane::fuzz {
namespace {

using mining::ResponseOutcome;

constexpr std::string_view kTokens[] = {
    "\xEF\xBB\xBF", "\xEF\xBB", "\xEF", " ", "\t", "\r", "\n", "\v", "\f", "{", "[", "}", "]", "<",
    "<!DOCTYPE html>", "\"", "a", std::string_view("\0", 1), "\xE3\x80\x80", "\xC2\xA0",
};

constexpr int kStatuses[] = {0, 200, 204, 301, 404, 429, 500, 502, 503, 504};

bool plainLooksLikeAnswer(std::string_view body) {
  std::size_t at = 0;
  if (body.size() >= 3 && body[0] == '\xEF' && body[1] == '\xBB' && body[2] == '\xBF') at = 3;
  while (at < body.size() && (body[at] == ' ' || body[at] == '\t' || body[at] == '\r' || body[at] == '\n')) ++at;
  return at < body.size() && (body[at] == '{' || body[at] == '[');
}

ResponseOutcome plainOutcome(const HttpResponse& response) {
  const bool refused = response.connectionCut || response.status == 429 || response.status == 503;
  if (refused) return ResponseOutcome::refusal;
  if (response.body.empty()) return ResponseOutcome::nothing;
  return plainLooksLikeAnswer(response.body) ? ResponseOutcome::answer : ResponseOutcome::refusal;
}

const char* nameOf(ResponseOutcome outcome) {
  switch (outcome) {
    case ResponseOutcome::answer:
      return "answer";
    case ResponseOutcome::nothing:
      return "nothing";
    case ResponseOutcome::refusal:
      return "refusal";
  }
  return "?";
}

}  // namespace
}  // namespace quorvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane;
  using namespace quorvane::fuzz;

  FuzzInput input(data, size);
  const unsigned statusByte = input.takeByte();
  const unsigned flags = input.takeByte();
  const std::string_view rest = input.takeRest();

  HttpResponse response;
  // Mostly the statuses that mean something here; now and then any number.
  response.status = statusByte < 0xF0 ? kStatuses[statusByte % std::size(kStatuses)]
                                      : static_cast<int>(statusByte) * 3 - 100;
  response.connectionCut = (flags & 1U) != 0;
  if ((flags & 2U) != 0) {
    for (const char byte : rest) response.body += kTokens[static_cast<unsigned char>(byte) % std::size(kTokens)];
  } else {
    response.body = rest;
  }

  const bool looks = mining::looksLikeAnswer(response.body);
  if (looks != plainLooksLikeAnswer(response.body)) {
    fail("looksLikeAnswer differs from the plain rule",
         {{"body", hex(response.body)}, {"fast", looks ? "answer" : "not"}});
  }
  const ResponseOutcome outcome = mining::outcomeOf(response);
  const ResponseOutcome plain = plainOutcome(response);
  if (outcome != plain) {
    fail("outcomeOf differs from the plain rule",
         {{"status", std::to_string(response.status)},
          {"cut", response.connectionCut ? "yes" : "no"},
          {"body", hex(response.body)},
          {"fast", nameOf(outcome)},
          {"plain", nameOf(plain)}});
  }
  return 0;
}
