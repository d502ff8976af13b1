// Save writes b.txt; the web link opens the product's page.

#include <gtest/gtest.h>

#include "commands/commands.h"
#include "tests/win32/win32_support.h"
#include "win32/widget_text.h"

namespace quorvane::testing {
namespace {

// Each row puts the UTF-8 text into the results box as GBK and saves. b.txt must hold exactly the
// row's bytes: the text converted back, with no line end added. No message box may appear.
TEST(Save, WritesExactlyTheResultsBox) {
  const struct {
    const char* name;
    std::string results;  // UTF-8, as the commands would hold it in GBK
    std::string bytes;
  } rows[] = {
      {"words in GBK with CR LF", "中文\r\nab\r\n", "\xD6\xD0\xCE\xC4\r\nab\r\n"},
      {"no line end added", "ab", "ab"},
      {"an empty box gives an empty file", "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh fixture for each row, so every row saves into its own empty temporary directory.
    WindowFixture fixture;
    fixture.window->setBoxText(EditBox::Results, gbk(row.results));
    // click sends BM_CLICK, so the save has finished and the file is written before the checks
    // below.
    click(fixture.window->按钮4);
    EXPECT_TRUE(std::filesystem::exists(fixture.path("b.txt")));
    EXPECT_EQ(fixture.fileBytes("b.txt"), row.bytes);
    EXPECT_TRUE(fixture.messages.texts().empty());
  }
}

// The first text is longer than the second, so any tail left from it would show in the bytes.
TEST(Save, SecondSaveReplacesTheFirst) {
  WindowFixture fixture;
  fixture.window->setBoxText(EditBox::Results, "a long first text\r\n");
  click(fixture.window->按钮4);
  fixture.window->setBoxText(EditBox::Results, "b");
  click(fixture.window->按钮4);
  EXPECT_EQ(fixture.fileBytes("b.txt"), "b");
  // Nothing half written is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fixture.directory.path()), {}), 1);
}

TEST(Save, WhatTheUserTypedIsSaved) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  // Text typed straight into 编辑框2 is saved as GBK too, with no line end added after the last
  // character.
  window.编辑框2.setText(L"typed\r\n中");
  click(window.按钮4);
  EXPECT_EQ(fixture.fileBytes("b.txt"), "typed\r\n\xD6\xD0");
}

TEST(Save, DuringARunWritesTheWordsSoFar) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  window.setBoxText(EditBox::Results, "a\r\nb\r\n");
  // The run below needs the keyword table, so the test stops here if it cannot be built.
  ASSERT_TRUE(buildKeywordTable(window.program()));
  // During row b's wait: row a's words are in, row b's are not.
  const auto save = clickWhen(window.按钮4, [&] { return fixture.service.wordRequests().size() == 2; });
  click(window.按钮3);
  EXPECT_EQ(fixture.fileBytes("b.txt"), "a\r\nb\r\na\xBC\xD7\r\na\xD2\xD2\r\n");
}

TEST(Save, FailureIsReportedWithThePathAndKeepsWhatWasThere) {
  WindowFixture fixture;
  // b.txt is a directory: no file can take its place.
  std::filesystem::create_directory(fixture.path("b.txt"));
  fixture.window->setBoxText(EditBox::Results, "kept");
  click(fixture.window->按钮4);
  // make_preferred gives the backslash form of the path. Converting it to UTF-8 matches the
  // closer's recorded texts.
  const std::string path = wideToUtf8(fixture.path("b.txt").make_preferred().wstring());
  EXPECT_EQ(fixture.messages.texts(), std::vector<std::string>{"保存失败：" + path});
  EXPECT_EQ(fixture.messages.captions(), std::vector<std::string>{"提示"});
  EXPECT_TRUE(fixture.messages.allProgramModal());
  // The failed save leaves the directory where it was.
  EXPECT_TRUE(std::filesystem::is_directory(fixture.path("b.txt")));
}

TEST(WebLink, AboutButtonAndLabelPressOpenTheProductPage) {
  WindowFixture fixture;
  TestWindow& window = *fixture.window;
  const std::vector<std::filesystem::path> page{fixture.path("about.html")};

  // TestWindow catches the shell's open, so this records about.html in the program directory and
  // starts no browser.
  click(window.按钮2);
  EXPECT_EQ(window.opened, page);

  // On the press, not the release; the right button does nothing.
  const HWND label = window.标签1.hwnd();
  PostMessageW(label, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  // The second open comes from WM_LBUTTONDOWN alone, before any release is sent.
  ASSERT_TRUE(window.processEvents());
  EXPECT_EQ(window.opened.size(), 2u);
  PostMessageW(label, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  PostMessageW(label, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  PostMessageW(label, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_TRUE(window.processEvents());
  EXPECT_EQ(window.opened.size(), 2u);
  for (const auto& opened : window.opened) EXPECT_EQ(opened, page.front());
}

}  // namespace
}  // namespace quorvane::testing
