// The Windows side of platform.h's console.

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "cli/platform.h"

namespace quorvane::cli {
namespace {

// The operating system's handle behind the stream's C runtime descriptor; GetConsoleMode below
// succeeds on it only for a console, not for a redirected file or pipe.
HANDLE handleOf(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

}  // namespace

bool isConsole(std::FILE* stream) {
  DWORD mode = 0;
  return ::GetConsoleMode(handleOf(stream), &mode) != 0;
}

bool writeToConsole(std::FILE* stream, std::string_view utf8) {
  // Bytes the stream still buffers go out first, so they reach the console before this text and
  // the order of output holds.
  std::fflush(stream);
  if (utf8.empty()) return true;
  const HANDLE console = handleOf(stream);
  // With no buffer this call returns the count of UTF-16 units needed; zero or less means the
  // conversion failed.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (length <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  // Older consoles refuse one large write; pieces never split a surrogate pair.
  constexpr std::size_t kPiece = 8192;
  std::size_t done = 0;
  while (done < wide.size()) {
    std::size_t piece = std::min(kPiece, wide.size() - done);
    // A piece that would end on a high surrogate with text still after it is shortened by one:
    // with 8192 left over and unit 8191 a high surrogate, 8191 units go now and the pair goes
    // whole in the next write.
    if (done + piece < wide.size() && IS_HIGH_SURROGATE(wide[done + piece - 1])) --piece;
    DWORD written = 0;
    if (!::WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(piece), &written, nullptr) || written == 0) {
      return false;
    }
    // Advances by what the console reports, so a partial write sends the rest next time; zero
    // written counts as failure above, so the loop cannot spin.
    done += written;
  }
  return true;
}

}  // namespace quorvane::cli
