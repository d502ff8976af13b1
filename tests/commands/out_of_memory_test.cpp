// A command that runs out of memory ends the program with a word to the user.

#include <gtest/gtest.h>

#include <cstdio>
#include <new>

#include "commands/program.h"

namespace quorvane {
namespace {

// Just enough of a window to see the message box: it writes the box to
// standard error, where the death test reads it.
class MessageOnlyWindow final : public CommandWindow {
 public:
  [[nodiscard]] Text boxText(EditBox) const override { return {}; }
  void setBoxText(EditBox, std::string_view) override {}
  void appendToBox(EditBox, std::string_view) override {}
  void setLabelCaption(std::string_view) override {}
  [[nodiscard]] std::int32_t rowCount() const override { return 0; }
  void replaceRows(std::span<const ListRow>) override {}
  [[nodiscard]] Text cellText(std::int32_t, int) const override { return {}; }
  [[nodiscard]] std::int32_t selectedRow() const override { return -1; }
  void selectRow(std::int32_t) override {}
  void showMessage(std::string_view caption, std::string_view text) override {
    // The text in hex: the bytes are GBK, which the death test's pattern
    // cannot hold.
    std::fprintf(stderr, "box [%.*s] [", static_cast<int>(caption.size()), caption.data());
    for (const char c : text) std::fprintf(stderr, "%02X", static_cast<unsigned char>(c));
    std::fprintf(stderr, "]\n");
  }
  [[nodiscard]] bool pumpDelay(int) override { return true; }
  [[nodiscard]] bool processEvents() override { return true; }
  void openInShell(const std::filesystem::path&) override {}
};

TEST(OutOfMemory, ShowsTheBoxThenExitsWithOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MessageOnlyWindow window;
  Program program(window, ".");
  // "内存不足，程序将退出。" in GBK.
  EXPECT_EXIT(runGuarded(program, [](Program&) { throw std::bad_alloc(); }), ::testing::ExitedWithCode(1),
              "box \\[Quorvane\\] \\[C4DAB4E6B2BBD7E3A3ACB3CCD0F2BDABCDCBB3F6A1A3\\]");
}

TEST(OutOfMemory, OtherwiseTheCommandJustRuns) {
  MessageOnlyWindow window;
  Program program(window, ".");
  runGuarded(program, [](Program& p) { p.crawlCursor = 7; });
  EXPECT_EQ(program.crawlCursor, 7);
}

}  // namespace
}  // namespace quorvane
