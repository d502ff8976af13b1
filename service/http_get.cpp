// The parts of httpGet that do not depend on the transport.

#include "service/http_get.h"

#include <algorithm>

#include "service/http_address.h"
#include "service/http_transport.h"

namespace quorvane {
namespace {

HttpLimits g_limits;

}  // namespace

void setHttpLimits(const HttpLimits& limits) { g_limits = limits; }

HttpLimits httpLimits() { return g_limits; }

void AnswerCollector::restart() {
  m_answer.clear();
  m_answer.shrink_to_fit();
}

void AnswerCollector::expect(std::optional<std::string_view> contentLength) {
  m_answer.reserve(std::min(readChunkSize(contentLength), m_maxBytes));
}

std::size_t AnswerCollector::append(std::string_view bytes) {
  const std::size_t taken = std::min(bytes.size(), room());
  if (m_answer.size() + taken > m_answer.capacity()) {
    m_answer.reserve(std::min(std::max(m_answer.capacity() * 2, m_answer.size() + taken), m_maxBytes));
  }
  m_answer.append(bytes.substr(0, taken));
  return taken;
}

}  // namespace quorvane
