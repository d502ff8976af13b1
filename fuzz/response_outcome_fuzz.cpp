// Whether a response body is the keyword service's answer at all
// (mining::looksLikeAnswer): a refusal taken for an answer would be recorded
// as a keyword with no words, and an answer taken for a refusal would be asked
// again and again.
//
// Checks, by name:
// - "looksLikeAnswer differs from the plain rule": an answer is a JSON object
//   or array, after an optional UTF-8 byte-order mark and JSON's white space
//   (space, tab, CR, LF); anything else (an HTML verification page, an error
//   text, white space alone) is not.
//
// Input: a mode byte, then the body. In token mode each byte picks a piece
// (byte-order marks, white space and its neighbours, the brackets, the start
// of an HTML page, NUL).

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "mining/fetch.h"

namespace quorvane::fuzz {
namespace {

constexpr std::string_view kTokens[] = {
    "\xEF\xBB\xBF", "\xEF\xBB", "\xEF", " ", "\t", "\r", "\n", "\v", "\f", "{", "[", "}", "]", "<",
    "<!DOCTYPE html>", "\"", "a", std::string_view("\0", 1), "\xE3\x80\x80", "\xC2\xA0",
};

bool plainLooksLikeAnswer(std::string_view body) {
  std::size_t at = 0;
  if (body.size() >= 3 && body[0] == '\xEF' && body[1] == '\xBB' && body[2] == '\xBF') at = 3;
  while (at < body.size() && (body[at] == ' ' || body[at] == '\t' || body[at] == '\r' || body[at] == '\n')) ++at;
  return at < body.size() && (body[at] == '{' || body[at] == '[');
}

}  // namespace
}  // namespace quorvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane;
  using namespace quorvane::fuzz;

  FuzzInput input(data, size);
  const unsigned mode = input.takeByte();
  const std::string_view rest = input.takeRest();
  std::string body;
  if ((mode & 1U) != 0) {
    for (const char byte : rest) body += kTokens[static_cast<unsigned char>(byte) % std::size(kTokens)];
  } else {
    body = rest;
  }

  const bool fast = mining::looksLikeAnswer(body);
  const bool plain = plainLooksLikeAnswer(body);
  if (fast != plain) {
    fail("looksLikeAnswer differs from the plain rule",
         {{"body", hex(body)}, {"fast", fast ? "answer" : "not"}, {"plain", plain ? "answer" : "not"}});
  }
  return 0;
}
