#include "win32/library_window/library_program.h"

#include <commctrl.h>

#include <string>

#include "commands/program_places.h"
#include "library_window/library_document.h"
#include "win32/library_window/library_window.h"
#include "win32/program.h"
#include "win32/shell_open.h"

namespace quorvane {

std::optional<std::filesystem::path> firstArgument(std::wstring_view commandLine) {
  std::size_t at = 0;
  // The program's name: quoted, or up to the first blank.
  if (at < commandLine.size() && commandLine[at] == L'"') {
    const std::size_t close = commandLine.find(L'"', at + 1);
    at = close == std::wstring_view::npos ? commandLine.size() : close + 1;
  } else {
    while (at < commandLine.size() && commandLine[at] != L' ' && commandLine[at] != L'\t') ++at;
  }
  while (at < commandLine.size() && (commandLine[at] == L' ' || commandLine[at] == L'\t')) ++at;
  if (at >= commandLine.size()) return std::nullopt;
  std::wstring argument;
  // A path holds no quote, so a quote only groups: "C:\My Files\kw.db".
  bool quoted = false;
  for (; at < commandLine.size(); ++at) {
    const wchar_t c = commandLine[at];
    if (c == L'"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && (c == L' ' || c == L'\t')) break;
    argument += c;
  }
  if (argument.empty()) return std::nullopt;
  return std::filesystem::path(argument);
}

std::filesystem::path configFolder() {
  return programPlaces(programDirectory(), currentUserFolders()).dataDirectory;
}

int runLibraryProgram(HINSTANCE instance, int showCommand, std::wstring_view commandLine) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS;
  InitCommonControlsEx(&controls);

  const std::filesystem::path config = configFolder();
  int exitCode = 0;
  {
    LibraryWindow window(instance, config);
    window.show(showCommand);
    std::optional<std::filesystem::path> library = firstArgument(commandLine);
    if (!library) library = library_window::lastLibrary(config);
    if (library) (void)window.openLibrary(*library);

    MSG message;
    for (;;) {
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0) {
        exitCode = static_cast<int>(message.wParam);
        break;
      }
      if (got < 0) break;
      if (window.preTranslate(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  releaseShell();
  return exitCode;
}

}  // namespace quorvane
