#include "service/text_file_encoding.h"

#include "i18n/translate.h"
#include "service/code_page.h"
#include "service/code_page_rules.h"

namespace quorvane::code_page {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::size_t countOf(std::string_view text, char c) {
  std::size_t n = 0;
  for (const char x : text) n += x == c ? 1 : 0;
  return n;
}

// Every character known to the converter: it writes '?' for each sequence it
// has no character for, so a known text has no '?' but its own.
bool knownGbk(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Sequence sequence = gbkSequence(bytes.substr(at));
    if (!sequence.wellFormed) return false;
    at += sequence.length;
  }
  return countOf(gbkToUtf8(bytes), '?') == countOf(bytes, '?');
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Sequence sequence = utf8Sequence(bytes.substr(at));
    if (!sequence.wellFormed) return false;
    at += sequence.length;
  }
  return true;
}

void EncodingCheck::look(std::string_view piece) {
  if (m_first) {
    m_first = false;
    if (piece.starts_with(kByteOrderMark)) {
      m_mark = true;
      piece.remove_prefix(kByteOrderMark.size());
    }
  }
  if (refused()) return;
  if (piece.find('\0') != std::string_view::npos) m_nul = true;
  if (m_utf8 && !isValidUtf8(piece)) m_utf8 = false;
  // Every piece must be known GBK for the file to be GBK, those that were
  // also UTF-8 included.
  if (m_gbk && (m_mark || !knownGbk(piece))) m_gbk = false;
}

EncodingVerdict EncodingCheck::verdict() const {
  EncodingVerdict verdict;
  if (m_nul) {
    verdict.error = i18n::_("it is neither UTF-8 nor GBK text (UTF-16 or binary?)");
  } else if (!m_utf8 && m_mark) {
    verdict.error = i18n::_("it begins as UTF-8 but holds bytes that are not UTF-8");
  } else if (!m_utf8 && !m_gbk) {
    verdict.error = i18n::_("it is neither UTF-8 nor GBK text");
  }
  verdict.encoding = m_utf8 ? FileEncoding::utf8 : FileEncoding::gbk;
  return verdict;
}

DecodedFile decodeTextFile(std::string_view bytes) {
  EncodingCheck check;
  check.look(bytes);
  EncodingVerdict verdict = check.verdict();
  if (!verdict.error.empty()) return {{}, std::move(verdict.error)};
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  if (verdict.encoding == FileEncoding::utf8) return {std::string(bytes), {}};
  return {gbkToUtf8(bytes), {}};
}

}  // namespace quorvane::code_page
