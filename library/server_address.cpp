#include "library/server_address.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "text/percent_encoding.h"

// The two forms are read as libpq reads them, with one difference on
// purpose: where libpq's reading of a URI's user info and a human's differ
// (an unencoded '@' or '/' in the password), the user info is taken to be
// the longer one, so that whatever either reading calls the password is
// treated as the password.

namespace quorvane::library {
namespace {

constexpr auto npos = std::string_view::npos;
constexpr std::array<std::string_view, 2> kUriPrefixes = {"postgresql://", "postgres://"};
constexpr std::string_view kHidden = "***";
// A password shorter than this is hidden only where the address puts it; as
// a free-standing word it cannot be told from the message's own words.
constexpr std::size_t kShortestSearchedPassword = 4;

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isKeywordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX decoded where XX is hex; any other '%' stays. `from` gets, for each
// byte of the result, the position in `text` it came from.
std::string percentDecoded(std::string_view text, std::vector<std::size_t>* from = nullptr) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (from != nullptr) from->push_back(i);
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::size_t uriPrefixLength(std::string_view text) {
  for (std::string_view prefix : kUriPrefixes) {
    if (text.starts_with(prefix)) return prefix.size();
  }
  return 0;
}

// host[:port][,host[:port]]..., a host in brackets for IPv6, each port a
// number or nothing: what may stand before the path of a URI.
bool isHostList(std::string_view text) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view host = text.substr(start, comma == npos ? npos : comma - start);
    std::string_view port;
    if (host.starts_with('[')) {
      const std::size_t close = host.find(']');
      if (close == npos) return false;
      const std::string_view after = host.substr(close + 1);
      if (!after.empty() && after.front() != ':') return false;
      if (!after.empty()) port = after.substr(1);
    } else if (const std::size_t colon = host.find(':'); colon != npos) {
      port = host.substr(colon + 1);
    }
    if (!std::all_of(port.begin(), port.end(), isDigit)) return false;
    if (comma == npos) return true;
    start = comma + 1;
  }
}

// Where a URI's parts are, as positions in the whole address.
struct UriParts {
  std::size_t prefix = 0;          // length of "postgresql://"
  std::size_t at = npos;           // the '@' that ends the user info
  std::size_t colon = npos;        // the ':' before the password
  std::size_t query = npos;        // the '?' before the parameters
  std::vector<TextRange> params;   // each name=value, without '&'
  std::vector<TextRange> passwordParams;  // those that give a password, from its name to the end of its value
  std::vector<TextRange> passwordValues;  // their values
};

// A parameter starts here: a name and '='.
bool startsParameter(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (isKeywordChar(text[i]) || text[i] == '%')) ++i;
  return i > 0 && i < text.size() && text[i] == '=';
}

UriParts uriParts(std::string_view address, std::size_t prefix) {
  UriParts parts;
  parts.prefix = prefix;
  const std::string_view rest = address.substr(prefix);
  const std::size_t slash = rest.find('/');
  const std::size_t firstAt = rest.find('@');
  std::size_t at = npos;
  if (firstAt != npos && (slash == npos || firstAt < slash)) {
    at = firstAt;  // libpq's reading
  } else if (firstAt != npos) {
    // A '/' before the '@': a '/' in the password, unless what precedes it
    // is an ordinary host list and the '@' belongs to the path.
    const std::string_view beforeSlash = rest.substr(0, slash);
    if (beforeSlash.find(':') != npos && !isHostList(beforeSlash)) at = firstAt;
  }
  if (at != npos) {
    // A '@' in the password: the user info runs to the last '@' before the
    // host's end.
    const std::size_t hostEnd = rest.find_first_of("/?", at + 1);
    at = rest.rfind('@', hostEnd == npos ? npos : hostEnd - 1);
    parts.at = prefix + at;
    if (const std::size_t colon = rest.substr(0, at).find(':'); colon != npos) parts.colon = prefix + colon;
  }

  const std::size_t afterUserInfo = parts.at == npos ? prefix : parts.at + 1;
  parts.query = address.find('?', afterUserInfo);
  if (parts.query == npos) return parts;
  std::size_t begin = parts.query + 1;
  while (begin <= address.size()) {
    std::size_t end = std::min(address.find('&', begin), address.size());
    const std::size_t equals = address.substr(begin, end - begin).find('=');
    if (equals != npos && equalsIgnoringCase(percentDecoded(address.substr(begin, equals)), "password")) {
      // An unencoded '&' in the password: the value runs to the next '&'
      // that starts a parameter.
      while (end < address.size() && !startsParameter(address.substr(end + 1))) {
        end = std::min(address.find('&', end + 1), address.size());
      }
      parts.passwordParams.push_back({begin, end});
      parts.passwordValues.push_back({begin + equals + 1, end});
    }
    parts.params.push_back({begin, end});
    begin = end + 1;
  }
  return parts;
}

