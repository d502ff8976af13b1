#include "commands/program.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace quorvane {
namespace {

// "提示".
constexpr std::string_view kNoticeCaption = "\xCC\xE1\xCA\xBE";
constexpr std::string_view kOutOfMemoryCaption = "Quorvane";
// "内存不足，程序将退出。"
constexpr std::string_view kOutOfMemoryText =
    "\xC4\xDA\xB4\xE6\xB2\xBB\xD7\xE3\xA3\xAC\xB3\xCC\xD0\xF2\xBD\xAB\xCD\xCB\xB3\xF6\xA1\xA3";

}  // namespace

void showNotice(Program& program, std::string_view text) { program.window.showMessage(kNoticeCaption, text); }

void endForLackOfMemory(Program& program) {
  // The command that ran out has unwound and released what it held, so the
  // box has room to show.
  program.window.showMessage(kOutOfMemoryCaption, kOutOfMemoryText);
  // The commands this one was nested in are half done: no unwinding through
  // them and no destructors of the window. Every file the commands write is
  // closed within the operation that writes it, so nothing is left open.
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace quorvane
