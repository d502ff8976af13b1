#include "files/file_access.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "files/word_list_file.h"
#include "tests/support/temp_files.h"

namespace quorvane::files {
namespace {

using testing::TempFolder;

// A name outside every ANSI code page but the Chinese one: Windows' narrow
// calls would not find the file.
constexpr const char* kChineseName = "手机 词表.txt";

TEST(FileAccess, OpensAndReadsAFileWhoseNameIsNotAscii) {
  const TempFolder folder;
  const std::filesystem::path path = folder / kChineseName;
  EXPECT_EQ(utf8OfPath(pathFromUtf8(utf8OfPath(path))), utf8OfPath(path));
  EXPECT_EQ(utf8OfPath(pathFromUtf8(kChineseName)), kChineseName);

  std::FILE* file = openFile(path, "wb");
  ASSERT_NE(file, nullptr);
  // LF stays LF: the file is binary on every system.
  const std::string lines = "手机\n电脑\n";
  ASSERT_EQ(std::fwrite(lines.data(), 1, lines.size(), file), lines.size());
  EXPECT_TRUE(syncFile(file));
  std::fclose(file);
  syncFolder(folder.path());
  EXPECT_EQ(testing::readFile(path), lines);

  const SeedsReading reading = readSeedsFile(utf8OfPath(path));
  EXPECT_EQ(reading.error, "");
  EXPECT_EQ(reading.seeds, (std::vector<std::string>{"手机", "电脑"}));
}

TEST(FileAccess, AMissingFileGivesTheSystemsReason) {
  const TempFolder folder;
  EXPECT_EQ(openFile(folder / "missing.txt", "rb"), nullptr);
  const SeedsReading reading = readSeedsFile(utf8OfPath(folder / "missing.txt"));
  EXPECT_TRUE(reading.seeds.empty());
  EXPECT_FALSE(reading.error.empty());
}

}  // namespace
}  // namespace quorvane::files