// The name=value pairs of a key=value string that give a password: each
// from its name to the end of its value, and the value alone.
struct PasswordPair {
  TextRange pair;
  TextRange value;
};

// A pair starts here: a name, blanks, '='.
bool startsPair(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isKeywordChar(text[i])) ++i;
  if (i == 0) return false;
  while (i < text.size() && isSpace(text[i])) ++i;
  return i < text.size() && text[i] == '=';
}

std::vector<PasswordPair> passwordPairs(std::string_view text) {
  std::vector<PasswordPair> found;
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < text.size() && isSpace(text[i])) ++i;
  };
  while (true) {
    skipBlanks();
    if (i >= text.size()) break;
    const std::size_t begin = i;
    while (i < text.size() && text[i] != '=' && !isSpace(text[i])) ++i;
    const std::string_view name = text.substr(begin, i - begin);
    skipBlanks();
    // Not a pair (libpq refuses the string): the word is passed over.
    if (i >= text.size() || text[i] != '=') continue;
    ++i;
    skipBlanks();
    const std::size_t valueBegin = i;
    if (i < text.size() && text[i] == '\'') {
      for (++i; i < text.size() && text[i] != '\''; ++i) {
        if (text[i] == '\\') ++i;
      }
      i = std::min(i + 1, text.size());
    } else {
      for (; i < text.size() && !isSpace(text[i]); ++i) {
        if (text[i] == '\\') ++i;
      }
      i = std::min(i, text.size());
    }
    if (!equalsIgnoringCase(name, "password")) continue;
    // A blank in an unquoted password: the value runs up to the next pair.
    std::size_t end = i;
    while (true) {
      std::size_t next = end;
      while (next < text.size() && isSpace(text[next])) ++next;
      if (next >= text.size() || startsPair(text.substr(next))) break;
      end = next;
      while (end < text.size() && !isSpace(text[end])) ++end;
    }
    found.push_back({{begin, end}, {valueBegin, end}});
    i = end;
  }
  return found;
}

// `text` with the ranges (sorted, not overlapping) cut out.
std::string cut(std::string_view text, const std::vector<TextRange>& ranges) {
  std::string kept;
  std::size_t from = 0;
  for (const TextRange& range : ranges) {
    if (range.begin > from) kept += text.substr(from, range.begin - from);
    from = std::max(from, range.end);
  }
  if (from < text.size()) kept += text.substr(from);
  return kept;
}

bool overlaps(TextRange a, TextRange b) { return a.begin < b.end && b.begin < a.end; }

bool overlapsAny(TextRange range, const std::vector<TextRange>& ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [&](const TextRange& r) { return overlaps(range, r); });
}

// Whether some occurrence of `piece` in `text` overlaps one of the ranges.
bool occursIn(std::string_view text, std::string_view piece, const std::vector<TextRange>& ranges) {
  for (std::size_t at = text.find(piece); at != npos; at = text.find(piece, at + 1)) {
    if (overlapsAny({at, at + piece.size()}, ranges)) return true;
  }
  return false;
}

void replaceAll(std::string& text, std::string_view piece) {
  for (std::size_t at = text.find(piece); at != npos; at = text.find(piece, at + kHidden.size())) {
    text.replace(at, piece.size(), kHidden);
  }
}

}  // namespace

bool isServerAddress(std::string_view name) { return uriPrefixLength(name) != 0; }

std::vector<TextRange> passwordRanges(std::string_view address) {
  std::vector<TextRange> ranges;
  if (const std::size_t prefix = uriPrefixLength(address); prefix != 0) {
    const UriParts parts = uriParts(address, prefix);
    if (parts.colon != npos) ranges.push_back({parts.colon + 1, parts.at});
    ranges.insert(ranges.end(), parts.passwordValues.begin(), parts.passwordValues.end());
    return ranges;
  }
  for (const PasswordPair& pair : passwordPairs(address)) ranges.push_back(pair.value);
  return ranges;
}

