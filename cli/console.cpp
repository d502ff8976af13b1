/*
 * Sends UTF-8 text to a stream one of two ways, chosen once when the TextOutput is built: through
 * the console writer if the stream is a console, otherwise as raw bytes followed by a flush.
 * Standard output and standard error each get one lazily built instance, and sayLine writes its
 * messages through standard error's.
 */
#include "cli/console.h"

#include <cerrno>

#include "cli/platform.h"

namespace quorvane::cli {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

TextOutput::TextOutput(std::FILE* stream) : m_stream(stream), m_console(isConsole(stream)) {}

bool TextOutput::write(std::string_view utf8) {
  if (m_console) {
    if (utf8.starts_with(kByteOrderMark)) utf8.remove_prefix(kByteOrderMark.size());
    if (writeToConsole(m_stream, utf8)) return true;
    // EIO is set here so that a failed console write still leaves a reason in errno, as write
    // promises.
    errno = EIO;
    return false;
  }
  return std::fwrite(utf8.data(), 1, utf8.size(), m_stream) == utf8.size() && std::fflush(m_stream) == 0;
}

TextOutput& standardOutput() {
  static TextOutput output(stdout);
  return output;
}

TextOutput& standardError() {
  static TextOutput output(stderr);
  return output;
}

void sayLine(std::string_view program, std::string_view line) {
  std::string text;
  text.reserve(program.size() + line.size() + 3);
  text.append(program).append(": ").append(line) += '\n';
  // Nothing better to do when standard error itself fails.
  static_cast<void>(standardError().write(text));
}

}  // namespace quorvane::cli
