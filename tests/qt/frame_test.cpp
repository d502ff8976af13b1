// The window's outer size under a real window manager, whose frame is known
// only after the window is mapped. Runs under with-window-manager.

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

#include "qt/main_window.h"
#include "tests/qt/gui_support.h"

namespace quorvane::testing {
namespace {

TEST(WindowFrame, OuterSizeIsFixedFrameIncludedAndCentred) {
  QTemporaryDir directory;
  MainWindow window(directory.path());
  window.showCentred();
  ASSERT_TRUE(waitUntil([&] { return !window.windowHandle()->frameMargins().isNull(); }, 10'000))
      << "the window manager never framed the window";
  // Let the manager apply the fitted size and the centred place before
  // measuring: on a loaded machine the move can come a moment after the frame.
  const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  waitUntil(
      [&] {
        return window.frameGeometry().size() == QSize(277, 413) &&
               (window.frameGeometry().center() - centre).manhattanLength() <= 2;
      },
      10'000);

  const QMargins frame = window.windowHandle()->frameMargins();
  EXPECT_EQ(window.frameGeometry().size(), QSize(277, 413));
  EXPECT_EQ(window.size(), QSize(277 - frame.left() - frame.right(), 413 - frame.top() - frame.bottom()));
  EXPECT_LE((window.frameGeometry().center() - centre).manhattanLength(), 2);
}

}  // namespace
}  // namespace quorvane::testing

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
