#pragma once

// Requests for bulk mining: HTTP/1.1 over a connection kept open from one
// request to the next, with everything else of httpGet (time-outs, size cap,
// redirect rule, the target sent as given). Unlike httpGet, a response
// carries its status, its Retry-After and whether the connection was cut, so
// that a miner can tell a service's refusal from its answer.
//
// One session is one connection at a time and one thread at a time; a miner
// with several requests in flight holds a session per request in flight. A
// request that fails on a reused connection the server had closed is sent once
// more on a new one, inside get(): the server's housekeeping is no failure.
// The main window does not use this: it keeps httpGet's one request per
// connection.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

struct HttpResponse {
  int status = 0;                               // 0: no response head arrived
  std::string body;                             // what arrived of the body, as httpGet gives it
  std::optional<std::chrono::seconds> retryAfter;  // the Retry-After header, in seconds or as a date
  bool connectionCut = false;                   // reset or closed before the response was whole
};

enum class Connections {
  keptAlive,   // HTTP/1.1, the connection stays open for the next request
  perRequest,  // HTTP/1.0, a new connection for every request, as httpGet
};

class HttpSession {
 public:
  explicit HttpSession(Connections connections = Connections::keptAlive);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  // `address` as for httpGet. Throws std::bad_alloc when memory runs out, and
  // nothing else.
  [[nodiscard]] HttpResponse get(std::string_view address);

  // Connections opened so far, so that tests and benchmarks can see reuse.
  [[nodiscard]] std::uint64_t connectionsOpened() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// The seconds of a Retry-After value: a number of seconds, or an HTTP date
// measured from `now` (Unix seconds); nothing when it is neither.
[[nodiscard]] std::optional<std::chrono::seconds> retryAfterSeconds(std::string_view value, std::int64_t now);

}  // namespace quorvane
