#pragma once

// The library window program's start: which library to open, where the
// user's settings live, the message loop. Apart from wWinMain so that tests
// run the same path.

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// What a command line as Windows passes it (the program's own name first,
// quoted or not) asks of the window: the library, which is the first argument
// that is no option (the file dropped on the program, or chosen with "Open
// with"), and the language of --lang zh|en (or --lang=zh).
struct LibraryArguments {
  std::optional<std::filesystem::path> library;
  std::optional<std::wstring> language;
};
[[nodiscard]] LibraryArguments libraryArguments(std::wstring_view commandLine);

// Where the window remembers the last library: the folder where the main
// window keeps a.txt and b.txt (os/program_places.h), so the portable
// zip writes nothing outside its folder and an installed copy keeps it in
// %APPDATA%\Quorvane.
[[nodiscard]] std::filesystem::path configFolder();

// Shows the window, opens the library the command line names (else the last
// one opened), runs the message loop until the window closes; returns the
// exit code.
int runLibraryProgram(HINSTANCE instance, int showCommand, std::wstring_view commandLine);

}  // namespace quorvane