std::string withoutPassword(std::string_view address) {
  if (const std::size_t prefix = uriPrefixLength(address); prefix != 0) {
    const UriParts parts = uriParts(address, prefix);
    std::string shown(address.substr(0, prefix));
    if (parts.at == npos) {
      shown += address.substr(prefix, (parts.query == npos ? address.size() : parts.query) - prefix);
    } else {
      // The user name alone; with none, no '@' either.
      const std::size_t userEnd = parts.colon == npos ? parts.at : parts.colon;
      if (userEnd > prefix) {
        shown += address.substr(prefix, userEnd - prefix);
        shown += '@';
      }
      const std::size_t hostEnd = parts.query == npos ? address.size() : parts.query;
      shown += address.substr(parts.at + 1, hostEnd - parts.at - 1);
    }
    if (parts.query == npos) return shown;
    std::string params;
    for (const TextRange& param : parts.params) {
      if (overlapsAny(param, parts.passwordParams)) continue;
      if (!params.empty()) params += '&';
      params += address.substr(param.begin, param.end - param.begin);
    }
    if (!params.empty()) shown += '?' + params;
    return shown;
  }

  std::vector<TextRange> removed;
  for (const PasswordPair& found : passwordPairs(address)) {
    TextRange range = found.pair;
    // The blanks that separated the pair go with it: those before it, or
    // those after it when it comes first.
    if (range.begin > 0) {
      while (range.begin > 0 && isSpace(address[range.begin - 1])) --range.begin;
    } else {
      while (range.end < address.size() && isSpace(address[range.end])) ++range.end;
    }
    removed.push_back(range);
  }
  return cut(address, removed);
}

bool hasUnencodedDelimiterInUserInfo(std::string_view address) {
  const std::size_t prefix = uriPrefixLength(address);
  if (prefix == 0) return false;
  const UriParts parts = uriParts(address, prefix);
  if (parts.at == npos) return false;
  return address.substr(prefix, parts.at - prefix).find_first_of("@/") != npos;
}

std::string hidePassword(std::string_view message, std::string_view address, std::string_view password) {
  const std::vector<TextRange> ranges = passwordRanges(address);
  std::vector<std::size_t> decodedFrom;
  const std::string decodedAddress = percentDecoded(address, &decodedFrom);
  // The ranges in the decoded address.
  std::vector<TextRange> decodedRanges;
  for (const TextRange& range : ranges) {
    const auto first = std::lower_bound(decodedFrom.begin(), decodedFrom.end(), range.begin);
    const auto last = std::lower_bound(decodedFrom.begin(), decodedFrom.end(), range.end);
    decodedRanges.push_back({static_cast<std::size_t>(first - decodedFrom.begin()),
                             static_cast<std::size_t>(last - decodedFrom.begin())});
  }
  std::vector<std::string> secrets;
  if (!password.empty()) secrets.emplace_back(password);
  for (const TextRange& range : ranges) {
    if (range.end <= range.begin) continue;
    const std::string_view raw = address.substr(range.begin, range.end - range.begin);
    secrets.emplace_back(raw);
    secrets.push_back(percentDecoded(raw));
  }

  std::string hidden;
  std::size_t from = 0;
  while (true) {
    const std::size_t open = message.find('"', from);
    const std::size_t close = open == npos ? npos : message.find('"', open + 1);
    if (close == npos) break;
    const std::string_view piece = message.substr(open + 1, close - open - 1);
    const bool holdsSecret = std::any_of(secrets.begin(), secrets.end(), [&](const std::string& secret) {
      return piece.find(secret) != npos;
    });
    hidden += message.substr(from, open + 1 - from);
    if (!piece.empty() &&
        (holdsSecret || occursIn(address, piece, ranges) || occursIn(decodedAddress, piece, decodedRanges))) {
      hidden += kHidden;
    } else {
      hidden += piece;
    }
    hidden += '"';
    from = close + 1;
  }
  hidden += message.substr(from);

  for (const std::string& secret : secrets) {
    if (secret.size() >= kShortestSearchedPassword) replaceAll(hidden, secret);
  }
  return hidden;
}

std::string serverName(std::string_view host, std::string_view port, std::string_view database,
                       std::string_view user) {
  std::string name(kUriPrefixes[0]);
  if (!user.empty()) {
    name += text::percentEncode(user);
    name += '@';
  }
  if (host.find(':') != npos) {
    name += '[';
    name += host;
    name += ']';
  } else {
    name += text::percentEncode(host);
  }
  if (!port.empty()) {
    name += ':';
    name += text::percentEncode(port);
  }
  name += '/';
  name += text::percentEncode(database);
  return name;
}

}  // namespace quorvane::library
