#include "service/code_page.h"

#include <windows.h>

#include <string>

#include "service/code_page_rules.h"

namespace quorvane {
namespace {

// Code page 936 whatever the system's ANSI code page is, so a Chinese keyword
// converts the same on an English Windows.
constexpr UINT kGbk = 936;

// Input is converted in pieces of about this many bytes, cut between
// sequences, so every length handed to kernel32 fits its int arguments.
constexpr std::size_t kPieceBytes = 64 * 1024;

using FirstSequence = code_page::Sequence (*)(std::string_view);

// Appends the UTF-16 of `bytes`, every sequence of which is well formed in
// `codePage`; false (and nothing appended) when the code page assigns no
// character to one of them.
bool appendWide(UINT codePage, std::string_view bytes, std::wstring& wide) {
  if (bytes.empty()) return true;
  const int length = static_cast<int>(bytes.size());
  const int needed = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (needed <= 0) return false;
  const std::size_t at = wide.size();
  wide.resize(at + static_cast<std::size_t>(needed));
  ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data() + at, needed);
  return true;
}

// The UTF-16 of one piece: runs of well-formed sequences go to kernel32 whole;
// each bad sequence, and each well-formed one the code page leaves unassigned,
// becomes one '?'. The code page's own replacement is not used, because how
// many replacement characters it gives for a bad sequence differs between
// Windows versions; the shared rules decide that on every build.
std::wstring toWide(UINT codePage, std::string_view piece, FirstSequence firstSequence) {
  std::wstring wide;
  wide.reserve(piece.size());
  const auto flushRun = [&](std::string_view run) {
    if (appendWide(codePage, run, wide)) return;
    // Rare: an unassigned code inside the run. One sequence at a time.
    while (!run.empty()) {
      const std::size_t length = firstSequence(run).length;
      if (!appendWide(codePage, run.substr(0, length), wide)) wide.push_back(L'?');
      run.remove_prefix(length);
    }
  };
  std::size_t runStart = 0;
  std::size_t at = 0;
  while (at < piece.size()) {
    const auto sequence = firstSequence(piece.substr(at));
    if (sequence.wellFormed) {
      at += sequence.length;
      continue;
    }
    flushRun(piece.substr(runStart, at - runStart));
    wide.push_back(L'?');
    at += sequence.length;
    runStart = at;
  }
  flushRun(piece.substr(runStart));
  return wide;
}

void appendNarrow(UINT codePage, std::wstring_view wide, std::string& out) {
  if (wide.empty()) return;
  // Exact matches only: without WC_NO_BEST_FIT_CHARS an 'ä' would become 'a'.
  // CP_UTF8 takes neither the flag nor a default character.
  const bool gbk = codePage == kGbk;
  const DWORD flags = gbk ? WC_NO_BEST_FIT_CHARS : 0;
  const char* defaultChar = gbk ? "?" : nullptr;
  const int length = static_cast<int>(wide.size());
  const int needed = ::WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, defaultChar, nullptr);
  if (needed <= 0) return;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(needed));
  ::WideCharToMultiByte(codePage, flags, wide.data(), length, out.data() + at, needed, defaultChar, nullptr);
}

bool isHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Windows maps GBK's user-defined areas (AAA1..AFFE, F8A1..FEFE, A140..A7A0)
// and a few unassigned codes to the Private Use Area, and back; glibc's
// table assigns them nothing. They are no characters on either build, so
// both give '?' for them in either direction.
bool isPrivateUse(wchar_t c) { return c >= 0xE000 && c <= 0xF8FF; }

void replacePrivateUse(std::wstring& wide) {
  for (wchar_t& c : wide) {
    if (isPrivateUse(c)) c = L'?';
  }
}

// GBK holds nothing outside the Basic Multilingual Plane: a surrogate pair is
// one character it lacks, one '?' (WideCharToMultiByte would give two).
void squeezeSurrogatePairs(std::wstring& wide) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    if (isHighSurrogate(wide[i]) && i + 1 < wide.size()) {
      wide[kept++] = L'?';
      ++i;
    } else {
      wide[kept++] = wide[i];
    }
  }
  wide.resize(kept);
}

template <typename Convert>
std::string convertInPieces(std::string_view input, FirstSequence firstSequence, Convert convertPiece) {
  std::string out;
  out.reserve(input.size() + input.size() / 2);
  while (!input.empty()) {
    std::size_t cut = 0;
    while (cut < input.size() && cut < kPieceBytes) cut += firstSequence(input.substr(cut)).length;
    convertPiece(input.substr(0, cut), out);
    input.remove_prefix(cut);
  }
  return out;
}

}  // namespace

std::string gbkToUtf8(std::string_view gbk) {
  if (code_page::isAscii(gbk)) return std::string(gbk);
  return convertInPieces(gbk, code_page::gbkSequence, [](std::string_view piece, std::string& out) {
    std::wstring wide = toWide(kGbk, piece, code_page::gbkSequence);
    replacePrivateUse(wide);
    appendNarrow(CP_UTF8, wide, out);
  });
}

std::string utf8ToGbk(std::string_view utf8) {
  if (code_page::isAscii(utf8)) return std::string(utf8);
  return convertInPieces(utf8, code_page::utf8Sequence, [](std::string_view piece, std::string& out) {
    std::wstring wide = toWide(CP_UTF8, piece, code_page::utf8Sequence);
    squeezeSurrogatePairs(wide);
    replacePrivateUse(wide);
    appendNarrow(kGbk, wide, out);
  });
}

}  // namespace quorvane
