/*
 * A loopback HTTP/1.1 server that answers GET requests through a caller-supplied handler, with one
 * thread per connection. bind opens the listener, and run then accepts connections until stop is
 * called; each connection thread reads request heads, answers them, and keeps the connection for
 * further requests when the client allows it. stop writes one byte to a wake socket pair that
 * every wait also watches, and shuts down every open connection so that blocked threads return.
 * The worker list, the set of open connections and the stderr log are all guarded by one mutex.
 * The destructor stops the server, joins every thread and closes the sockets.
 */
#include "tools/demo-service/demo_server.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <list>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <utility>

#include "tools/loopback/loopback_socket.h"

namespace quorvane::demo {
namespace {

// When a head grows past this size without a blank line, readHead returns everything received, and
// respond then answers 400 because it finds no head end.
constexpr std::size_t kLongestRequestHead = 64 * 1024;
// A client that sends nothing for this long is dropped, so that an idle
// connection never holds a thread for ever.
constexpr int kRequestTimeoutMs = 10'000;
// How long serve keeps draining the client after shutting down its own sending side, before it
// closes the socket.
constexpr int kLingerAfterAnswerMs = 1'000;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes form encoding: '+' becomes a space and a valid %XX becomes its byte; a '%' without two
// hex digits after it is kept as it stands, so "%zz" stays "%zz".
std::string percentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      decoded += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    // Any status not listed still gets a phrase, so the status line is always well formed.
    default: return "Status";
  }
}

// The request line of a head, or nothing when it is not "METHOD TARGET HTTP/x".
std::optional<DemoRequest> parseRequestLine(std::string_view head) {
  const auto line = head.substr(0, head.find("\r\n"));
  const auto firstSpace = line.find(' ');
  const auto lastSpace = line.rfind(' ');
  // At least two spaces are required; the target is everything between the first and the last
  // space, so "GET /a b HTTP/1.1" gives the target "/a b".
  if (firstSpace == std::string_view::npos || lastSpace == firstSpace ||
      !line.substr(lastSpace + 1).starts_with("HTTP/")) {
    return std::nullopt;
  }
  DemoRequest request;
  request.method = line.substr(0, firstSpace);
  request.target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
  if (!request.target.starts_with('/')) return std::nullopt;
  // The path drops the query: "/s?q=1" gives "/s".
  request.path = request.target.substr(0, request.target.find('?'));
  return request;
}

// An HTTP/1.1 request keeps its connection unless it says "Connection:
// close"; an HTTP/1.0 one only when it asks for it.
bool wantsKeepAlive(std::string_view head) {
  const auto lineEnd = head.find("\r\n");
  const bool http11 = head.substr(0, lineEnd).ends_with("HTTP/1.1");
  // The header text starts at the first CRLF, so each header line is found as "\r\n" plus its
  // lower-cased name; a head without a CRLF has no headers.
  std::string lower(head.substr(lineEnd == std::string_view::npos ? head.size() : lineEnd));
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower.find("\r\nconnection: close") != std::string::npos) return false;
  return http11 || lower.find("\r\nconnection: keep-alive") != std::string::npos;
}

}  // namespace

