// httpGet over WinHTTP, synchronous: the Windows transport behind
// service/http_get.h. Addresses and headers are parsed by the shared
// functions of service/http_address.h; only the exchange itself is here.
// WinHTTP is loaded by the first request, not at start-up: with the socket
// and proxy libraries it brings along it slows the window's first showing,
// and a session that never sends a request needs none of it.

#include "service/http_get.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "service/http_address.h"
#include "service/http_session.h"
#include "service/http_transport.h"
#include "service/system_library.h"

namespace quorvane {
namespace {

using Clock = std::chrono::steady_clock;

// The entry points of WinHTTP that the transport uses.
struct WinHttp {
  decltype(&::WinHttpOpen) open;
  decltype(&::WinHttpCloseHandle) closeHandle;
  decltype(&::WinHttpConnect) connect;
  decltype(&::WinHttpOpenRequest) openRequest;
  decltype(&::WinHttpSetTimeouts) setTimeouts;
  decltype(&::WinHttpSetOption) setOption;
  decltype(&::WinHttpSendRequest) sendRequest;
  decltype(&::WinHttpReceiveResponse) receiveResponse;
  decltype(&::WinHttpQueryHeaders) queryHeaders;
  decltype(&::WinHttpQueryDataAvailable) queryDataAvailable;
  decltype(&::WinHttpReadData) readData;
};

std::optional<WinHttp> loadWinHttp() {
  void* library = loadSystemLibrary(L"winhttp.dll");
  WinHttp api{};
  const bool complete = bindFunction(library, "WinHttpOpen", api.open) &&
                        bindFunction(library, "WinHttpCloseHandle", api.closeHandle) &&
                        bindFunction(library, "WinHttpConnect", api.connect) &&
                        bindFunction(library, "WinHttpOpenRequest", api.openRequest) &&
                        bindFunction(library, "WinHttpSetTimeouts", api.setTimeouts) &&
                        bindFunction(library, "WinHttpSetOption", api.setOption) &&
                        bindFunction(library, "WinHttpSendRequest", api.sendRequest) &&
                        bindFunction(library, "WinHttpReceiveResponse", api.receiveResponse) &&
                        bindFunction(library, "WinHttpQueryHeaders", api.queryHeaders) &&
                        bindFunction(library, "WinHttpQueryDataAvailable", api.queryDataAvailable) &&
                        bindFunction(library, "WinHttpReadData", api.readData);
  if (!complete) return std::nullopt;
  return api;
}

// Loaded at the first call and kept for the life of the process; null when
// it cannot be, and every request then fails as one that got no answer.
const WinHttp* winHttp() {
  // Nothing to destroy at exit: a client still open then closes its handles
  // through it.
  static_assert(std::is_trivially_destructible_v<std::optional<WinHttp>>);
  static const std::optional<WinHttp> loaded = loadWinHttp();
  return loaded ? &*loaded : nullptr;
}

// Owns one WinHTTP handle: a session, a connection or a request.
class InternetHandle {
 public:
  InternetHandle() = default;
  explicit InternetHandle(HINTERNET handle) : m_handle(handle) {}
  // A handle exists only once WinHTTP is loaded.
  ~InternetHandle() {
    if (m_handle != nullptr) winHttp()->closeHandle(m_handle);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  InternetHandle(InternetHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
  InternetHandle& operator=(InternetHandle&& other) noexcept {
    if (this != &other) {
      if (m_handle != nullptr) winHttp()->closeHandle(m_handle);
      m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
  }

  [[nodiscard]] HINTERNET get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }

 private:
  HINTERNET m_handle = nullptr;
};

// Only ASCII reaches WinHTTP, so widening byte by byte is exact.
std::wstring widened(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

// The one client of the program: the WinHTTP session, created by the first
// request. Every request gets a connection and a request handle of its own.
struct HttpClient {
  InternetHandle session;
};

std::unique_ptr<HttpClient> g_client;
std::size_t g_clientsCreated = 0;

// A WinHTTP session: its own pool of connections.
InternetHandle openSession() {
  const std::wstring userAgent = widened(kHttpUserAgent);
  // The proxy the user set for Windows applies, as in any Windows program;
  // the automatic kind needs Windows 8.1, so older systems take WinHTTP's own.
  InternetHandle session{winHttp()->open(userAgent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                         WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)};
  if (!session) {
    session = InternetHandle{winHttp()->open(userAgent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)};
  }
  return session;
}

HttpClient* client() {
  if (!g_client) {
    if (winHttp() == nullptr) return nullptr;
    InternetHandle session = openSession();
    if (!session) return nullptr;  // the next request tries again
    g_client = std::make_unique<HttpClient>(HttpClient{std::move(session)});
    ++g_clientsCreated;
  }
  return g_client.get();
}

int milliseconds(Clock::duration duration) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
  return static_cast<int>(std::clamp<decltype(ms)>(ms, 1, std::numeric_limits<int>::max()));
}

bool setNumber(HINTERNET handle, DWORD option, DWORD value) {
  return winHttp()->setOption(handle, option, &value, sizeof value) != FALSE;
}

// A target WinHTTP sends byte for byte: visible ASCII only. The keyword
// service's addresses are escaped and always are; anything else (a blank, a
// control byte, a raw byte above 127, which WinHTTP would re-encode) is not
// sent, as libcurl refuses a blank.
bool isSendableTarget(std::string_view target) {
  return std::ranges::all_of(target, [](char c) { return c > ' ' && c < '\x7F'; });
}

std::optional<DWORD> statusCode(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!winHttp()->queryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  return status;
}

// A header's value as bytes; nothing when the response has no such header.
// A character beyond ASCII becomes a blank, which no address or length takes.
std::optional<std::string> headerText(HINTERNET request, DWORD query) {
  DWORD size = 0;
  winHttp()->queryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!winHttp()->queryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  value.resize(size / sizeof(wchar_t));
  std::string narrow;
  for (wchar_t c : value) narrow.push_back(c > 0 && c < 0x80 ? static_cast<char>(c) : ' ');
  return narrow;
}

// The statuses a redirect is followed on, as libcurl does: every 3xx with a
// Location header but 304, which only says the cached copy is good.
bool isRedirect(DWORD status) { return status >= 300 && status < 400 && status != 304; }

// One request on a connection of its own, with its response head received.
struct Exchange {
  InternetHandle connection;
  InternetHandle request;
};

// `cut` tells, when nothing comes back, whether the connection broke.
std::optional<Exchange> exchangeHead(HINTERNET session, std::string_view address, const HttpLimits& limits,
                                     Clock::duration left, Connections connections, bool& cut) {
  cut = false;
  const bool keptAlive = connections == Connections::keptAlive;
  const auto split = splitHttpAddress(address);
  if (!split || split->target.size() > kLongestRequestTarget || !isSendableTarget(split->target)) {
    return std::nullopt;
  }
  const auto hostAndPort = parseHostAndPort(split->authority);
  if (!hostAndPort) return std::nullopt;
  std::string_view host = hostAndPort->host;
  if (host.starts_with('[')) host = host.substr(1, host.size() - 2);  // WinHTTP takes IPv6 bare

  Exchange exchange;
  exchange.connection = InternetHandle{
      winHttp()->connect(session, widened(host).c_str(), hostAndPort->port.value_or(INTERNET_DEFAULT_HTTP_PORT), 0)};
  if (!exchange.connection) return std::nullopt;
  // Exactly one "Accept: */*"; the target goes out as given, '%' included.
  const wchar_t* acceptTypes[] = {L"*/*", nullptr};
  exchange.request = InternetHandle{winHttp()->openRequest(
      exchange.connection.get(), L"GET", widened(split->target).c_str(), keptAlive ? L"HTTP/1.1" : L"HTTP/1.0", WINHTTP_NO_REFERER,
      acceptTypes, WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY)};
  HINTERNET request = exchange.request.get();
  if (request == nullptr) return std::nullopt;

  const int connect = milliseconds(limits.connectTimeout);
  const int idle = milliseconds(std::min<Clock::duration>(limits.idleTimeout, left));
  bool ok = winHttp()->setTimeouts(request, connect, connect, idle, idle) != FALSE;
  // The head as a whole: a service that never answers ends after the idle
  // time, as one that stops in the middle of the body does.
  ok = ok && setNumber(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, static_cast<DWORD>(idle));
  // Without keep-alive the connection closes when the request ends; WinHTTP
  // would otherwise add "Connection: Keep-Alive" even to an HTTP/1.0 request.
  // No cookie of one answer reaches the next request.
  ok = ok && setNumber(request, WINHTTP_OPTION_DISABLE_FEATURE,
                       keptAlive ? WINHTTP_DISABLE_COOKIES : WINHTTP_DISABLE_KEEP_ALIVE | WINHTTP_DISABLE_COOKIES);
  // Redirects are followed here, one request each, so that none leaves plain
  // http and the limit counts as libcurl's does.
  ok = ok && setNumber(request, WINHTTP_OPTION_REDIRECT_POLICY, WINHTTP_OPTION_REDIRECT_POLICY_NEVER);
  ok = ok && winHttp()->sendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0);
  ok = ok && winHttp()->receiveResponse(request, nullptr);
  if (!ok) {
    const DWORD error = ::GetLastError();
    cut = error == ERROR_WINHTTP_CONNECTION_ERROR || error == ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
    return std::nullopt;
  }
  return exchange;
}

// Reads the body into `answer` until it ends (at its Content-Length, when one
// is given), fails, goes silent for the idle time, the total time has passed
// or the cap is reached; what arrived stays.
// False when the connection broke before the body was whole.
bool readBody(HINTERNET request, const HttpLimits& limits, Clock::time_point started, AnswerCollector& answer) {
  const auto length = headerText(request, WINHTTP_QUERY_CONTENT_LENGTH);
  answer.expect(length);
  // Not every WinHTTP stops at the announced length of an HTTP/1.0 answer.
  std::uint64_t unannounced = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t left = length ? contentLengthValue(*length).value_or(unannounced) : unannounced;
  std::string chunk(readChunkSize(length), '\0');
  while (!answer.full() && left > 0) {
    const auto time = limits.totalTimeout - (Clock::now() - started);
    if (time <= Clock::duration::zero()) return true;
    // Waiting for the next bytes never runs past the total time.
    setNumber(request, WINHTTP_OPTION_RECEIVE_TIMEOUT,
              static_cast<DWORD>(milliseconds(std::min<Clock::duration>(limits.idleTimeout, time))));
    DWORD available = 0;
    if (!winHttp()->queryDataAvailable(request, &available)) {
      return ::GetLastError() != ERROR_WINHTTP_CONNECTION_ERROR;
    }
    if (available == 0) return !length || left == unannounced;
    const auto wanted =
        static_cast<DWORD>(std::min<std::uint64_t>({available, chunk.size(), answer.room(), left}));
    DWORD read = 0;
    if (!winHttp()->readData(request, chunk.data(), wanted, &read)) {
      return ::GetLastError() != ERROR_WINHTTP_CONNECTION_ERROR;
    }
    if (read == 0) return !length || left == unannounced;
    answer.append(std::string_view(chunk.data(), read));
    left -= read;
  }
  return true;
}

HttpResponse perform(HINTERNET session, std::string_view address, Connections connections) {
  HttpResponse response;
  // Checked before anything is sent, so that a bad address costs nothing.
  const auto split = splitHttpAddress(address);
  if (!split || split->target.size() > kLongestRequestTarget || !isSendableTarget(split->target)) return response;
  const HttpLimits limits = httpLimits();
  const auto started = Clock::now();

  std::string current(address);
  for (long redirects = 0;; ++redirects) {
    const auto left = limits.totalTimeout - (Clock::now() - started);
    if (left <= Clock::duration::zero()) return response;
    auto exchange = exchangeHead(session, current, limits, left, connections, response.connectionCut);
    if (!exchange) return response;
    HINTERNET request = exchange->request.get();
    const auto status = statusCode(request);
    if (!status) return response;
    const auto location = headerText(request, WINHTTP_QUERY_LOCATION);
    if (isRedirect(*status) && location) {
      // Past the limit, or away from plain http, the chain ends without an
      // answer: libcurl keeps no body of a redirect it set out to follow.
      if (redirects >= limits.maxRedirects) return response;
      auto next = redirectAddress(current, *location);
      if (!next) return response;
      current = std::move(*next);
      continue;
    }
    response.status = static_cast<int>(*status);
    if (const auto retryAfter = headerText(request, WINHTTP_QUERY_RETRY_AFTER)) {
      response.retryAfter = retryAfterSeconds(*retryAfter, static_cast<std::int64_t>(std::time(nullptr)));
    }
    AnswerCollector answer(limits.maxAnswerBytes);
    response.connectionCut = !readBody(request, limits, started, answer);
    response.body = answer.take();
    return response;
  }
}

}  // namespace

std::string httpGet(std::string_view address) {
  // Checked before the client exists, so that a bad address costs nothing.
  const auto split = splitHttpAddress(address);
  if (!split || split->target.size() > kLongestRequestTarget || !isSendableTarget(split->target)) return {};

  HttpClient* http = client();
  if (http == nullptr) return {};
  return perform(http->session.get(), address, Connections::perRequest).body;
}

void releaseHttpClient() { g_client.reset(); }

std::size_t httpClientsCreated() { return g_clientsCreated; }

// WinHTTP keeps the connections of a session in a pool of its own, and on a
// kept connection the server closed it sends the request again by itself.
struct HttpSession::Impl {
  Connections connections;
  InternetHandle session;
  std::uint64_t requests = 0;
};

HttpSession::HttpSession(Connections connections) : m_impl(std::make_unique<Impl>()) {
  m_impl->connections = connections;
  if (winHttp() != nullptr) m_impl->session = openSession();
}

HttpSession::~HttpSession() = default;

HttpResponse HttpSession::get(std::string_view address) {
  if (!m_impl->session) return {};
  HttpResponse response = perform(m_impl->session.get(), address, m_impl->connections);
  if (m_impl->connections == Connections::perRequest || m_impl->requests == 0) ++m_impl->requests;
  return response;
}

// WinHTTP does not tell when it reuses a connection: one for a kept-alive
// session, one per request otherwise.
std::uint64_t HttpSession::connectionsOpened() const { return m_impl->requests; }

}  // namespace quorvane
