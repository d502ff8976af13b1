/*
 * Turns the process command line into a library path and a language, sets the interface language,
 * then builds the LibraryWindow, opens a library in it and pumps messages until WM_QUIT. The
 * language must be chosen before the window creates its controls. The window must be gone before
 * releaseShell runs.
 */
#include "win32/library_window/library_program.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "i18n/language.h"
#include "i18n/translate.h"
#include "library_window/library_document.h"
#include "os/program_places.h"
#include "win32/library_window/library_window.h"
#include "win32/shell_open.h"
#include "win32/widget_text.h"
#include "win32/windowing.h"

namespace quorvane {

namespace {

bool blank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The arguments after the program's name. A path holds no quote, so a quote
// only groups: "C:\My Files\kw.db".
std::vector<std::wstring> argumentsOf(std::wstring_view commandLine) {
  std::size_t at = 0;
  // The program's name: quoted, or up to the first blank.
  if (at < commandLine.size() && commandLine[at] == L'"') {
    const std::size_t close = commandLine.find(L'"', at + 1);
    // An opening quote with no closing quote makes the rest of the line the program's name, so no
    // arguments follow.
    at = close == std::wstring_view::npos ? commandLine.size() : close + 1;
  } else {
    while (at < commandLine.size() && !blank(commandLine[at])) ++at;
  }
  std::vector<std::wstring> arguments;
  for (;;) {
    while (at < commandLine.size() && blank(commandLine[at])) ++at;
    if (at >= commandLine.size()) return arguments;
    std::wstring argument;
    bool quoted = false;
    // A quote toggles grouping and is itself dropped: a"b c"d gives the single argument ab cd.
    for (; at < commandLine.size() && (quoted || !blank(commandLine[at])); ++at) {
      if (commandLine[at] == L'"') {
        quoted = !quoted;
      } else {
        argument += commandLine[at];
      }
    }
    // A lone "" gives an empty word, which is skipped.
    if (!argument.empty()) arguments.push_back(std::move(argument));
  }
}

}  // namespace

LibraryArguments libraryArguments(std::wstring_view commandLine) {
  LibraryArguments wanted;
  const std::vector<std::wstring> arguments = argumentsOf(commandLine);
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::wstring_view argument = arguments[at];
    if (argument == L"--lang") {
      // The next word is taken as the language, so it is never taken as the library. A trailing
      // --lang with nothing after it is ignored.
      if (at + 1 < arguments.size()) wanted.language = arguments[++at];
    } else if (argument.starts_with(L"--lang=")) {
      wanted.language = std::wstring(argument.substr(7));
    } else if (!wanted.library) {
      wanted.library = std::filesystem::path(argument);
    }
  }
  return wanted;
}

std::filesystem::path configFolder() {
  return programPlaces(programDirectory(), currentUserFolders()).dataDirectory;
}

int runLibraryProgram(HINSTANCE instance, int showCommand, std::wstring_view commandLine) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS;
  InitCommonControlsEx(&controls);

  const LibraryArguments arguments = libraryArguments(commandLine);
  // Before the window makes its first control: every caption is in it.
  const std::optional<i18n::Language> chosen =
      arguments.language ? i18n::languageOfOption(wideToUtf8(*arguments.language)) : std::nullopt;
  // When the --lang value is unknown, languageOfOption gives nothing and the user's own language
  // is used.
  i18n::useLanguage(chosen.value_or(i18n::userLanguage()));

  const std::filesystem::path config = configFolder();
  int exitCode = 0;
  {
    // The window lives in this block, so its destructor runs before releaseShell.
    LibraryWindow window(instance, config);
    window.show(showCommand);
    std::optional<std::filesystem::path> library = arguments.library;
    if (!library) library = library_window::lastLibrary(config);
    if (library) (void)window.openLibrary(*library);

    MSG message;
    for (;;) {
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      // GetMessageW returns 0 for WM_QUIT, whose wParam holds the code passed to PostQuitMessage.
      if (got == 0) {
        exitCode = static_cast<int>(message.wParam);
        break;
      }
      // -1 means GetMessageW failed; the loop ends with exit code 0.
      if (got < 0) break;
      // A message the window consumed (accelerator, own key, dialog navigation) must not be
      // translated and dispatched again.
      if (window.preTranslate(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  releaseShell();
  return exitCode;
}

}  // namespace quorvane
