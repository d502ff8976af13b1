/*
 * Parses addresses and header values for the HTTP transports by hand, one byte class at a time,
 * giving nothing for any form it does not accept. splitHttpAddress relies on parseHostAndPort to
 * check the authority. redirectAddress relies on splitHttpAddress twice: to read the address that
 * answered, and to check the one it resolved. The string views returned point into the input.
 */
#include "service/http_address.h"

#include <algorithm>
#include <cstring>

namespace quorvane {
namespace {

constexpr std::size_t kUnannouncedReadChunk = 10240;
constexpr std::size_t kLargestReadChunk = 102400;
// A longer Content-Length value goes straight to the unannounced chunk without being read.
constexpr std::size_t kLongestLengthValue = 31;
// Five digits hold 65535, and refusing more before the sum keeps the unsigned sum from
// overflowing.
constexpr std::size_t kLongestPort = 5;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHostNameByte(char c) {
  // No ':', '@', '/' or blank is accepted, so credentials, paths and spaces make the authority
  // invalid.
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' || c == '_';
}

// '.' allows a dotted IPv4 tail; '%' is not accepted, so a zone suffix is refused.
bool isIpv6Byte(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  // Only ASCII letters fold, and views of different lengths compare unequal.
  return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

std::optional<std::uint16_t> parsePort(std::string_view digits) {
  if (digits.empty() || digits.size() > kLongestPort || !std::ranges::all_of(digits, isDigit)) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
  // Leading zeros pass ("00080" is 80), but zero itself does not.
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

bool isSchemeByte(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-' || c == '.';
}

// The scheme of an absolute reference ("https" of "https://x/"); empty for a
// relative one.
std::string_view schemeOf(std::string_view reference) {
  const auto end = reference.find_first_of(":/?#");
  // The first of ':', '/', '?' or '#' must be a ':' that is not the first byte, so "a/b:c" and
  // ":x" have no scheme.
  if (end == std::string_view::npos || end == 0 || reference[end] != ':') return {};
  const auto scheme = reference.substr(0, end);
  return std::ranges::all_of(scheme, isSchemeByte) && !isDigit(scheme.front()) ? scheme : std::string_view{};
}

}  // namespace

std::optional<HostAndPort> parseHostAndPort(std::string_view authority) {
  HostAndPort parsed;
  std::string_view rest;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    // close == 1 is the empty "[]". The brackets stay in the host, so "[::1]:8080" gives host
    // "[::1]" and port 8080.
    if (close == std::string_view::npos || close == 1 ||
        !std::ranges::all_of(authority.substr(1, close - 1), isIpv6Byte)) {
      return std::nullopt;
    }
    parsed.host = authority.substr(0, close + 1);
    rest = authority.substr(close + 1);
  } else {
    const auto colon = authority.find(':');
    parsed.host = authority.substr(0, colon);
    if (parsed.host.empty() || !std::ranges::all_of(parsed.host, isHostNameByte)) return std::nullopt;
    // rest keeps the colon for the check below; "host:" leaves ":", and the empty port after it is
    // refused.
    rest = colon == std::string_view::npos ? std::string_view{} : authority.substr(colon);
  }
  if (rest.empty()) return parsed;
  if (!rest.starts_with(':')) return std::nullopt;
  parsed.port = parsePort(rest.substr(1));
  if (!parsed.port) return std::nullopt;
  return parsed;
}

std::optional<HttpAddress> splitHttpAddress(std::string_view address) {
  constexpr std::string_view kScheme = "http://";
  if (address.size() < kScheme.size() || !sameIgnoringCase(address.substr(0, kScheme.size()), kScheme)) {
    return std::nullopt;
  }
  address.remove_prefix(kScheme.size());
  const auto slash = address.find('/');
  // An address with no slash after the authority is refused; redirectAddress adds the root slash
  // before calling here.
  if (slash == std::string_view::npos) return std::nullopt;
  HttpAddress split{address.substr(0, slash), address.substr(slash)};
  if (!parseHostAndPort(split.authority)) return std::nullopt;
  split.target = split.target.substr(0, split.target.find('#'));
  return split;
}

std::optional<std::string> redirectAddress(std::string_view current, std::string_view location) {
  const auto from = splitHttpAddress(current);
  location = trimmed(location);
  if (!from || location.empty()) return std::nullopt;
  std::string resolved;
  if (location.starts_with("//")) {
    resolved = "http:" + std::string(location);
  } else if (const auto scheme = schemeOf(location); !scheme.empty()) {
    if (!sameIgnoringCase(scheme, "http")) return std::nullopt;
    resolved = location;
  } else if (location.starts_with('/')) {
    resolved = "http://" + std::string(from->authority) + std::string(location);
  } else {
    // Resolved against the current path without its query: from "/a/b?x", "c" becomes "/a/c" and
    // "?y" becomes "/a/b?y".
    const auto path = from->target.substr(0, from->target.find('?'));
    const auto base = location.starts_with('?') ? path : path.substr(0, path.rfind('/') + 1);
    resolved = "http://" + std::string(from->authority) + std::string(base) + std::string(location);
  }
  // "http://host" and "http://host?q" stand for the root path.
  constexpr std::size_t kSchemeLength = 7;
  const auto authorityEnd = resolved.find_first_of("/?#", kSchemeLength);
  if (authorityEnd == std::string::npos) {
    resolved += '/';
  } else if (resolved[authorityEnd] != '/') {
    resolved.insert(authorityEnd, 1, '/');
  }
  // This also checks the host and port of absolute and scheme-relative locations, which nothing
  // above has read.
  if (!splitHttpAddress(resolved)) return std::nullopt;
  return resolved;
}

std::optional<std::uint64_t> contentLengthValue(std::string_view value) {
  value = trimmed(value);
  // Twenty digits could pass the largest count; nineteen never do.
  constexpr std::size_t kLongestCount = 19;
  if (value.empty() || value.size() > kLongestCount || !std::ranges::all_of(value, isDigit)) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : value) n = n * 10 + static_cast<std::uint64_t>(c - '0');
  return n;
}

std::optional<std::string_view> headerValue(std::string_view line, std::string_view name) {
  const auto colon = line.find(':');
  if (colon == std::string_view::npos || !sameIgnoringCase(trimmed(line.substr(0, colon)), name)) {
    return std::nullopt;
  }
  return trimmed(line.substr(colon + 1));
}

std::size_t readChunkSize(std::optional<std::string_view> contentLength) {
  if (!contentLength || contentLength->size() > kLongestLengthValue) return kUnannouncedReadChunk;
  std::string_view value = *contentLength;
  while (!value.empty() && std::strchr(" \t\r\n\v\f", value.front()) != nullptr) value.remove_prefix(1);
  bool negative = false;
  if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
    negative = value.front() == '-';
    value.remove_prefix(1);
  }
  // Anything at or above the largest chunk gives the largest chunk, so the
  // number saturates there instead of overflowing on a long run of digits.
  std::size_t n = 0;
  for (char c : value) {
    if (!isDigit(c)) break;
    n = std::min(n * 10 + static_cast<std::size_t>(c - '0'), kLargestReadChunk);
  }
  // "-5" and "0" both fall back to 10240.
  if (negative || n == 0) return kUnannouncedReadChunk;
  // Plus one: "5000" gives 5001, and "102400" or more gives 102400.
  return std::min(n + 1, kLargestReadChunk);
}

}  // namespace quorvane
