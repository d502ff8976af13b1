#pragma once

// Arguments written into a command line that a shell gives back to the
// program unchanged: the resume line that a stopped run prints, for the user
// to paste as it is.
//
// A POSIX shell takes single quotes. cmd.exe is two readers in a row: cmd
// itself, which expands %NAME% and treats & | < > ( ) ^ as its own unless it
// is inside double quotes, and then the program's C runtime, which splits the
// line into arguments by the CommandLineToArgvW rules (blanks split, "..."
// groups, \" is a quote, backslashes before a quote are doubled). So an
// argument is quoted for the runtime first, and where that alone is not safe
// from cmd (a quote inside, a %, a !) every character cmd would act on gets a
// caret: cmd then never enters its own quoting, and takes the carets away.
// Lines for cmd.exe assume its defaults (no delayed expansion) and an
// interactive prompt; a CR or LF cannot be typed there at all.

#include <string>
#include <string_view>

namespace quorvane::cli {

enum class Shell { Posix, Cmd };

#ifdef _WIN32
inline constexpr Shell kNativeShell = Shell::Cmd;
#else
inline constexpr Shell kNativeShell = Shell::Posix;
#endif

// An argument after the program's name.
[[nodiscard]] std::string quotedArgument(std::string_view argument, Shell shell);

// The program's own path, the first word of the line. cmd.exe finds the
// program by that word before any caret is taken away, so it is only ever
// put in double quotes (a Windows path holds no quote).
[[nodiscard]] std::string quotedProgram(std::string_view path, Shell shell);

}  // namespace quorvane::cli
