// httpGet over libcurl's easy interface: the Linux transport behind
// service/http_get.h.

#include "service/http_get.h"

#include <curl/curl.h>

#include <ctime>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "service/curl_library.h"
#include "service/http_address.h"
#include "service/http_session.h"
#include "service/http_transport.h"

namespace quorvane {
namespace {

// The service is plain http, and so is every address a redirect may lead to.
constexpr const char* kAllowedProtocols = "http";

using Clock = std::chrono::steady_clock;

// libcurl's entry points. Called only where a handle exists, and a handle
// exists only once the first request has loaded the library.
const CurlLibrary& libcurl() { return *curlLibrary(); }

class CurlEasy {
 public:
  CurlEasy() = default;
  explicit CurlEasy(CURL* handle) : m_handle(handle) {}
  ~CurlEasy() {
    if (m_handle != nullptr) libcurl().easyCleanup(m_handle);
  }
  CurlEasy(const CurlEasy&) = delete;
  CurlEasy& operator=(const CurlEasy&) = delete;
  CurlEasy(CurlEasy&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
  CurlEasy& operator=(CurlEasy&& other) noexcept {
    if (this != &other) {
      if (m_handle != nullptr) libcurl().easyCleanup(m_handle);
      m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
  }

  [[nodiscard]] CURL* get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }

 private:
  CURL* m_handle = nullptr;
};

class CurlHeaderList {
 public:
  CurlHeaderList() = default;
  ~CurlHeaderList() { libcurl().slistFreeAll(m_list); }
  CurlHeaderList(const CurlHeaderList&) = delete;
  CurlHeaderList& operator=(const CurlHeaderList&) = delete;
  CurlHeaderList(CurlHeaderList&& other) noexcept : m_list(std::exchange(other.m_list, nullptr)) {}
  CurlHeaderList& operator=(CurlHeaderList&& other) noexcept {
    if (this != &other) {
      libcurl().slistFreeAll(m_list);
      m_list = std::exchange(other.m_list, nullptr);
    }
    return *this;
  }

  // False when libcurl could not allocate the entry; the list is unchanged then.
  bool append(const char* line) {
    curl_slist* grown = libcurl().slistAppend(m_list, line);
    if (grown == nullptr) return false;
    m_list = grown;
    return true;
  }
  [[nodiscard]] curl_slist* get() const { return m_list; }

 private:
  curl_slist* m_list = nullptr;
};

// The one client of the program: created by the first request, reset between
// requests so that no option or state of one request reaches the next.
struct HttpClient {
  HttpClient() : globalReady(libcurl().globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK) {
    if (globalReady) easy = CurlEasy{libcurl().easyInit()};
  }
  ~HttpClient() {
    easy = CurlEasy{};
    if (globalReady) libcurl().globalCleanup();
  }
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  bool globalReady;
  CurlEasy easy;
};

std::unique_ptr<HttpClient> g_client;
std::size_t g_clientsCreated = 0;

HttpClient* client() {
  if (!g_client) {
    if (curlLibrary() == nullptr) return nullptr;
    auto created = std::make_unique<HttpClient>();
    if (!created->easy) return nullptr;  // the next request tries again
    g_client = std::move(created);
    ++g_clientsCreated;
  }
  return g_client.get();
}

// What the callbacks of one request share. Nothing here calls back into the
// program: the callbacks only collect bytes and watch the clock.
struct Transfer {
  explicit Transfer(const HttpLimits& limits) : answer(limits.maxAnswerBytes), idleTimeout(limits.idleTimeout) {}

  AnswerCollector answer;
  Clock::duration idleTimeout{};
  // When the last header line or body byte arrived; libcurl hands over the
  // head only in whole lines.
  Clock::time_point lastByte{};
  // An exception must not unwind through libcurl's C frames: a callback that
  // runs out of memory ends the transfer, and httpGet throws once libcurl has
  // returned.
  bool outOfMemory = false;
  // The Retry-After of the last response head.
  std::optional<std::string> retryAfter;

