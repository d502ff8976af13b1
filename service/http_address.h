#pragma once

// The plain text parsing of HTTP that the transports share: request addresses,
// the service's host and port, and the Content-Length header. No I/O here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

struct HostAndPort {
  std::string_view host;  // a name, a dotted address, or "[...]" for IPv6
  std::optional<std::uint16_t> port;
};

// "host" or "host:port": a host of letters, digits, '-', '.' and '_' (or an
// IPv6 address in brackets) and a port from 1 to 65535. Nothing for anything
// else: a scheme, a path, credentials, a blank or a bad port.
[[nodiscard]] std::optional<HostAndPort> parseHostAndPort(std::string_view authority);

struct HttpAddress {
  std::string_view authority;  // host[:port]
  std::string_view target;     // path and query, without a fragment
};

// "http://host[:port]/target" (the scheme in any case); nothing for an
// address of another form.
[[nodiscard]] std::optional<HttpAddress> splitHttpAddress(std::string_view address);

// Where a redirect leads: the Location header's value resolved against the
// address that answered with it (absolute, "//host/...", "/path", "?query" or
// a path relative to the current one), as "http://host[:port]/target".
// Nothing when it leads anywhere but plain http or is no address at all.
[[nodiscard]] std::optional<std::string> redirectAddress(std::string_view current, std::string_view location);

// The byte count a Content-Length header value announces: decimal digits,
// blanks around them allowed; nothing for anything else.
[[nodiscard]] std::optional<std::uint64_t> contentLengthValue(std::string_view value);

// The value of a header line "Name: value" named `name` (in any case), with
// the blanks and line end around it removed; nothing for another header.
[[nodiscard]] std::optional<std::string_view> headerValue(std::string_view line, std::string_view name);

// The size of the buffer that collects an answer, from its Content-Length
// header value (nothing when the header is missing): the announced length
// plus one, at most 102400, and 10240 when nothing usable is announced.
[[nodiscard]] std::size_t readChunkSize(std::optional<std::string_view> contentLength);

}  // namespace quorvane