// Gives the decoded value of the first pair whose decoded name equals `name`; an absent name and a
// name without '=' both give an empty string. With "/s?wd=a%20b&x" and the name "wd" the result is
// "a b".
std::string queryValue(std::string_view target, std::string_view name) {
  const auto question = target.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = target.substr(question + 1);
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto pair = query.substr(0, amp);
    const auto equals = pair.find('=');
    if (percentDecoded(pair.substr(0, equals)) == name) {
      return equals == std::string_view::npos ? std::string{} : percentDecoded(pair.substr(equals + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

struct DemoServer::Impl {
  struct Worker {
    std::thread thread;
    // Set by the thread as its last step, so that reapFinished joins only threads that are about
    // to end.
    std::atomic<bool> done{false};
  };

  DemoHandler handler;
  net::Handle listener = net::kNoSocket;
  // One byte written to wakeWrite stops every wait; it is never read.
  net::Handle wakeRead = net::kNoSocket;
  net::Handle wakeWrite = net::kNoSocket;
  std::atomic<bool> stopping{false};

  std::mutex mutex;  // guards workers and openConnections, and the log
  std::list<Worker> workers;
  std::set<net::Handle> openConnections;

  // The wake pair is made here so that stop works even before bind or run.
  explicit Impl(DemoHandler h) : handler(std::move(h)) { std::tie(wakeRead, wakeWrite) = net::connectedPair(); }

  // The workers are taken out under the lock and joined outside it, because serve and drop lock
  // the mutex before they finish.
  ~Impl() {
    stop();
    std::list<Worker> toJoin;
    {
      std::lock_guard lock(mutex);
      toJoin.swap(workers);
    }
    for (auto& worker : toJoin) worker.thread.join();
    net::closeSocket(listener);
    net::closeSocket(wakeRead);
    net::closeSocket(wakeWrite);
  }

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void stop() {
    // Only the first call writes the wake byte; since that byte is never read, wakeRead stays
    // readable and every later wait returns at once.
    if (stopping.exchange(true)) return;
    const char byte = 'x';
    static_cast<void>(net::sendSome(wakeWrite, &byte, 1));
    std::lock_guard lock(mutex);
    // Shutting both directions makes pending receives and sends in the serving threads fail, so
    // that they end.
    for (net::Handle connection : openConnections) net::shutdownBoth(connection);
  }

  // Joins the threads of connections that are over, so a long-running
  // service keeps no more threads than it has connections.
  void reapFinished() {
    std::list<Worker> finished;
    {
      std::lock_guard lock(mutex);
      for (auto it = workers.begin(); it != workers.end();) {
        const auto next = std::next(it);
        // Splicing moves the list node without moving it in memory, so the reference each thread
        // lambda holds to its Worker stays valid.
        if (it->done) finished.splice(finished.end(), workers, it);
        it = next;
      }
    }
    for (auto& worker : finished) worker.thread.join();
  }

  bool run() {
    if (listener == net::kNoSocket) return false;
    // The loop ends when the wake byte arrives or the wait fails.
    while (net::waitReadable(wakeRead, listener, -1) == net::Ready::Socket) {
      reapFinished();
      const net::Handle connection = net::acceptConnection(listener);
      if (connection == net::kNoSocket) continue;
      // Checking stopping and registering the connection under one lock means stop either shuts
      // this connection down or run sees stopping and closes it.
      std::lock_guard lock(mutex);
      if (stopping) {
        net::closeSocket(connection);
        break;
      }
      openConnections.insert(connection);
      Worker& worker = workers.emplace_back();
      worker.thread = std::thread([this, connection, &worker] {
        try {
          serve(connection);
        } catch (const std::exception& error) {
          // One connection's trouble (out of memory, say) ends that
          // connection, named on the log, not the service.
          drop(connection, error.what());
        } catch (...) {
          drop(connection, "?");
        }
        worker.done = true;
      });
    }
    return true;
  }

  // Reads up to the end of a request head into `bytes`, which may already
  // hold the start of it; empty when the client went away, stayed silent or
  // the server stops.
  std::string readHead(net::Handle connection, std::string& bytes) const {
    char buffer[4096];
    // Bytes after the head stay in `bytes` for the next request on the same connection.
    while (bytes.find("\r\n\r\n") == std::string::npos && bytes.size() <= kLongestRequestHead) {
      // A timeout, the wake byte or a wait error all give an empty head, which ends the
      // connection.
      if (net::waitReadable(wakeRead, connection, kRequestTimeoutMs) != net::Ready::Socket) return {};
      const auto n = net::receiveSome(connection, buffer, sizeof buffer);
      if (n <= 0) return {};
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    const auto end = bytes.find("\r\n\r\n");
    if (end == std::string::npos) return std::exchange(bytes, {});
    std::string head = bytes.substr(0, end + 4);
    bytes.erase(0, end + 4);
    return head;
  }

  DemoResponse respond(std::string_view head, std::string& requestLine) {
    const auto request = parseRequestLine(head);
    // An over-long head from readHead has no blank line, so it lands here as 400.
    if (!request || head.find("\r\n\r\n") == std::string_view::npos) {
      requestLine = "(malformed request)";
      return {400, "text/plain; charset=utf-8", "bad request\n"};
    }
    requestLine = request->method + " " + request->target;
    // Methods other than GET get 405 and never reach the handler.
    if (request->method != "GET") return {405, "text/plain; charset=utf-8", "only GET\n"};
    return handler(*request);
  }

  void serve(net::Handle connection) {
    std::string bytes;
    for (bool keepAlive = true; keepAlive;) {
      const std::string head = readHead(connection, bytes);
      if (head.empty()) break;
      std::string requestLine;
      const DemoResponse response = respond(head, requestLine);
      // After a 400 the connection is always closed.
      keepAlive = wantsKeepAlive(head) && response.status != 400;
      // Content-Length is always sent, so a keep-alive client knows where the body ends.
      std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reasonPhrase(response.status) +
                        "\r\nContent-Type: " + response.contentType +
                        "\r\nContent-Length: " + std::to_string(response.body.size()) +
                        (keepAlive ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n") + response.body;
      for (std::string_view left = out; !left.empty();) {
        const auto sent = net::sendSome(connection, left.data(), left.size());
        // A failed send also ends the connection after logging.
        if (sent <= 0) {
          keepAlive = false;
          break;
        }
        left.remove_prefix(static_cast<std::size_t>(sent));
      }
      std::lock_guard lock(mutex);
      std::fprintf(stderr, "%s -> %d\n", requestLine.c_str(), response.status);
    }
    // End our side first and let the client close, so that unread bytes
    // never turn the close into a reset that costs the client the answer.
    net::shutdownSending(connection);
    char buffer[512];
    // Draining ends when the client closes, stays silent for the linger time, or the server stops.
    while (net::waitReadable(wakeRead, connection, kLingerAfterAnswerMs) == net::Ready::Socket) {
      if (net::receiveSome(connection, buffer, sizeof buffer) <= 0) break;
    }
    // The handle is removed from the set before it is closed, so stop never shuts down a closed
    // handle.
    std::lock_guard lock(mutex);
    openConnections.erase(connection);
    net::closeSocket(connection);
  }

  void drop(net::Handle connection, const char* why) {
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "connection dropped: %s\n", why);
    // The set tells whether serve has already closed the socket, so it is closed only once.
    if (openConnections.erase(connection) > 0) net::closeSocket(connection);
  }
};

DemoServer::DemoServer(DemoHandler handler) : m_impl(std::make_unique<Impl>(std::move(handler))) {}

DemoServer::~DemoServer() = default;

std::optional<std::uint16_t> DemoServer::bind(std::uint16_t port) {
  // A second call returns the port of the listener already bound and ignores `port`.
  if (m_impl->listener != net::kNoSocket) return net::boundPort(m_impl->listener);
  const net::Handle listener = net::bindLoopback(port, true);
  if (listener == net::kNoSocket) return std::nullopt;
  m_impl->listener = listener;
  return net::boundPort(listener);
}

// Returns false at once when bind has not succeeded.
bool DemoServer::run() { return m_impl->run(); }

void DemoServer::stop() { m_impl->stop(); }

}  // namespace quorvane::demo
