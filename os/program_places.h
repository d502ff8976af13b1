#pragma once

// Where the windows keep the files they write and find the files they only
// read. Run from a build tree or an unpacked zip, both are the program's own
// folder: the zip writes nothing outside itself. Installed, the program's
// folder is not where a user's files belong:
// - on Linux (the program in <prefix>/bin, its data in <prefix>/share/quorvane)
//   a.txt and b.txt go to the user's data folder, and about.html comes from
//   <prefix>/share/quorvane;
// - on Windows (the setup program puts kInstalledMarker beside the programs)
//   a.txt, b.txt and the library window's settings go to %APPDATA%\Quorvane,
//   and about.html stays beside the programs.
// The layout alone decides, never whether a folder can be written: root can
// write /usr/bin, and nothing is ever to go there; a per-user install on
// Windows can write its own folder, and an uninstall or upgrade replaces it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// The file the Windows setup program installs beside the programs and the
// uninstaller removes with them: a program that finds it is an installed one.
inline constexpr std::string_view kInstalledMarker = "installed.txt";

struct ProgramPlaces {
  // a.txt and b.txt; on Windows the library window's settings too.
  std::filesystem::path dataDirectory;
  // about.html.
  std::filesystem::path pageDirectory;
};

// What the user's data folder is made from: $XDG_DATA_HOME (empty when unset)
// and the home folder; on Windows, %APPDATA% (empty when unset, and always
// on other systems).
struct UserFolders {
  std::string xdgDataHome;
  std::filesystem::path home;
  std::filesystem::path appData = {};
};

// <prefix>/share/quorvane when `programDirectory` is <prefix>/bin and that
// folder exists; nothing otherwise.
[[nodiscard]] std::optional<std::filesystem::path> installedShareDirectory(const std::filesystem::path& programDirectory);

// True when the Windows setup program installed the programs in
// `programDirectory` (kInstalledMarker is there).
[[nodiscard]] bool installedBySetup(const std::filesystem::path& programDirectory);

// Quorvane's folder in the user's data folder: $XDG_DATA_HOME/quorvane, or
// <home>/.local/share/quorvane when the variable is unset, empty or not an
// absolute path (the base directory rules ignore a relative one).
[[nodiscard]] std::filesystem::path userDataDirectory(const UserFolders& folders);

// Quorvane's folder in a Windows user's roaming application data:
// %APPDATA%\Quorvane; nothing when APPDATA is not an absolute path.
[[nodiscard]] std::optional<std::filesystem::path> windowsUserDataDirectory(const UserFolders& folders);

// The places for a program started from `programDirectory`. An installed
// Windows layout whose user has no APPDATA keeps everything beside the
// program, in the user's own install folder.
[[nodiscard]] ProgramPlaces programPlaces(const std::filesystem::path& programDirectory, const UserFolders& folders);

// This process's $XDG_DATA_HOME and home folder ($HOME, else the user's entry
// in the password database, else "/"), and on Windows %APPDATA%.
[[nodiscard]] UserFolders currentUserFolders();

// Makes `directory` with its missing parents, each one made readable by its
// owner alone, as the base directory rules ask. True when it is a directory
// afterwards.
[[nodiscard]] bool makeDataDirectory(const std::filesystem::path& directory);

}  // namespace quorvane
