#pragma once

// Where the main window keeps the files it writes and finds the files it only
// reads. Run from a build tree or an unpacked zip, both are the program's own
// folder. Installed (the program in <prefix>/bin, its data in
// <prefix>/share/quorvane), the program's folder is not the user's to write:
// a.txt and b.txt go to the user's data folder, and about.html comes from
// <prefix>/share/quorvane. The layout alone decides, never whether a folder
// can be written: root can write /usr/bin, and nothing is ever to go there.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

struct ProgramPlaces {
  // a.txt and b.txt.
  std::filesystem::path dataDirectory;
  // about.html.
  std::filesystem::path pageDirectory;
};

// What the user's data folder is made from: $XDG_DATA_HOME (empty when unset)
// and the home folder.
struct UserFolders {
  std::string xdgDataHome;
  std::filesystem::path home;
};

// <prefix>/share/quorvane when `programDirectory` is <prefix>/bin and that
// folder exists; nothing otherwise.
[[nodiscard]] std::optional<std::filesystem::path> installedShareDirectory(const std::filesystem::path& programDirectory);

// Quorvane's folder in the user's data folder: $XDG_DATA_HOME/quorvane, or
// <home>/.local/share/quorvane when the variable is unset, empty or not an
// absolute path (the base directory rules ignore a relative one).
[[nodiscard]] std::filesystem::path userDataDirectory(const UserFolders& folders);

// The places for a program started from `programDirectory`.
[[nodiscard]] ProgramPlaces programPlaces(const std::filesystem::path& programDirectory, const UserFolders& folders);

// This process's $XDG_DATA_HOME and home folder ($HOME, else the user's entry
// in the password database, else "/").
[[nodiscard]] UserFolders currentUserFolders();

// Makes `directory` with its missing parents, each one made readable by its
// owner alone, as the base directory rules ask. True when it is a directory
// afterwards.
[[nodiscard]] bool makeDataDirectory(const std::filesystem::path& directory);

}  // namespace quorvane
