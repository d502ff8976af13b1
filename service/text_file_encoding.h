#pragma once

// Which encoding a text file that someone saved by hand is in: UTF-8 (with or
// without a byte-order mark), or GBK, what Windows' Notepad saves on a Chinese
// system as "ANSI". One rule for every list the programs read (seeds, negative
// words, keyword lists to import, the roots' dictionaries):
//   - a NUL byte anywhere refuses the file: UTF-16 and binary files hold them,
//     and no text does;
//   - after a byte-order mark the file must be UTF-8;
//   - a file that is all well-formed UTF-8 is UTF-8;
//   - otherwise it is GBK when every character is one the converter knows;
//     a file with a sequence GBK has no character for is refused, rather than
//     read into keywords with '?' in them.

#include <string>
#include <string_view>

namespace quorvane::code_page {

enum class FileEncoding { utf8, gbk };

struct EncodingVerdict {
  FileEncoding encoding = FileEncoding::utf8;
  std::string error;  // why the file is no such text, in the user's language; empty when it is
};

// The rule over a file seen a piece at a time, for files too big to hold:
// each piece must end at a line feed (or at the end of the file), which is
// one byte in both encodings and never inside a character of either.
class EncodingCheck {
 public:
  // The file's next bytes; the first piece holds its first bytes, the
  // byte-order mark included.
  void look(std::string_view piece);
  // True once neither encoding can hold whatever comes next.
  [[nodiscard]] bool refused() const { return m_nul || (!m_utf8 && (!m_gbk || m_mark)); }
  [[nodiscard]] EncodingVerdict verdict() const;

 private:
  bool m_first = true;
  bool m_mark = false;
  bool m_nul = false;
  bool m_utf8 = true;
  bool m_gbk = true;
};

// The text of a whole file in UTF-8, its byte-order mark dropped; or, with an
// empty text, why it is no such text.
struct DecodedFile {
  std::string utf8;
  std::string error;
};
[[nodiscard]] DecodedFile decodeTextFile(std::string_view bytes);

// Whether the bytes are well-formed UTF-8: shortest forms only, no
// surrogates, nothing past U+10FFFF.
[[nodiscard]] bool isValidUtf8(std::string_view bytes);

}  // namespace quorvane::code_page
