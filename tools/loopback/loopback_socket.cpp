/*
 * Maps each portable call onto its POSIX or Winsock counterpart, converting the integer Handle to
 * the native socket type at every call through native() and back through handle(). Sockets are
 * created so that child processes do not inherit them, and POSIX calls cut short by a signal are
 * retried. waitReadable lets a thread block on one socket while a second socket, usually one end
 * of connectedPair(), can wake it. bindLoopback and connectedPair close what they opened before
 * reporting failure, as kNoSocket or an exception.
 */
#include "tools/loopback/loopback_socket.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <stdexcept>

namespace quorvane::net {
namespace {

#ifdef _WIN32
using Native = SOCKET;
using AddressLength = int;
constexpr int kShutSend = SD_SEND;
constexpr int kShutBoth = SD_BOTH;
constexpr int kSendFlags = 0;

// Winsock wants one start-up per process before the first socket.
void startWinsock() {
  // A function-local static is initialised once even when several threads open sockets at the same
  // time; if WSAStartup throws, the static stays uninitialised, so the next socket tries again.
  static const bool started = [] {
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
    return true;
  }();
  static_cast<void>(started);
}

Native openTcp() {
  startWinsock();
  // Not inherited by child processes, as SOCK_CLOEXEC does on POSIX.
  return ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

// Winsock calls are not cut short by signals, so the retry loops below return on the first
// failure.
bool interrupted() { return false; }
int pollSockets(pollfd* fds, unsigned long count, int timeoutMs) { return ::WSAPoll(fds, count, timeoutMs); }
#else
using Native = int;
using AddressLength = socklen_t;
// MSG_NOSIGNAL makes a send to a closed peer return -1 with EPIPE instead of raising SIGPIPE,
// which would end the process by default.
constexpr int kShutSend = SHUT_WR;
constexpr int kShutBoth = SHUT_RDWR;
constexpr int kSendFlags = MSG_NOSIGNAL;

Native openTcp() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
bool interrupted() { return errno == EINTR; }
int pollSockets(pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }
#endif

// kNoSocket converts to -1 here, the failure value of socket() and accept4(), and to
// INVALID_SOCKET on Windows; handle() maps either failure back to kNoSocket.
Native native(Handle socket) { return static_cast<Native>(socket); }
Handle handle(Native socket) { return static_cast<Handle>(socket); }

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

}  // namespace

Handle bindLoopback(std::uint16_t port, bool listen) {
  const Handle s = handle(openTcp());
  if (native(s) == native(kNoSocket)) return kNoSocket;
  const int yes = 1;
#ifdef _WIN32
  // Winsock's SO_REUSEADDR would let a second server take over a port in
  // use; exclusive use makes the second bind fail as it does on Linux.
  ::setsockopt(native(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
#else
  // Lets a restarted server bind while old connections linger in TIME_WAIT;
  // Linux still refuses a port that another socket listens on.
  if (port != 0) ::setsockopt(native(s), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
  // Any bind or listen failure closes the socket, so the caller has nothing to release; 64 is the
  // backlog of connections waiting for accept.
  sockaddr_in address = loopback(port);
  if (::bind(native(s), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      (listen && ::listen(native(s), 64) != 0)) {
    closeSocket(s);
    return kNoSocket;
  }
  return s;
}

// With port 0 the system picks the port at bind time; this reads back which one it chose.
std::uint16_t boundPort(Handle socket) {
  sockaddr_in address{};
  AddressLength size = sizeof address;
  if (::getsockname(native(socket), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("getsockname failed");
  }
  return ntohs(address.sin_port);
}

Handle acceptConnection(Handle listener) {
#ifdef _WIN32
  const Native accepted = ::accept(native(listener), nullptr, nullptr);
  // Winsock's accept takes no flag for this, so inheritance is cleared on the new socket
  // afterwards.
  if (accepted != INVALID_SOCKET) ::SetHandleInformation(reinterpret_cast<HANDLE>(accepted), HANDLE_FLAG_INHERIT, 0);
  return handle(accepted);
#else
  return handle(::accept4(native(listener), nullptr, nullptr, SOCK_CLOEXEC));
#endif
}

// A blocking connect to a listening loopback socket completes from the backlog before accept runs,
// so one thread can do both in turn. The listener is closed either way, which leaves the accepted
// socket connected; closeSocket ignores kNoSocket, so the failure path also covers a failed
// openTcp.
std::pair<Handle, Handle> connectedPair() {
  const Handle listener = bindLoopback(0, true);
  if (listener == kNoSocket) throw std::runtime_error("listening on 127.0.0.1 failed");
  const Handle one = handle(openTcp());
  sockaddr_in address = loopback(boundPort(listener));
  Handle other = kNoSocket;
  if (native(one) != native(kNoSocket) &&
      ::connect(native(one), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    other = acceptConnection(listener);
  }
  closeSocket(listener);
  if (other == kNoSocket) {
    closeSocket(one);
    throw std::runtime_error("connecting a socket pair on 127.0.0.1 failed");
  }
  return {one, other};
}

// Retries only when a signal interrupted the call; otherwise the count, 0 or -1 goes straight
// back.
long long receiveSome(Handle socket, char* buffer, std::size_t size) {
  for (;;) {
    const auto n = ::recv(native(socket), buffer, static_cast<int>(size), 0);
    if (n < 0 && interrupted()) continue;
    return n;
  }
}

long long sendSome(Handle socket, const char* bytes, std::size_t size) {
  for (;;) {
    const auto n = ::send(native(socket), bytes, static_cast<int>(size), kSendFlags);
    if (n < 0 && interrupted()) continue;
    return n;
  }
}

// The peer's receive returns 0 once it has read everything sent, while this side can still
// receive.
void shutdownSending(Handle socket) { ::shutdown(native(socket), kShutSend); }

void shutdownBoth(Handle socket) { ::shutdown(native(socket), kShutBoth); }

void closeSocket(Handle socket) {
  if (socket == kNoSocket) return;
#ifdef _WIN32
  ::closesocket(native(socket));
#else
  ::close(native(socket));
#endif
}

Ready waitReadable(Handle wake, Handle socket, int timeoutMs) {
  pollfd fds[2] = {};
  fds[0].fd = native(wake);
  fds[0].events = POLLIN;
  fds[1].fd = native(socket);
  fds[1].events = POLLIN;
  // Polling a single entry leaves the wake socket and the timeout as the only ways out.
  const auto count = socket != kNoSocket ? 2u : 1u;
  for (;;) {
    const int n = pollSockets(fds, count, timeoutMs);
    if (n < 0 && interrupted()) continue;
    // The wake entry is tested first, so it wins when both are ready; any event on it counts,
    // hang-up and error included.
    if (n < 0 || fds[0].revents != 0) return Ready::Wake;
    if (n == 0) return Ready::TimedOut;
    return Ready::Socket;
  }
}

}  // namespace quorvane::net
