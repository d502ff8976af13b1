/*
 * Runs a loopback HTTP server for tests: the constructor binds a free port and starts an acceptor
 * thread, which hands each accepted connection to a worker thread of its own. Each worker reads
 * request heads, records them under the shared mutex, asks the current handler for a Reply and
 * sends it through Sender, which applies drip, cut and endless filler. A connected socket pair
 * acts as the stop signal: every wait polls it alongside its own socket, so the destructor can
 * wake the acceptor and all workers, shut down open connections and join every thread before
 * closing the sockets.
 */
#include "tests/support/scripted_server.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "tools/loopback/loopback_socket.h"

namespace quorvane::testing {
namespace {

// A head that grows past 1 MiB (1,048,576 bytes) without its blank line is treated as a vanished
// client, so a client that never ends its head cannot grow memory without bound.
constexpr std::size_t kLongestRequestHead = 1u << 20;
constexpr int kLingerAfterReplyMs = 2'000;

// Folds only ASCII A to Z; names of different lengths never match, since ranges::equal checks the
// lengths as well.
bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Calls `visit(name, value)` for every header line of a request head.
template <typename Visit>
void forEachHeader(std::string_view raw, Visit visit) {
  // The first search finds the end of the request line, which is skipped before any header is
  // read; the blank line that ends the head has no colon and is ignored.
  auto lineEnd = raw.find("\r\n");
  while (lineEnd != std::string_view::npos) {
    raw.remove_prefix(lineEnd + 2);
    lineEnd = raw.find("\r\n");
    const auto line = raw.substr(0, lineEnd);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      // A true return from visit stops the walk, which lets header() keep the first match.
      if (visit(line.substr(0, colon), trimBlanks(line.substr(colon + 1)))) return;
    }
  }
}

// For "GET /x?y HTTP/1.0" the target is the text between the first and last space, "/x?y", and the
// path is "/x"; a line with fewer than two spaces leaves both empty.
ReceivedRequest parseRequest(std::string raw) {
  ReceivedRequest request;
  const auto lineEnd = raw.find("\r\n");
  request.requestLine = raw.substr(0, lineEnd);
  const auto firstSpace = request.requestLine.find(' ');
  const auto lastSpace = request.requestLine.rfind(' ');
  if (firstSpace != std::string::npos && lastSpace > firstSpace) {
    request.target = request.requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
  }
  request.path = request.target.substr(0, request.target.find('?'));
  request.raw = std::move(raw);
  return request;
}

std::string reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Example: status 404, body "nope" and keepAlive false give "HTTP/1.0 404 Not Found", then
// Content-Length: 4, the extra headers, a blank line and the body; keepAlive only switches the
// version to HTTP/1.1.
std::string buildResponse(const Reply& reply) {
  if (!reply.raw.empty()) return reply.raw;
  std::string out = (reply.keepAlive ? "HTTP/1.1 " : "HTTP/1.0 ") + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
  if (reply.sendContentLength) {
    // The declared length counts the endless filler that answer sends later: a 5-byte body plus
    // endlessBytes 100 declares 105.
    const auto length = reply.contentLengthOverride.empty()
                            ? std::to_string(reply.body.size() + reply.endlessBytes)
                            : reply.contentLengthOverride;
    out += "Content-Length: " + length + "\r\n";
  }
  for (const auto& line : reply.extraHeaders) out += line + "\r\n";
  out += "\r\n";
  out += reply.body;
  return out;
}

// Owns one socket: closes it unless released.
class Socket {
 public:
  explicit Socket(net::Handle socket) : m_socket(socket) {}
  ~Socket() { net::closeSocket(m_socket); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  [[nodiscard]] net::Handle get() const { return m_socket; }
  [[nodiscard]] net::Handle release() { return std::exchange(m_socket, net::kNoSocket); }

 private:
  net::Handle m_socket;
};

}  // namespace

// Returns the value of the first matching line only; later duplicates are seen only through
// headerCount.
std::string ReceivedRequest::header(std::string_view name) const {
  std::string found;
  forEachHeader(raw, [&](std::string_view lineName, std::string_view value) {
    if (!sameNameIgnoringCase(lineName, name)) return false;
    found = value;
    return true;
  });
  return found;
}

std::size_t ReceivedRequest::headerCount(std::string_view name) const {
  std::size_t count = 0;
  forEachHeader(raw, [&](std::string_view lineName, std::string_view) {
    if (sameNameIgnoringCase(lineName, name)) ++count;
    return false;
  });
  return count;
}

// Example: target "/p?a=1&b=%41%2" and name "b" give "A%2": %41 is decoded, while %2 lacks a
// second hex digit and stays as written. A pair without '=' is skipped, so "?b&b=2" gives "2".
std::string ReceivedRequest::queryValue(std::string_view name) const {
  const auto question = target.find('?');
  if (question == std::string::npos) return {};
  std::string_view query = std::string_view(target).substr(question + 1);
  while (!query.empty()) {
    const std::string_view pair = query.substr(0, query.find('&'));
    query.remove_prefix(std::min(query.size(), pair.size() + 1));
    if (pair.substr(0, pair.find('=')) != name || pair.find('=') == std::string_view::npos) continue;
    const std::string_view encoded = pair.substr(pair.find('=') + 1);
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
      if (encoded[i] == '%' && i + 2 < encoded.size() && std::isxdigit(static_cast<unsigned char>(encoded[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(encoded[i + 2]))) {
        decoded += static_cast<char>(std::stoi(std::string(encoded.substr(i + 1, 2)), nullptr, 16));
        i += 2;
      } else {
        decoded += encoded[i];
      }
    }
    return decoded;
  }
  return {};
}

struct ScriptedServer::Impl {
  enum class Wait { Ready, Stopped, TimedOut };

  net::Handle listener = net::kNoSocket;
  // A connected pair: one byte is written to wakeWrite when the server stops
  // and never read, so wakeRead stays readable and every wait on it wakes at
  // once.
  net::Handle wakeRead = net::kNoSocket;
  net::Handle wakeWrite = net::kNoSocket;
  std::uint16_t port = 0;
  std::atomic<bool> stopping{false};

  // Guards handler, received, connections, openConnections and workers, which the acceptor, the
  // workers and the public methods all touch.
  mutable std::mutex mutex;
  Handler handler = [](const ReceivedRequest&) { return Reply{}; };
  std::vector<ReceivedRequest> received;
  std::size_t connections = 0;
  std::set<net::Handle> openConnections;
  std::vector<std::thread> workers;
  std::thread acceptor;

  // The listening socket stays in the guard until release, so it is closed if a step before that
  // throws; the acceptor starts last, once every member it reads is set.
  Impl() {
    Socket listening{net::bindLoopback(0, true)};
    if (listening.get() == net::kNoSocket) throw std::runtime_error("listening on 127.0.0.1 failed");
    port = net::boundPort(listening.get());
    std::tie(wakeRead, wakeWrite) = net::connectedPair();
    listener = listening.release();
    acceptor = std::thread([this] { acceptLoop(); });
  }

  ~Impl() {
    // Order matters: stopping is set before the lock is taken, so acceptLoop, which checks it
    // under the same lock, can never add a connection after the shutdown pass below has run.
    stopping = true;
    const char byte = 'x';
    static_cast<void>(net::sendSome(wakeWrite, &byte, 1));
    {
      std::lock_guard lock(mutex);
      // Wakes a send or recv blocked on a connection.
      for (net::Handle connection : openConnections) net::shutdownBoth(connection);
    }
    // The acceptor is joined before the workers are collected, so no worker can be added to the
    // vector after the swap.
    acceptor.join();
    std::vector<std::thread> toJoin;
    {
      std::lock_guard lock(mutex);
      toJoin.swap(workers);
    }
    for (auto& worker : toJoin) worker.join();
    net::closeSocket(listener);
    net::closeSocket(wakeRead);
    net::closeSocket(wakeWrite);
  }

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Waits until `socket` is readable (kNoSocket: only the timeout counts), the
  // server stops, or `timeoutMs` passes (negative: no time limit).
  Wait waitFor(net::Handle socket, int timeoutMs) const {
    switch (net::waitReadable(wakeRead, socket, timeoutMs)) {
      case net::Ready::Socket: return Wait::Ready;
      case net::Ready::TimedOut: return Wait::TimedOut;
      case net::Ready::Wake: break;
    }
    return Wait::Stopped;
  }

  bool sleepFor(std::chrono::milliseconds duration) const {
    // The clamp keeps the value within int and avoids a negative timeout, which would mean waiting
    // forever; the result is true only when the whole time passed without a stop.
    const auto ms = std::clamp<long long>(duration.count(), 0, 3'600'000);
    return waitFor(net::kNoSocket, static_cast<int>(ms)) == Wait::TimedOut;
  }

  void acceptLoop() {
    for (;;) {
      if (waitFor(listener, -1) != Wait::Ready) return;
      const net::Handle fd = net::acceptConnection(listener);
      if (fd == net::kNoSocket) continue;
      std::lock_guard lock(mutex);
      if (stopping) {
        net::closeSocket(fd);
        return;
      }
      ++connections;
      openConnections.insert(fd);
      workers.emplace_back([this, fd] { serve(fd); });
    }
  }

  // Reads up to the blank line that ends the request head; empty when the
  // client went away or the server stops first.
  std::string readRequestHead(net::Handle fd) const {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      // Checked before each read, so the head can exceed the limit by at most one buffer before
      // the read gives up.
      if (head.size() > kLongestRequestHead) return {};
      if (waitFor(fd, -1) != Wait::Ready) return {};
      const auto n = net::receiveSome(fd, buffer, sizeof buffer);
      if (n <= 0) return {};
      head.append(buffer, static_cast<std::size_t>(n));
    }
    head.resize(head.find("\r\n\r\n") + 4);
    return head;
  }

  // Sends the response bytes, honouring drip and the cut; false once sending
  // has to stop (client gone, cut reached, server stopping).
  class Sender {
   public:
    // m_left is -1 for no cut and counts down to 0 at the cut; m_beforeDrip counts the bytes still
    // sent at full speed.
    Sender(const Impl& server, net::Handle fd, const Reply& reply)
        : m_server(server),
          m_fd(fd),
          m_drip(reply.dripInterval),
          m_beforeDrip(std::max(0LL, reply.dripAfter)),
          m_left(reply.cutAfter) {}

    bool send(std::string_view bytes) {
      while (!bytes.empty()) {
        if (m_left == 0) return false;
        const bool dripping = m_drip.count() > 0 && m_beforeDrip == 0;
        auto n = bytes.size();
        if (dripping) n = 1;
        // Example: dripAfter 5, dripInterval 100 ms and 20 bytes send 5 bytes at once, then 15
        // single bytes with a 100 ms sleep after each; a cut further limits each write to what is
        // left before it.
        if (m_drip.count() > 0 && m_beforeDrip > 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(m_beforeDrip));
        if (m_left > 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(m_left));
        const auto sent = net::sendSome(m_fd, bytes.data(), n);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
        if (m_left > 0) m_left -= sent;
        if (m_beforeDrip > 0) m_beforeDrip = std::max(0LL, m_beforeDrip - sent);
        if (dripping && !m_server.sleepFor(m_drip)) return false;
      }
      // Reaching the cut exactly at the end of these bytes still returns false, so answer reports
      // the response as not whole and the connection closes.
      return m_left != 0;
    }

    [[nodiscard]] bool cutReached() const { return m_left == 0; }

   private:
    const Impl& m_server;
    net::Handle m_fd;
    std::chrono::milliseconds m_drip;
    long long m_beforeDrip;
    long long m_left;
  };

  // Holds the connection open and silent until the client goes away or the
  // server stops.
  void holdOpen(net::Handle fd) const {
    char buffer[512];
    while (waitFor(fd, -1) == Wait::Ready) {
      if (net::receiveSome(fd, buffer, sizeof buffer) <= 0) return;
    }
  }

  // True when the whole response went out.
  bool answer(net::Handle fd, const Reply& reply) const {
    if (reply.neverAnswer) {
      holdOpen(fd);
      return false;
    }
    if (reply.delay.count() > 0 && !sleepFor(reply.delay)) return false;
    Sender sender(*this, fd, reply);
    const auto sendAll = [&] {
      if (!sender.send(buildResponse(reply))) return false;
      // The filler goes through the same Sender, so the cut and the drip count it together with
      // the built response.
      const std::string filler(64 * 1024, 'x');
      for (auto left = reply.endlessBytes; left > 0;) {
        const auto n = std::min<unsigned long long>(left, filler.size());
        if (!sender.send(std::string_view(filler).substr(0, static_cast<std::size_t>(n)))) return false;
        left -= n;
      }
      return true;
    };
    const bool whole = sendAll();
    if (reply.stallAtCut && sender.cutReached()) holdOpen(fd);
    return whole;
  }

  void serve(net::Handle fd) {
    for (;;) {
      std::string head = readRequestHead(fd);
      if (head.empty()) break;
      ReceivedRequest request = parseRequest(std::move(head));
      // The handler is copied under the lock and called outside it, so a slow handler never blocks
      // setHandler or other connections, and a swapped handler takes effect from the next request.
      Handler current;
      {
        std::lock_guard lock(mutex);
        received.push_back(request);
        current = handler;
      }
      const Reply reply = current(request);
      // The loop serves a further request only when the whole reply went out, keepAlive is set and
      // closeAfterReply is not.
      if (!answer(fd, reply) || !reply.keepAlive || reply.closeAfterReply) break;
    }
    // End our side first and wait for the client to close, so that unread
    // bytes never turn the close into a reset that could cost the client the
    // tail of the answer.
    net::shutdownSending(fd);
    char buffer[4096];
    while (waitFor(fd, kLingerAfterReplyMs) == Wait::Ready) {
      if (net::receiveSome(fd, buffer, sizeof buffer) <= 0) break;
    }
    // Erased under the lock before closing, so the destructor's shutdown pass never touches a
    // closed handle.
    std::lock_guard lock(mutex);
    openConnections.erase(fd);
    net::closeSocket(fd);
  }
};

ScriptedServer::ScriptedServer() : m_impl(std::make_unique<Impl>()) {}

ScriptedServer::~ScriptedServer() = default;

std::uint16_t ScriptedServer::port() const { return m_impl->port; }

std::string ScriptedServer::hostAndPort() const { return "127.0.0.1:" + std::to_string(port()); }

std::string ScriptedServer::url(std::string_view target) const {
  return "http://" + hostAndPort() + std::string(target);
}

void ScriptedServer::setHandler(Handler handler) {
  std::lock_guard lock(m_impl->mutex);
  m_impl->handler = std::move(handler);
}

void ScriptedServer::replyAlways(Reply reply) {
  setHandler([reply = std::move(reply)](const ReceivedRequest&) { return reply; });
}

std::vector<ReceivedRequest> ScriptedServer::requests() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->received;
}

std::size_t ScriptedServer::requestCount() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->received.size();
}

std::size_t ScriptedServer::connectionCount() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->connections;
}

// Also resets the connection count, so later counts start from 0 whether or not old connections
// are still open.
void ScriptedServer::clearRequests() {
  std::lock_guard lock(m_impl->mutex);
  m_impl->received.clear();
  m_impl->connections = 0;
}

std::uint16_t refusedPort() {
  // Nothing listens on a port that was bound and closed again, so a connect
  // is refused at once (until some other program happens to take it).
  const Socket s{net::bindLoopback(0, false)};
  if (s.get() == net::kNoSocket) throw std::runtime_error("binding on 127.0.0.1 failed");
  return net::boundPort(s.get());
}

}  // namespace quorvane::testing
