#include "cli/shell_quoting.h"

namespace quorvane::cli {
namespace {

std::string posixQuoted(std::string_view argument) {
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_./:=@%+,";
  if (!argument.empty() && argument.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(argument);
  }
  std::string quoted = "'";
  for (const char c : argument) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

// What splits or ends an argument for the C runtime (CR and LF included: the
// runtime would keep them, but nothing unquoted should end a line).
constexpr std::string_view kRuntimeSplits = " \t\r\n\v\"";
// What cmd.exe acts on outside double quotes.
constexpr std::string_view kCmdOperators = "&|<>()^";
// What cmd.exe acts on even inside double quotes, or that toggles them.
constexpr std::string_view kCmdExpanded = "%!\"";

// The argument in double quotes as the runtime reads them back: a quote
// becomes \", and backslashes before a quote or before the closing quote are
// doubled (elsewhere a backslash is itself).
std::string runtimeQuoted(std::string_view argument) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(2 * backslashes + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  return quoted;
}

bool containsAny(std::string_view text, std::string_view characters) {
  return text.find_first_of(characters) != std::string_view::npos;
}

std::string cmdQuoted(std::string_view argument) {
  const bool plainForRuntime = !argument.empty() && !containsAny(argument, kRuntimeSplits);
  if (!containsAny(argument, kCmdExpanded)) {
    if (plainForRuntime && !containsAny(argument, kCmdOperators)) return std::string(argument);
    // Inside double quotes cmd leaves the operators alone.
    return runtimeQuoted(argument);
  }
  const std::string forRuntime = plainForRuntime ? std::string(argument) : runtimeQuoted(argument);
  std::string escaped;
  for (const char c : forRuntime) {
    // A caret in front of a % also keeps %NAME% from expanding: cmd reads the
    // name with the caret in it, finds no such variable, and leaves the text.
    if (kCmdOperators.find(c) != std::string_view::npos || kCmdExpanded.find(c) != std::string_view::npos) {
      escaped += '^';
    }
    escaped += c;
  }
  return escaped;
}

}  // namespace

std::string quotedArgument(std::string_view argument, Shell shell) {
  return shell == Shell::Posix ? posixQuoted(argument) : cmdQuoted(argument);
}

std::string quotedProgram(std::string_view path, Shell shell) {
  if (shell == Shell::Posix) return posixQuoted(path);
  const bool plain = !path.empty() && !containsAny(path, kRuntimeSplits) && !containsAny(path, kCmdOperators) &&
                     !containsAny(path, kCmdExpanded);
  if (plain) return std::string(path);
  std::string quoted = "\"";
  quoted += path;
  quoted += '"';
  return quoted;
}

}  // namespace quorvane::cli
