#pragma once

// What the two transports behind httpGet share (libcurl on Linux, WinHTTP on
// Windows): the request's user agent, and the collecting of an answer under
// the cap. Internal to service/.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

inline constexpr char kHttpUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// The body of one response as it arrives, up to a cap. It grows as appending
// would, but never past the cap, so a huge answer holds no more memory than
// the cap allows. Throws std::bad_alloc when memory runs out.
class AnswerCollector {
 public:
  explicit AnswerCollector(std::size_t maxBytes) : m_maxBytes(maxBytes) {}

  // A new response begins (after a redirect, say): its body alone counts.
  void restart();
  // Makes room for the first bytes of a body with this Content-Length value
  // (nothing: the header is missing).
  void expect(std::optional<std::string_view> contentLength);
  // Keeps what fits under the cap and says how many bytes that was; fewer
  // than given means the cap is reached.
  std::size_t append(std::string_view bytes);

  [[nodiscard]] bool full() const { return m_answer.size() >= m_maxBytes; }
  [[nodiscard]] std::size_t room() const { return full() ? 0 : m_maxBytes - m_answer.size(); }
  [[nodiscard]] std::string take() { return std::move(m_answer); }

 private:
  std::size_t m_maxBytes;
  std::string m_answer;
};

}  // namespace quorvane
