/*
 * Decides from the layout of the program's folder where data is written and where pages are read.
 * programPlaces tries the Linux prefix layout first, then the Windows setup marker, and otherwise
 * uses the program's folder for both. currentUserFolders gathers the environment those choices
 * read, and makeDataDirectory creates the chosen data folder with owner-only permissions.
 */
#include "os/program_places.h"

#include <cstdlib>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace quorvane {

namespace fs = std::filesystem;

std::optional<fs::path> installedShareDirectory(const fs::path& programDirectory) {
  // "/usr/bin/" names the same folder as "/usr/bin".
  const fs::path directory = programDirectory.has_filename() ? programDirectory : programDirectory.parent_path();
  // For example, /opt/q/bin gives /opt/q/share/quorvane, but only when that folder exists.
  if (directory.filename() != "bin") return std::nullopt;
  fs::path share = directory.parent_path() / "share" / "quorvane";
  std::error_code error;
  // An error while checking counts as no share folder.
  if (!fs::is_directory(share, error)) return std::nullopt;
  return share;
}

bool installedBySetup(const fs::path& programDirectory) {
  std::error_code error;
  return fs::is_regular_file(programDirectory / kInstalledMarker, error);
}

fs::path userDataDirectory(const UserFolders& folders) {
  const fs::path dataHome(folders.xdgDataHome);
  // A relative value such as "data" is ignored, and the home folder is used.
  if (!folders.xdgDataHome.empty() && dataHome.is_absolute()) return dataHome / "quorvane";
  return folders.home / ".local" / "share" / "quorvane";
}

std::optional<fs::path> windowsUserDataDirectory(const UserFolders& folders) {
  // A relative APPDATA would put the files wherever the program was started.
  if (folders.appData.empty() || !folders.appData.is_absolute()) return std::nullopt;
  return folders.appData / "Quorvane";
}

ProgramPlaces programPlaces(const fs::path& programDirectory, const UserFolders& folders) {
  if (const std::optional<fs::path> share = installedShareDirectory(programDirectory)) {
    return {userDataDirectory(folders), *share};
  }
  if (installedBySetup(programDirectory)) {
    // When the marker is there but APPDATA is unusable, control falls through and both places
    // become the program's folder.
    if (const std::optional<fs::path> data = windowsUserDataDirectory(folders)) return {*data, programDirectory};
  }
  return {programDirectory, programDirectory};
}

UserFolders currentUserFolders() {
  UserFolders folders;
#ifdef _WIN32
  // The wide form: a user name in Chinese is common on Chinese Windows.
  if (const wchar_t* appData = ::_wgetenv(L"APPDATA")) folders.appData = appData;
#endif
  if (const char* dataHome = std::getenv("XDG_DATA_HOME")) folders.xdgDataHome = dataHome;
  // An empty HOME is treated like an unset one.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    folders.home = home;
    return folders;
  }
#ifndef _WIN32
  // A program started without HOME (by a service manager, say) still belongs
  // to a user with a home folder.
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    folders.home = entry->pw_dir;
    return folders;
  }
#endif
  // This is the last fallback on every system, and the only one on Windows when HOME is unset or
  // empty.
  folders.home = "/";
  return folders;
}

bool makeDataDirectory(const fs::path& directory) {
  std::error_code error;
  if (fs::is_directory(directory, error)) return true;
  // The missing folders, outermost first.
  std::vector<fs::path> missing;
  // Walks up until it reaches a folder that exists. For example, for /a/b/c where only /a exists,
  // missing becomes /a/b and then /a/b/c.
  for (fs::path folder = directory; !folder.empty() && !fs::exists(folder, error); folder = folder.parent_path()) {
    missing.insert(missing.begin(), folder);
    // A root is its own parent, so the walk stops there.
    if (folder == folder.parent_path()) break;
  }
  for (const fs::path& folder : missing) {
    // If another process made the folder meanwhile, create_directory returns false with no error,
    // and the loop goes on.
    if (!fs::create_directory(folder, error) && error) return false;
    // A permissions failure is not fatal: the result depends only on the final directory check.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  }
  return fs::is_directory(directory, error);
}

}  // namespace quorvane
