/*
 * Checks that TextOutput, given a pipe or a file instead of a console, reports that it is not a
 * console. Everything it writes must reach the reader as exactly the bytes of kText, including the
 * byte-order mark and the byte that is not UTF-8. Each case sets up its stream, writes through
 * TextOutput, closes it, and reads the bytes back.
 */
#include "cli/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include "files/file_access.h"

namespace quorvane::cli {
namespace {

namespace fs = std::filesystem;

// Text with Chinese, an emoji, a byte-order mark at its start and a byte that
// is no UTF-8: whatever reads a pipe or a file gets these very bytes.
constexpr std::string_view kText = "\xEF\xBB\xBF手机: \xF0\x9F\x98\x80 \xFF end\r\n";

std::string readAll(std::FILE* stream) {
  std::string bytes;
  char buffer[4096];
  // Reads until fread returns 0, at end of file or on an error, and appends only the n bytes each
  // call actually read.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) bytes.append(buffer, n);
  return bytes;
}

TEST(TextOutput, APipeAndAFileGetTheUtf8BytesUnchanged) {
  {
    SCOPED_TRACE("pipe");
    int ends[2];
#ifdef _WIN32
    // _O_BINARY stops the Windows C runtime from changing "\r\n" as the bytes pass through the
    // pipe.
    ASSERT_EQ(_pipe(ends, 65536, _O_BINARY), 0);
    std::FILE* writeEnd = _fdopen(ends[1], "wb");
    std::FILE* readEnd = _fdopen(ends[0], "rb");
#else
    ASSERT_EQ(pipe(ends), 0);
    std::FILE* writeEnd = fdopen(ends[1], "wb");
    std::FILE* readEnd = fdopen(ends[0], "rb");
#endif
    ASSERT_NE(writeEnd, nullptr);
    ASSERT_NE(readEnd, nullptr);
    TextOutput output(writeEnd);
    EXPECT_FALSE(output.toConsole());
    EXPECT_TRUE(output.write(kText));
    // The write end is closed before reading so that readAll sees end of file. With it still open,
    // fread would block waiting for more data.
    std::fclose(writeEnd);
    EXPECT_EQ(readAll(readEnd), kText);
    std::fclose(readEnd);
  }
  {
    SCOPED_TRACE("file");
#ifdef _WIN32
    const int process = _getpid();
#else
    const int process = getpid();
#endif
    // The process id in the file name keeps test processes running at the same time from sharing
    // one file.
    const fs::path path = fs::temp_directory_path() / ("quorvane-console-test-" + std::to_string(process));
    std::FILE* file = files::openFile(path, "wb");
    ASSERT_NE(file, nullptr);
    TextOutput output(file);
    EXPECT_FALSE(output.toConsole());
    EXPECT_TRUE(output.write(kText));
    std::fclose(file);
    // The file is read back in binary mode, so line endings are compared exactly as they were
    // written.
    std::ifstream in(path, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    fs::remove(path);
    EXPECT_EQ(written, kText);
  }
}

}  // namespace
}  // namespace quorvane::cli
