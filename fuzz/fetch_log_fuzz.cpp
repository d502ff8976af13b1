// The fetch log's records on replay (library::decodeRecords): what a killed
// run left behind is read back by the next program that opens the library,
// so any bytes at all must give records or stop cleanly.
//
// Checks, by name:
// - "a log made of records reads back differently": records built from the
//   input, encoded and joined, decode to exactly those records.
// - "a cut or damaged log lost a record before the damage": the same log cut
//   at any byte, or with one byte changed, gives the whole records before
//   the cut or the change, in order, and at most one more (a changed byte
//   that still leaves a valid record is possible in principle, if unlikely).
// - "records read from raw bytes do not survive a round trip": whatever
//   decodes from raw bytes encodes and decodes to itself.
//
// Input: a mode byte. Mode 0: the rest is a raw log. Otherwise the rest
// describes records (kind, keyword, time, words or day and figures), then
// where to cut or which byte to change.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_support.h"
#include "library/fetch_log.h"

namespace quorvane::fuzz {
namespace {

using library::Fetched;
using library::FetchedAnswer;
using library::FetchedVolumes;

std::int64_t takeNumber(FuzzInput& input) {
  std::uint64_t value = 0;
  const unsigned bytes = input.takeByte() % 9U;
  for (unsigned i = 0; i < bytes; ++i) value = (value << 8) | input.takeByte();
  return static_cast<std::int64_t>(value);
}

std::string takeText(FuzzInput& input) { return std::string(input.takeBytes(input.takeByte() % 24U)); }

std::vector<Fetched> takeRecords(FuzzInput& input) {
  std::vector<Fetched> records;
  const unsigned count = input.takeByte() % 6U;
  for (unsigned i = 0; i < count; ++i) {
    if ((input.takeByte() & 1U) == 0) {
      FetchedAnswer answer;
      answer.keyword = takeText(input);
      answer.fetchedAt = takeNumber(input);
      const unsigned words = input.takeByte() % 6U;
      for (unsigned w = 0; w < words; ++w) answer.words.push_back(takeText(input));
      records.emplace_back(std::move(answer));
    } else {
      FetchedVolumes volumes;
      volumes.keyword = takeText(input);
      volumes.fetchedAt = takeNumber(input);
      volumes.day = takeText(input);
      volumes.today = takeNumber(input);
      volumes.total = takeNumber(input);
      records.emplace_back(std::move(volumes));
    }
  }
  return records;
}

std::string describe(const std::vector<Fetched>& records) {
  std::string out;
  for (const Fetched& record : records) out += hex(library::encodeRecord(record)) + "| ";
  return out;
}

}  // namespace
}  // namespace quorvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane;
  using namespace quorvane::fuzz;

  FuzzInput input(data, size);
  const unsigned mode = input.takeByte() % 3U;

  if (mode == 0) {
    const std::string_view raw = input.takeRest();
    const std::vector<Fetched> records = library::decodeRecords(raw);
    std::string again;
    for (const Fetched& record : records) again += library::encodeRecord(record);
    if (library::decodeRecords(again) != records) {
      fail("records read from raw bytes do not survive a round trip", {{"log", hex(raw)}});
    }
    return 0;
  }

  const std::vector<Fetched> records = takeRecords(input);
  std::string log;
  std::vector<std::size_t> ends;  // where each record ends in the log
  for (const Fetched& record : records) {
    log += library::encodeRecord(record);
    ends.push_back(log.size());
  }
  if (library::decodeRecords(log) != records) {
    fail("a log made of records reads back differently", {{"records", describe(records)}});
  }
  if (log.empty()) return 0;

  const std::size_t at = (std::size_t{input.takeByte()} << 8 | input.takeByte()) % log.size();
  std::string damaged = log;
  if (mode == 1) {
    damaged.resize(at);
  } else {
    const auto change = static_cast<char>(input.takeByte() | 1U);  // never zero: a real change
    damaged[at] = static_cast<char>(damaged[at] ^ change);
  }
  std::size_t whole = 0;  // records entirely before the damage
  while (whole < ends.size() && ends[whole] <= at) ++whole;
  const std::vector<Fetched> read = library::decodeRecords(damaged);
  const bool prefixKept = read.size() >= whole && read.size() <= whole + 1 &&
                          std::equal(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(whole), read.begin());
  const bool cutShort = mode == 1 && read.size() != whole;
  if (!prefixKept || cutShort) {
    fail("a cut or damaged log lost a record before the damage",
         {{"records", describe(records)}, {"at", std::to_string(at)}, {"read", std::to_string(read.size())}});
  }
  return 0;
}