  void sawBytes() { lastByte = Clock::now(); }
};

std::size_t collectHeader(Transfer& transfer, std::string_view line) {
  transfer.sawBytes();
  if (line.starts_with("HTTP/")) {
    transfer.answer.restart();
    transfer.retryAfter.reset();
  } else if (const auto retryAfter = headerValue(line, "Retry-After")) {
    transfer.retryAfter = std::string(*retryAfter);
  } else if (const auto length = headerValue(line, "Content-Length")) {
    transfer.answer.expect(length);
  }
  return line.size();
}

std::size_t collectBody(Transfer& transfer, std::string_view data) {
  transfer.sawBytes();
  // At the cap, keep what fits and report a short write, which ends the transfer.
  return transfer.answer.append(data);
}

// Runs a callback's work; running out of memory there is noted and ends the
// transfer (0 is a short write either way).
template <typename Work>
std::size_t guarded(Transfer& transfer, Work work) noexcept {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    transfer.outOfMemory = true;
    return 0;
  }
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  return guarded(transfer, [&] { return collectHeader(transfer, std::string_view(data, size * count)); });
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  return guarded(transfer, [&] { return collectBody(transfer, std::string_view(data, size * count)); });
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* transfer = static_cast<const Transfer*>(user);
  // Non-zero ends the transfer; what arrived stays the answer.
  return Clock::now() - transfer->lastByte >= transfer->idleTimeout ? 1 : 0;
}

long milliseconds(std::chrono::milliseconds duration) {
  return static_cast<long>(std::clamp<std::chrono::milliseconds::rep>(duration.count(), 1,
                                                                      std::numeric_limits<long>::max()));
}

bool configure(CURL* curl, const std::string& url, const CurlHeaderList& headers, Transfer& transfer,
               const HttpLimits& limits, Connections connections) {
  bool ok = true;
  const auto set = [&](CURLoption option, auto value) { ok = ok && libcurl().easySetopt(curl, option, value) == CURLE_OK; };
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_HTTPGET, 1L);
  const bool keptAlive = connections == Connections::keptAlive;
  set(CURLOPT_HTTP_VERSION, static_cast<long>(keptAlive ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_1_0));
  set(CURLOPT_USERAGENT, static_cast<const char*>(kHttpUserAgent));
  set(CURLOPT_HTTPHEADER, headers.get());
  // Send the target byte for byte: no squashing of "/../" sequences.
  set(CURLOPT_PATH_AS_IS, 1L);
  // Without keep-alive, a connection of its own for every request, closed
  // when it ends.
  set(CURLOPT_FRESH_CONNECT, keptAlive ? 0L : 1L);
  set(CURLOPT_FORBID_REUSE, keptAlive ? 0L : 1L);
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, limits.maxRedirects);
  set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  set(CURLOPT_CONNECTTIMEOUT_MS, milliseconds(limits.connectTimeout));
  set(CURLOPT_TIMEOUT_MS, milliseconds(limits.totalTimeout));
  // Time-outs without signals: the resolver must not raise SIGALRM in the program.
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_WRITEFUNCTION, onBody);
  set(CURLOPT_WRITEDATA, &transfer);
  set(CURLOPT_HEADERFUNCTION, onHeader);
  set(CURLOPT_HEADERDATA, &transfer);
  // The idle time-out is watched here rather than with CURLOPT_LOW_SPEED_*,
  // which averages the speed and so lets a trickle of bytes go on forever.
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_XFERINFOFUNCTION, onProgress);
  set(CURLOPT_XFERINFODATA, &transfer);
  return ok;
}

// One request on `curl`, which holds the kept-alive connection when there
// is one; `opened` counts the connections it opened.
HttpResponse perform(CURL* curl, std::string_view address, Connections connections, long& opened) {
  opened = 0;
  HttpResponse response;
  const auto split = splitHttpAddress(address);
  if (!split || split->target.size() > kLongestRequestTarget) return response;
  libcurl().easyReset(curl);

  const HttpLimits limits = httpLimits();
  // Replaces the Accept line libcurl would add, so exactly one is sent.
  CurlHeaderList headers;
  if (!headers.append("Accept: */*")) return response;

  Transfer transfer(limits);
  transfer.sawBytes();

  const std::string url = "http://" + std::string(split->authority) + std::string(split->target);
  if (!configure(curl, url, headers, transfer, limits, connections)) return response;
  // A failure before the body leaves the answer empty, and a body cut short,
  // timed out or stopped at the cap is kept as it arrived; the code only says
  // whether the connection was cut.
  const CURLcode result = libcurl().easyPerform(curl);
  long status = 0;
  libcurl().easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  libcurl().easyGetinfo(curl, CURLINFO_NUM_CONNECTS, &opened);
  // Nothing of this request may outlive it inside the handle.
  libcurl().easyReset(curl);
  if (transfer.outOfMemory) throw std::bad_alloc();
  response.status = static_cast<int>(status);
  response.body = transfer.answer.take();
  response.connectionCut =
      result == CURLE_RECV_ERROR || result == CURLE_SEND_ERROR || result == CURLE_GOT_NOTHING ||
      (result == CURLE_PARTIAL_FILE && !transfer.answer.full());
  if (transfer.retryAfter) response.retryAfter = retryAfterSeconds(*transfer.retryAfter, std::time(nullptr));
  return response;
}

}  // namespace

std::string httpGet(std::string_view address) {
  const auto split = splitHttpAddress(address);
  if (!split || split->target.size() > kLongestRequestTarget) return {};

  HttpClient* http = client();
  if (http == nullptr) return {};
  long opened = 0;
  return perform(http->easy.get(), address, Connections::perRequest, opened).body;
}

void releaseHttpClient() { g_client.reset(); }

std::size_t httpClientsCreated() { return g_clientsCreated; }

struct HttpSession::Impl {
  Connections connections;
  bool globalReady = false;
  CurlEasy easy;
  std::uint64_t connectionsOpened = 0;
  bool connectionKept = false;  // the last request left a connection open
};

HttpSession::HttpSession(Connections connections) : m_impl(std::make_unique<Impl>()) {
  m_impl->connections = connections;
  if (curlLibrary() == nullptr) return;
  m_impl->globalReady = libcurl().globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (m_impl->globalReady) m_impl->easy = CurlEasy{libcurl().easyInit()};
}

HttpSession::~HttpSession() {
  m_impl->easy = CurlEasy{};
  if (m_impl->globalReady) libcurl().globalCleanup();
}

HttpResponse HttpSession::get(std::string_view address) {
  if (!m_impl->easy) return {};
  CURL* curl = m_impl->easy.get();
  // `opened` is 0 when the request went out on a kept connection.
  long opened = 0;
  HttpResponse response = perform(curl, address, m_impl->connections, opened);
  m_impl->connectionsOpened += static_cast<std::uint64_t>(opened);
  const bool keptAlive = m_impl->connections == Connections::keptAlive;
  if (keptAlive && m_impl->connectionKept && opened == 0 && response.status == 0) {
    // The server closed the kept connection before this request reached it:
    // once more on a new one.
    response = perform(curl, address, m_impl->connections, opened);
    m_impl->connectionsOpened += static_cast<std::uint64_t>(opened);
  }
  m_impl->connectionKept = keptAlive && response.status != 0 && !response.connectionCut;
  return response;
}

std::uint64_t HttpSession::connectionsOpened() const { return m_impl->connectionsOpened; }

}  // namespace quorvane
