// The program's files: Save's replace-when-whole, the plain whole-file write
// and the line source that reads the scratch file back.

#include "commands/program_files.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// Each test gets its own empty folder in the system temp directory, named from the process id and
// the test's name, so two test processes or two tests in one run do not share files.
class ProgramFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    m_directory = fs::temp_directory_path() /
                  ("quorvane-files-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing first clears whatever a run that died before TearDown left under the same name.
    fs::remove_all(m_directory);
    fs::create_directories(m_directory);
  }
  void TearDown() override { fs::remove_all(m_directory); }

  // Paths go through programFile, the join the program itself uses, so the tests put files exactly
  // where the program would look.
  [[nodiscard]] fs::path path(std::string_view name) const { return programFile(m_directory, name); }
  // Any temporary file a write leaves beside the target shows up here, which is how the tests
  // check for litter.
  [[nodiscard]] std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(m_directory)) found.push_back(entry.path().filename().string());
    return found;
  }

  fs::path m_directory;
};

// Reads raw bytes so CR LF pairs compare unchanged; a missing file gives an empty string.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of this statement, so the bytes are on disk before the
// code under test opens the file.
void put(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(ProgramFiles, ReplaceWritesNewAndReplacesOld) {
  ASSERT_TRUE(replaceWholeFile(path("b.txt"), "first\r\n"));
  EXPECT_EQ(contents(path("b.txt")), "first\r\n");
  // An empty replacement must still leave a file, of zero bytes, rather than remove it.
  ASSERT_TRUE(replaceWholeFile(path("b.txt"), ""));
  EXPECT_EQ(contents(path("b.txt")), "");
  EXPECT_EQ(names(), std::vector<std::string>{"b.txt"});
}

// A full disk is made with a file-size limit, and a link with a symbolic
// link; Windows has the one not at all and the other only with privileges.
#ifndef _WIN32
TEST_F(ProgramFiles, ReplaceThatRunsOutOfRoomLeavesTheOldFileAndNoLitter) {
  // This file is written before the limit is lowered, so its 20,000 bytes are not cut.
  put(path("b.txt"), std::string(20'000, 'o'));
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Without ignoring SIGXFSZ, a write past the limit would kill the test process; ignored, the
  // write fails with an error the code under test can see.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit lowered = saved;
  // 16 KiB is 16,384 bytes: the 100,000-byte replacement passes it and must fail.
  lowered.rlim_cur = 16 * 1024;
  setrlimit(RLIMIT_FSIZE, &lowered);
  const bool replaced = replaceWholeFile(path("b.txt"), std::string(100'000, 'n'));
  // Restored before the expectations so later writes, gtest's output among them, are not limited.
  setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_FALSE(replaced);
  EXPECT_EQ(contents(path("b.txt")), std::string(20'000, 'o'));
  EXPECT_EQ(names(), std::vector<std::string>{"b.txt"});
}

TEST_F(ProgramFiles, ReplaceTakesTheLinksPlaceAndSparesItsTarget) {
  put(path("target.txt"), "theirs");
  // The link's target must keep "theirs" while the link itself becomes a regular file holding
  // "ours".
  fs::create_symlink(path("target.txt"), path("b.txt"));
  ASSERT_TRUE(replaceWholeFile(path("b.txt"), "ours"));
  EXPECT_FALSE(fs::is_symlink(path("b.txt")));
  EXPECT_EQ(contents(path("b.txt")), "ours");
  EXPECT_EQ(contents(path("target.txt")), "theirs");
}
#endif

// Both writers must fail on a directory, leave it a directory and leave nothing beside it.
TEST_F(ProgramFiles, WritesFailOnADirectoryAndLeaveIt) {
  fs::create_directory(path("b.txt"));
  EXPECT_FALSE(replaceWholeFile(path("b.txt"), "x"));
  EXPECT_FALSE(writeWholeFile(path("b.txt"), "x"));
  EXPECT_TRUE(fs::is_directory(path("b.txt")));
  EXPECT_EQ(names(), std::vector<std::string>{"b.txt"});
}

TEST_F(ProgramFiles, LineSourceJoinsLinesAcrossBlocksAndKeepsInnerCarriageReturns) {
  const std::string longLine(200'000, 'w');
  // The 200,000-character line is long enough to cross block boundaries; a lone CR stays inside
  // its line, CR LF ends one, CR LF CR LF yields an empty line, and the last line is returned
  // without any ending.
  put(path("a.txt"), longLine + "\r\nA\rB\r\n\r\nlast");
  const FileHandle file = openForReading(path("a.txt"));
  ASSERT_TRUE(file);
  FileLineSource source(file.get());
  std::vector<std::string> lines;
  while (const auto line = source.next()) lines.emplace_back(*line);
  EXPECT_EQ(lines, (std::vector<std::string>{longLine, "A\rB", "", "last"}));
  // A missing file gives a handle that tests false.
  EXPECT_FALSE(openForReading(path("missing.txt")));
}

TEST(ProgramFile, IsTheDirectoryOneSeparatorAndTheName) {
#ifdef _WIN32
  // A program in a drive's root directory: "C:" alone, which joined without a
  // separator would name a file in that drive's current directory.
  EXPECT_EQ(programFile("C:", "a.txt").native(), L"C:\\a.txt");
  EXPECT_EQ(programFile("D:\\tools\\quorvane", "b.txt").native(), L"D:\\tools\\quorvane\\b.txt");
#else
  EXPECT_EQ(programFile("/opt/quorvane", "b.txt").native(), "/opt/quorvane/b.txt");
#endif
}

}  // namespace
}  // namespace quorvane
