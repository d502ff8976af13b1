/*
 * Builds the text form of one PostgreSQL array, one element at a time. Each add method first calls
 * separate() and then appends its element: bytes as quoted hex, integers bare, text quoted with
 * escapes, and NULL as a bare keyword.
 */
#include "library/postgres_arrays.h"

#include <charconv>

namespace quorvane::library::postgres {

void ArrayText::separate() {
  // The text starts as "{", so a size of one means no element has been written yet and no comma is
  // due.
  if (m_text.size() > 1) m_text += ',';
}

void ArrayText::addBytes(std::string_view bytes) {
  constexpr char kHex[] = "0123456789abcdef";
  separate();
  // In the array's text a backslash is escaped, so bytea's \x prefix is \\x.
  m_text += "\"\\\\x";
  const std::size_t at = m_text.size();
  // Grows the string once and writes two hex digits per byte in place, so three bytes add six
  // characters.
  m_text.resize(at + 2 * bytes.size());
  char* out = m_text.data() + at;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    *out++ = kHex[byte >> 4];
    *out++ = kHex[byte & 15];
  }
  m_text += '"';
}

void ArrayText::addInteger(std::int64_t value) {
  separate();
  char digits[24];
  // Twenty-four characters hold any int64, including its sign.
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  m_text.append(digits, end);
}

void ArrayText::addNull() {
  separate();
  m_text += "NULL";
}

void ArrayText::addText(std::string_view text) {
  separate();
  m_text += '"';
  for (const char c : text) {
    // Inside a quoted array element, only a double quote and a backslash need a backslash before
    // them.
    if (c == '"' || c == '\\') m_text += '\\';
    m_text += c;
  }
  m_text += '"';
}

}  // namespace quorvane::library::postgres
