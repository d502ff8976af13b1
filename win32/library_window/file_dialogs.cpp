#include "win32/library_window/file_dialogs.h"

#include <commdlg.h>

#include <string>

#include "service/system_library.h"
#include "win32/library_window/shown_text.h"

namespace quorvane {
namespace {

struct Dialogs {
  decltype(&::GetOpenFileNameW) open = nullptr;
  decltype(&::GetSaveFileNameW) save = nullptr;
};

const Dialogs& dialogs() {
  static const Dialogs loaded = [] {
    Dialogs found;
    void* library = loadSystemLibrary(L"comdlg32.dll");
    (void)bindFunction(library, "GetOpenFileNameW", found.open);
    (void)bindFunction(library, "GetSaveFileNameW", found.save);
    return found;
  }();
  return loaded;
}

// Room for a long path; the dialog reports a longer one as an error.
constexpr DWORD kPathRoom = 32'768;

}  // namespace

std::optional<ChosenFile> chooseFileToOpen(HWND owner, const std::vector<std::string_view>& types) {
  if (dialogs().open == nullptr) return std::nullopt;
  const std::wstring filter = dialogFilter(types);
  std::wstring path(kPathRoom, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = kPathRoom;
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!dialogs().open(&dialog)) return std::nullopt;
  path.resize(wcslen(path.c_str()));
  return ChosenFile{std::filesystem::path(path), static_cast<int>(dialog.nFilterIndex) - 1};
}

std::optional<ChosenFile> chooseFileToSave(HWND owner, const std::vector<std::string_view>& types,
                                           const std::vector<std::wstring_view>& extensions,
                                           const std::wstring& suggestedName) {
  if (dialogs().save == nullptr) return std::nullopt;
  const std::wstring filter = dialogFilter(types);
  std::wstring path = suggestedName;
  path.resize(kPathRoom, L'\0');
  const std::wstring firstExtension = extensions.empty() ? std::wstring() : std::wstring(extensions.front());
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = kPathRoom;
  dialog.lpstrDefExt = firstExtension.empty() ? nullptr : firstExtension.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!dialogs().save(&dialog)) return std::nullopt;
  path.resize(wcslen(path.c_str()));
  ChosenFile chosen{std::filesystem::path(path), static_cast<int>(dialog.nFilterIndex) - 1};
  // A name that ends in none of the types' extensions gets the chosen type's,
  // so the file's extension always says what it holds.
  bool known = false;
  const std::wstring extension = chosen.path.extension().wstring();
  for (const std::wstring_view candidate : extensions) {
    if (extension.size() == candidate.size() + 1 && _wcsicmp(extension.c_str() + 1, std::wstring(candidate).c_str()) == 0) {
      known = true;
    }
  }
  if (!known && chosen.type >= 0 && static_cast<std::size_t>(chosen.type) < extensions.size()) {
    chosen.path += L"." + std::wstring(extensions[static_cast<std::size_t>(chosen.type)]);
  }
  return chosen;
}

}  // namespace quorvane
