/*
 * Writes JSON string literals for the report page. ASCII bytes pass through or are escaped. Each
 * non-ASCII lead byte goes to sequenceAt, which checks one UTF-8 sequence against the well-formed
 * ranges. It returns either the sequence's length or the length of its ill-formed prefix, so that
 * one U+FFFD replaces that prefix and writing resumes after it.
 */
#include "library/report/report_json.h"

#include <cstdint>

namespace quorvane::library {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendEscape(std::string& out, std::uint32_t unit) {
  out += "\\u";
  out += kHex[(unit >> 12) & 0xF];
  out += kHex[(unit >> 8) & 0xF];
  out += kHex[(unit >> 4) & 0xF];
  out += kHex[unit & 0xF];
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed sequence at `at`, or 0 with `bad` set to the
// length of its maximal ill-formed prefix (at least 1).
std::size_t sequenceAt(std::string_view bytes, std::size_t at, std::size_t& bad) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  std::size_t length = 0;
  // These are the bounds for the second byte only; later bytes need just the 10xxxxxx form.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 80 80 would encode U+0000 overlong; it is refused because 80 is below A0.
    if (lead == 0xE0) low = 0xA0;    // overlong
    // ED A0 to ED BF would encode UTF-16 surrogates.
    if (lead == 0xED) high = 0x9F;   // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;    // overlong
    if (lead == 0xF4) high = 0x8F;   // above U+10FFFF
  } else {
    // A stray continuation byte, C0, C1 or F5 to FF is bad on its own and gets one replacement.
    bad = 1;
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    // A truncated sequence counts the lead and the bytes checked so far; a lone "E4 B8" at the end
    // gives bad = 2, so one U+FFFD covers both bytes.
    if (at + i >= bytes.size()) {
      bad = i;
      return 0;
    }
    const auto byte = static_cast<unsigned char>(bytes[at + i]);
    const bool fits = i == 1 ? (byte >= low && byte <= high) : isContinuation(byte);
    if (!fits) {
      // The byte that failed is not counted, so it is read again as a possible new lead.
      bad = i;
      return 0;
    }
  }
  return length;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view bytes) {
  out += '"';
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80) {
      switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<':
        case '>':
        // Escaping these characters keeps "</script>" or "<!--" in a keyword from ending or
        // altering the script element.
        case '&': appendEscape(out, byte); break;
        default:
          // Controls other than \n, \r and \t, and DEL, have no short escape.
          if (byte < 0x20 || byte == 0x7F) {
            appendEscape(out, byte);
          } else {
            out += static_cast<char>(byte);
          }
      }
      ++at;
      continue;
    }
    std::size_t bad = 0;
    const std::size_t length = sequenceAt(bytes, at, bad);
    if (length == 0) {
      appendEscape(out, 0xFFFD);
      at += bad;
      continue;
    }
    // U+2028 and U+2029 (E2 80 A8/A9) end a line in older JavaScript.
    if (length == 3 && byte == 0xE2 && static_cast<unsigned char>(bytes[at + 1]) == 0x80 &&
        (static_cast<unsigned char>(bytes[at + 2]) & 0xFE) == 0xA8) {
      appendEscape(out, static_cast<unsigned char>(bytes[at + 2]) == 0xA8 ? 0x2028 : 0x2029);
    } else {
      out.append(bytes.substr(at, length));
    }
    at += length;
  }
  out += '"';
}

}  // namespace quorvane::library
