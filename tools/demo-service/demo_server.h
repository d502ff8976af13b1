#pragma once

// The small HTTP server under the demo service, the same on Linux and
// Windows: GET requests on 127.0.0.1, each connection on a thread of its own,
// every answer with its Content-Length. An HTTP/1.1 connection stays open for
// the next request (10 s at most in between) unless the client asks to close
// it; an HTTP/1.0 one closes after the answer. Every request line goes to
// stderr.
//
//   DemoServer server([](const DemoRequest& r) { return DemoResponse{...}; });
//   const auto port = server.bind(8765);   // nothing: the port is taken
//   server.run();                          // until stop(), from any thread

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::demo {

struct DemoRequest {
  std::string method;  // "GET"
  std::string target;  // "/path?query"
  std::string path;    // the target before '?'
};

struct DemoResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
};

using DemoHandler = std::function<DemoResponse(const DemoRequest&)>;

// The value of the query parameter `name` in `target`, percent-decoded, '+'
// as a blank, as a browser's form would send it; empty when it is missing. A
// '%' without two hex digits stands for itself.
[[nodiscard]] std::string queryValue(std::string_view target, std::string_view name);

class DemoServer {
 public:
  explicit DemoServer(DemoHandler handler);
  ~DemoServer();  // stops, closes open connections and joins their threads
  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;

  // Listens on 127.0.0.1:port (0: a free port) and gives the port; nothing
  // when the port is in use or cannot be had.
  [[nodiscard]] std::optional<std::uint16_t> bind(std::uint16_t port);
  // Serves until stop(); false when it could not (not bound).
  bool run();
  // Ends run() soon; safe from any thread, before or during run().
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace quorvane::demo
