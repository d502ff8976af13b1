// Where the main window keeps its files: decided by the installed layout
// alone, on real folders.

#include "os/program_places.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_files.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Each row gives a program folder and the data and page folders programPlaces must choose for it.
TEST(ProgramPlaces, FollowTheLayoutNotWhetherAFolderCanBeWritten) {
  // Every folder here is writable: an installed layout still sends the
  // user's files to the data folder, anything else keeps them beside the
  // program.
  TempFolder root;
  // usr/bin with usr/share/quorvane beside it is the installed layout; opt/bin is a bin folder
  // without that share folder; build/release has share/quorvane next to qt, yet its row keeps
  // everything beside the program.
  fs::create_directories(root / "usr/bin");
  fs::create_directories(root / "usr/share/quorvane");
  fs::create_directories(root / "opt/bin");
  fs::create_directories(root / "build/release/qt");
  fs::create_directories(root / "build/release/share/quorvane");
  fs::create_directories(root / "zip/quorvane");
  // The first field is the data home and the second the home folder, as the base directory test's
  // rows show.
  const UserFolders user{"/home/u/data", "/home/u"};
  // Taken from userDataDirectory itself so this test does not depend on the base directory rules.
  const fs::path data = userDataDirectory(user);

  struct Row {
    const char* name;
    fs::path program;
    fs::path dataDirectory;
    fs::path pageDirectory;
  };
  // A trailing separator on the program folder must give the same answer as without it.
  const Row rows[] = {
      {"installed", root / "usr/bin", data, root / "usr/share/quorvane"},
      {"installed, trailing separator", root / "usr/bin/", data, root / "usr/share/quorvane"},
      {"a bin folder without share/quorvane", root / "opt/bin", root / "opt/bin", root / "opt/bin"},
      {"a build tree beside a share folder", root / "build/release/qt", root / "build/release/qt",
       root / "build/release/qt"},
      {"an unpacked zip", root / "zip/quorvane", root / "zip/quorvane", root / "zip/quorvane"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The page folder, where about.html is looked up, is the share folder only for the installed
    // layout.
    const ProgramPlaces places = programPlaces(row.program, user);
    EXPECT_EQ(places.dataDirectory, row.dataDirectory);
    EXPECT_EQ(places.pageDirectory, row.pageDirectory);
  }
}

TEST(ProgramPlaces, WindowsSetupMarkerSendsTheUsersFilesToAppData) {
  // The install folder of a per-user setup is writable too: the marker
  // decides, and the zip (no marker) writes only beside itself.
  TempFolder root;
  // The marker file is written inside the install folder; a folder with the marker's name must not
  // count as the marker.
  fs::create_directories(root / "Programs/Quorvane");
  testing::writeFile(root / "Programs/Quorvane" / std::string(kInstalledMarker), "installed");
  fs::create_directories(root / "zip/quorvane-windows-x64");
  fs::create_directories(root / "marker is a folder" / std::string(kInstalledMarker));
  const fs::path appData = root / "Roaming";

  struct Row {
    const char* name;
    fs::path program;
    fs::path appData;
    fs::path dataDirectory;
  };
  // An empty or relative APPDATA sends the files back beside the program even when the marker is
  // present; only an absolute one gives appData/Quorvane.
  const Row rows[] = {
      {"installed", root / "Programs/Quorvane", appData, appData / "Quorvane"},
      {"installed, no APPDATA", root / "Programs/Quorvane", "", root / "Programs/Quorvane"},
      {"installed, relative APPDATA", root / "Programs/Quorvane", "Roaming", root / "Programs/Quorvane"},
      {"the zip", root / "zip/quorvane-windows-x64", appData, root / "zip/quorvane-windows-x64"},
      {"a folder named like the marker", root / "marker is a folder", appData, root / "marker is a folder"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Home points into the temp folder so no row can reach the real home folder.
    const ProgramPlaces places = programPlaces(row.program, UserFolders{"", root / "home", row.appData});
    EXPECT_EQ(places.dataDirectory, row.dataDirectory);
    EXPECT_EQ(places.pageDirectory, row.program) << "about.html is installed beside the programs";
  }
}

TEST(ProgramPlaces, UserDataFolderFollowsTheBaseDirectoryRules) {
#ifdef _WIN32
  // GTEST_SKIP returns from the test, so the rows below run only on other systems.
  GTEST_SKIP() << "the rules of Linux desktops; on Windows the window keeps its files beside the program";
#endif
  struct Row {
    const char* name;
    UserFolders folders;
    fs::path expected;
  };
  // A relative data home is treated as unset, and a home of "/" must give "/.local/share/quorvane"
  // without a doubled separator.
  const Row rows[] = {
      {"XDG_DATA_HOME set", {"/data/home", "/home/u"}, "/data/home/quorvane"},
      {"XDG_DATA_HOME unset", {"", "/home/u"}, "/home/u/.local/share/quorvane"},
      {"XDG_DATA_HOME relative is ignored", {"data", "/home/u"}, "/home/u/.local/share/quorvane"},
      {"home at the root", {"", "/"}, "/.local/share/quorvane"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(userDataDirectory(row.folders), row.expected);
  }
}

TEST(ProgramPlaces, DataFolderIsMadePrivateWithItsParents) {
  TempFolder root;
  // Neither home nor .local exists yet, so makeDataDirectory must create the parents too.
  const fs::path folder = root / "home/.local/share/quorvane";
  ASSERT_TRUE(makeDataDirectory(folder));
  EXPECT_TRUE(fs::is_directory(folder));
#ifndef _WIN32
  // owner_all is read, write and search for the owner only, checked on the folder and on the
  // .local parent it made.
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(root / "home/.local").permissions(), fs::perms::owner_all);
#endif
  EXPECT_TRUE(makeDataDirectory(folder)) << "an existing folder is fine";

  // A file where the folder should be: no folder, and the file stays.
  testing::writeFile(root / "taken", "x");
  // A file in the folder's place fails, and so does a folder below that file.
  EXPECT_FALSE(makeDataDirectory(root / "taken"));
  EXPECT_FALSE(makeDataDirectory(root / "taken/quorvane"));
  EXPECT_EQ(testing::readFile(root / "taken"), "x");
}

}  // namespace
}  // namespace quorvane
