#pragma once

// The common open and save dialogs, with comdlg32 loaded at their first use:
// as an import it would be loaded, with the shell libraries it brings along,
// before the window first shows.

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvane {

struct ChosenFile {
  std::filesystem::path path;
  int type = 0;  // the filter chosen, from 0
};

// `types`: texts such as "关键词词库 (*.db *.sqlite)" (shown_text.h's
// dialogFilter). Nothing when the user cancels, or the dialog cannot show.
[[nodiscard]] std::optional<ChosenFile> chooseFileToOpen(HWND owner, const std::vector<std::string_view>& types);
// The save dialog asks before replacing a file. `extensions`: the extension
// (without the dot) given to a name typed without one, for each type.
[[nodiscard]] std::optional<ChosenFile> chooseFileToSave(HWND owner, const std::vector<std::string_view>& types,
                                                         const std::vector<std::wstring_view>& extensions,
                                                         const std::wstring& suggestedName = {});

}  // namespace quorvane
