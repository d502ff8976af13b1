#pragma once

// The few TCP socket calls that the demo service and the scripted test server
// make, the same on POSIX sockets and on Winsock, so that neither server has
// platform code of its own. Everything here is on 127.0.0.1 only.

#include <cstddef>
#include <cstdint>
#include <utility>

namespace quorvane::net {

// An int file descriptor on POSIX, a SOCKET on Windows; both fit.
using Handle = std::uintptr_t;
inline constexpr Handle kNoSocket = ~Handle{0};

// A socket bound to `port` on 127.0.0.1 (0: a free one), listening when
// `listen` is set; kNoSocket when that fails. A port that another socket
// listens on is never shared, on either system.
[[nodiscard]] Handle bindLoopback(std::uint16_t port, bool listen);
[[nodiscard]] std::uint16_t boundPort(Handle socket);
// kNoSocket on failure.
[[nodiscard]] Handle acceptConnection(Handle listener);
// Two connected sockets (a wake-up channel for waitReadable); throws
// std::runtime_error when that fails.
[[nodiscard]] std::pair<Handle, Handle> connectedPair();

// Bytes received (0: the peer closed) or sent, or -1 on an error.
[[nodiscard]] long long receiveSome(Handle socket, char* buffer, std::size_t size);
// Never raises SIGPIPE.
[[nodiscard]] long long sendSome(Handle socket, const char* bytes, std::size_t size);

void shutdownSending(Handle socket);
// Also wakes a send or receive blocked on the socket in another thread.
void shutdownBoth(Handle socket);
void closeSocket(Handle socket);

enum class Ready { Wake, Socket, TimedOut };
// Waits until `wake` is readable (it wins when both are), `socket` is readable
// (kNoSocket: only the time counts), or `timeoutMs` passes (negative: no
// limit). A failed wait counts as a wake.
[[nodiscard]] Ready waitReadable(Handle wake, Handle socket, int timeoutMs);

}  // namespace quorvane::net
