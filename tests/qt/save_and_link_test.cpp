// Save writes b.txt; the web link opens the product's page.

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "commands/commands.h"
#include "tests/qt/gui_support.h"

namespace quorvane::testing {
namespace {

// Save writes the box as GBK with each LF turned into CR LF and adds no line end of its own; an
// empty box still creates an empty b.txt, and success shows no message.
TEST(Save, WritesExactlyTheResultsBox) {
  const struct {
    const char* name;
    QString results;
    QByteArray bytes;
  } rows[] = {
      {"words in GBK with CR LF", "中文\nab\n", "\xD6\xD0\xCE\xC4\r\nab\r\n"},
      {"no line end added", "ab", "ab"},
      {"an empty box gives an empty file", "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    WindowFixture fixture;
    fixture.window->编辑框2->setPlainText(row.results);
    QTest::mouseClick(fixture.window->按钮4, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(fixture.path("b.txt")));
    EXPECT_EQ(fixture.fileBytes("b.txt"), row.bytes);
    EXPECT_TRUE(fixture.messages.texts().isEmpty());
  }
}

// The shorter second text leaves just "b", with nothing of the longer first one after it.
TEST(Save, SecondSaveReplacesTheFirst) {
  WindowFixture fixture;
  fixture.window->编辑框2->setPlainText("a long first text\n");
  QTest::mouseClick(fixture.window->按钮4, Qt::LeftButton);
  fixture.window->编辑框2->setPlainText("b");
  QTest::mouseClick(fixture.window->按钮4, Qt::LeftButton);
  EXPECT_EQ(fixture.fileBytes("b.txt"), QByteArray("b"));
}

// Save is pressed once the second word request has gone out, during row b's wait, so b.txt holds
// the list's "a" and "b" plus row a's two words in GBK and none of row b's.
TEST(Save, DuringARunWritesTheWordsSoFar) {
  WindowFixture fixture;
  MainWindow& window = *fixture.window;
  window.编辑框2->setPlainText("a\nb\n");
  ASSERT_TRUE(buildKeywordTable(window.program()));
  // During row b's wait: row a's words are in, row b's are not.
  clickWhen(window.按钮4, [&] { return fixture.service.wordRequests().size() == 2; });
  QTest::mouseClick(window.按钮3, Qt::LeftButton);
  EXPECT_EQ(fixture.fileBytes("b.txt"), QByteArray("a\r\nb\r\na\xBC\xD7\r\na\xD2\xD2\r\n"));
}

// The failure message is the prefix followed by the path in native separators, with the caption
// 提示.
TEST(Save, FailureIsReportedWithThePath) {
  WindowFixture fixture;
  // b.txt is a directory: no user, root included, can write it as a file.
  ASSERT_TRUE(QDir(fixture.directory.path()).mkdir("b.txt"));
  fixture.window->编辑框2->setPlainText("kept");
  QTest::mouseClick(fixture.window->按钮4, Qt::LeftButton);
  EXPECT_EQ(fixture.messages.texts(), QStringList{"保存失败：" + QDir::toNativeSeparators(fixture.path("b.txt"))});
  EXPECT_EQ(fixture.messages.captions(), QStringList{"提示"});
}

// Owner read and execute only, so no file can be created in the directory; write permission is
// given back right after the click, before any check.
TEST(Save, IntoAReadOnlyDirectoryIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  WindowFixture fixture;
  QFile::setPermissions(fixture.directory.path(), QFile::ReadOwner | QFile::ExeOwner);
  QTest::mouseClick(fixture.window->按钮4, Qt::LeftButton);
  QFile::setPermissions(fixture.directory.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(fixture.messages.count("保存失败：" + QDir::toNativeSeparators(fixture.path("b.txt"))), 1);
}

// Lowers the largest file this process may write, as a full disk or a quota
// would stop it, and puts the limit back afterwards.
class FileSizeLimit {
 public:
  // Saves the current limits, then lowers only the soft limit; the hard limit stays as it was, so
  // the destructor can raise the soft one back.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_saved);
    // Without this the default action of SIGXFSZ would end the test process.
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead
    rlimit lowered = m_saved;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // Puts back both limits read in the constructor.
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  // The limits in force before the constructor lowered them.
  rlimit m_saved{};
};

// A 20000-byte b.txt exists, then a 100000-character save runs under a 16 KiB limit: the save
// fails, the earlier bytes stay whole and b.txt is the only file left in the directory.
TEST(Save, ThatRunsOutOfRoomKeepsTheEarlierFileWhole) {
  WindowFixture fixture;
  const QByteArray earlier(20'000, 'e');
  {
    QFile file(fixture.path("b.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(earlier);
  }
  fixture.window->编辑框2->setPlainText(QString(100'000, QLatin1Char('n')));
  {
    // The limit covers only the click; leaving the scope restores it before the file is read back.
    const FileSizeLimit limit(16 * 1024);
    QTest::mouseClick(fixture.window->按钮4, Qt::LeftButton);
  }
  EXPECT_EQ(fixture.fileBytes("b.txt"), earlier);
  EXPECT_EQ(fixture.messages.count("保存失败：" + QDir::toNativeSeparators(fixture.path("b.txt"))), 1);
  // Nothing half written is left beside it.
  EXPECT_EQ(QDir(fixture.directory.path()).entryList(QDir::Files), (QStringList{"b.txt"}));
}

// b.txt is a symbolic link to another file; after the save it is a plain file holding "ours", and
// the linked file still holds "theirs".
TEST(Save, ReplacesALinkNotTheFileItPointsTo) {
  WindowFixture fixture;
  const QString target = fixture.path("kept-elsewhere.txt");
  {
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("theirs");
  }
  ASSERT_TRUE(QFile::link(target, fixture.path("b.txt")));
  fixture.window->编辑框2->setPlainText("ours");
  QTest::mouseClick(fixture.window->按钮4, Qt::LeftButton);
  EXPECT_TRUE(fixture.messages.texts().isEmpty());
  EXPECT_FALSE(QFileInfo(fixture.path("b.txt")).isSymLink());
  EXPECT_EQ(fixture.fileBytes("b.txt"), QByteArray("ours"));
  EXPECT_EQ(fixture.fileBytes("kept-elsewhere.txt"), QByteArray("theirs"));
}

// Takes the addresses the program asks the desktop to open, so no browser
// starts.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  // Registers this object's open slot for the file scheme, so opening a file URL through
  // QDesktopServices lands in urls; the destructor unregisters it so later tests are not affected.
  UrlCatcher() { QDesktopServices::setUrlHandler("file", this, "open"); }
  ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
  QList<QUrl> urls;

 public slots:
  void open(const QUrl& url) { urls.append(url); }
};

// The About button and a left press on the caption label each open about.html in the fixture
// directory as a file URL.
TEST(WebLink, AboutButtonAndLabelPressOpenTheProductPage) {
  WindowFixture fixture;
  UrlCatcher catcher;
  const QUrl page = QUrl::fromLocalFile(fixture.path("about.html"));

  QTest::mouseClick(fixture.window->按钮2, Qt::LeftButton);
  EXPECT_EQ(catcher.urls, QList<QUrl>{page});

  // On the press, not the release; the right button does nothing.
  QTest::mousePress(fixture.window->标签1, Qt::LeftButton);
  // Checked after the press and before the release, showing the press alone opened the page.
  EXPECT_EQ(catcher.urls.size(), 2);
  QTest::mouseRelease(fixture.window->标签1, Qt::LeftButton);
  QTest::mouseClick(fixture.window->标签1, Qt::RightButton);
  EXPECT_EQ(catcher.urls, (QList<QUrl>{page, page}));
}

}  // namespace
}  // namespace quorvane::testing

#include "save_and_link_test.moc"
