// The library window on Linux with its real widgets, offscreen, over real
// library files made by the library code and a scripted keyword service on
// 127.0.0.1.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <thread>

#include "library/file_keyword_store.h"
#include "library/library_file.h"
#include "i18n/translate.h"
#include "library_window/shown_texts.h"
#include "library_window/texts.h"
#include "qt/library_window/file_dialogs.h"
#include "qt/library_window/keyword_table.h"
#include "qt/library_window/library_window.h"
#include "qt/library_window/panels.h"
#include "qt/library_window/shown_text.h"
#include "tests/support/keyword_server.h"
#include "tests/support/temp_files.h"

namespace quorvane::library_window_qt {
namespace {

namespace texts = library_window::texts;
using quorvane::testing::TempFolder;

constexpr int kWaitMs = 20'000;

struct Figures {
  const char* keyword;
  std::int64_t today;
  std::int64_t total;  // 0: no figures
};

// One seed and what its answer gave, some with the day's figures: awkward
// ones too (a blank inside, full-width letters, Latin in two cases).
constexpr Figures kWords[] = {
    {"手机壳", 50, 9000},  {"手机支架", 5, 300}, {"苹果手机", 80, 12000}, {"华为手机", 70, 11000},
    {"二手手机", 0, 0},    {"手机壳 硅胶", 0, 0}, {"ＡＢＣ手机", 0, 0},    {"Phone Case", 3, 40},
};
constexpr int kLibraryRows = 1 + static_cast<int>(std::size(kWords));

// A library as a mining run leaves it.
void makeLibrary(const std::filesystem::path& file) {
  library::Database database = library::openLibrary(file, library::OpenMode::CreateIfMissing, "make");
  library::FileKeywordStore store(database);
  store.see("手机");
  std::vector<std::string> words;
  for (const Figures& word : kWords) words.emplace_back(word.keyword);
  store.recordWords("手机", words);
  for (const Figures& word : kWords) {
    store.see(word.keyword);
    if (word.total > 0) store.recordVolumes(word.keyword, "2026-12-01", {word.today, word.total});
  }
  store.commit();
}

// Types `text` as a user does: ASCII on the keyboard, the rest one
// character at a time through the input method, as a Chinese one commits it.
void type(QWidget* widget, const QString& text) {
  for (const QChar character : text) {
    if (character.unicode() < 0x80) {
      QTest::keyClick(widget, static_cast<char>(character.unicode()));
      continue;
    }
    QInputMethodEvent commit;
    commit.setCommitString(QString(character));
    QApplication::sendEvent(widget, &commit);
  }
}

// Presses OK on every message box, keeping its text.
class MessageCloser {
 public:
  MessageCloser() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      texts << box->text();
      box->button(QMessageBox::Ok)->click();
    });
    m_timer.start(5);
  }
  QStringList texts;

 private:
  QTimer m_timer;
};

class LibraryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    makeLibrary(library);
    window.resize(1180, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  void TearDown() override {
    EXPECT_EQ(messages.texts.size(), expectedMessages) << messages.texts.join(QLatin1Char('\n')).toStdString();
  }

  void openLibrary() {
    ASSERT_TRUE(window.openLibrary(library));
    ASSERT_TRUE(settled(kLibraryRows));
  }

  // The table shows `rows` rows, all read.
  bool settled(int rows) {
    return QTest::qWaitFor(
        [&] {
          const library_window::RowCounts counts = window.counts();
          return !counts.loading && window.model->rowCount() == rows;
        },
        kWaitMs);
  }

  QStringList shownKeywords() const {
    QStringList keywords;
    for (int row = 0; row < window.model->rowCount(); ++row) keywords << window.model->keyword(row);
    return keywords;
  }

  int rowOf(const QString& keyword) const { return static_cast<int>(shownKeywords().indexOf(keyword)); }

  void clickHeader(library_window::Column column) {
    QHeaderView* header = window.table->horizontalHeader();
    const int section = static_cast<int>(column);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
  }

  // The totals of the rows that have figures, in table order.
  std::vector<qint64> shownTotals() const {
    std::vector<qint64> totals;
    for (int row = 0; row < window.model->rowCount(); ++row) {
      QString text = window.model->index(row, static_cast<int>(library_window::Column::Total)).data().toString();
      if (!text.isEmpty()) totals.push_back(text.remove(QLatin1Char(',')).toLongLong());
    }
    return totals;
  }

  // Opens the table's context menu on `row` and chooses `entry` by keyboard.
  void chooseFromTableMenu(int row, std::string_view entry) {
    window.table->selectRow(row);
    QTimer::singleShot(50, [entry] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      for (QAction* action : menu->actions()) {
        if (action->text() == qtText(entry)) menu->setActiveAction(action);
      }
      QTest::keyClick(menu, Qt::Key_Return);
    });
    const QRect cell = window.table->visualRect(window.model->index(row, 0));
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                            window.table->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(window.table->viewport(), &event);
  }

  TempFolder folder;
  MessageCloser messages;
  qsizetype expectedMessages = 0;
  std::filesystem::path library = folder / "词库.db";
  LibraryWindow window{folder / "config"};
};

TEST_F(LibraryWindowTest, FiltersAsYouTypeAndSortsByHeaderClicks) {
  openLibrary();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("词库.db - ") + qtText(texts::kProgram));
  EXPECT_TRUE(window.statusCounts->text().contains(QString::number(kLibraryRows)))
      << window.statusCounts->text().toStdString();

  type(window.filterRow->words, QStringLiteral("手机 壳"));
  ASSERT_TRUE(settled(2));
  const QStringList found = shownKeywords();
  EXPECT_EQ(QSet<QString>(found.begin(), found.end()),
            (QSet<QString>{QStringLiteral("手机壳"), QStringLiteral("手机壳 硅胶")}));

  window.filterRow->words->clear();
  type(window.filterRow->minTotal, QStringLiteral("1000"));
  ASSERT_TRUE(settled(3));  // 9000, 12000, 11000
  window.filterRow->minTotal->clear();
  ASSERT_TRUE(settled(kLibraryRows));
  QTest::mouseClick(window.filterRow->onlyWithFigures, Qt::LeftButton);
  ASSERT_TRUE(settled(5));
  QTest::mouseClick(window.filterRow->onlyWithFigures, Qt::LeftButton);
  ASSERT_TRUE(settled(kLibraryRows));

  // The first click on a column of figures shows the biggest first, the
  // second reverses.
  clickHeader(library_window::Column::Total);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.model->keyword(0) == QStringLiteral("苹果手机"); }, kWaitMs));
  std::vector<qint64> totals = shownTotals();
  EXPECT_TRUE(std::is_sorted(totals.rbegin(), totals.rend()));
  clickHeader(library_window::Column::Total);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        totals = shownTotals();
        return totals.size() == 5 && std::is_sorted(totals.begin(), totals.end());
      },
      kWaitMs));
  clickHeader(library_window::Column::Keyword);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QStringList keywords = shownKeywords();
        return keywords.size() == kLibraryRows && rowOf(QStringLiteral("Phone Case")) == 0;
      },
      kWaitMs))
      << shownKeywords().join(QLatin1Char(' ')).toStdString();

  // The keyboard sorts as the header does: Ctrl+4 is 总搜索量, biggest first,
  // and again reverses. The keyword selected before stays selected, where
  // the sort put it.
  window.table->setFocus();
  const QModelIndex huawei = window.model->index(rowOf(QStringLiteral("华为手机")), 0);
  window.table->selectionModel()->setCurrentIndex(huawei, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QTest::keyClick(window.table, Qt::Key_4, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.model->keyword(0) == QStringLiteral("苹果手机"); }, kWaitMs));
  EXPECT_EQ(window.model->keyword(window.table->selectionModel()->currentIndex().row()), QStringLiteral("华为手机"));
  EXPECT_EQ(window.table->selectionModel()->selectedRows().size(), 1);
  QTest::keyClick(window.table, Qt::Key_4, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        totals = shownTotals();
        return totals.size() == 5 && std::is_sorted(totals.begin(), totals.end());
      },
      kWaitMs));
}

TEST_F(LibraryWindowTest, NegativeWordsHideRowsAndRemovingThemBringsThemBack) {
  openLibrary();

  // From the panel: 壳 hides both cases.
  type(window.negativePanel->input, QStringLiteral("壳"));
  QTest::mouseClick(window.negativePanel->add, Qt::LeftButton);
  ASSERT_EQ(window.negativePanel->list->count(), 1) << window.statusBar()->currentMessage().toStdString();
  ASSERT_TRUE(settled(kLibraryRows - 2));
  EXPECT_EQ(rowOf(QStringLiteral("手机壳")), -1);
  EXPECT_EQ(window.counts().hidden, 2U);
  EXPECT_EQ(window.statusCounts->text(),
            QStringLiteral("词库共 %1 个关键词，显示 %1 个（否定词隐藏 2 个）").arg(kLibraryRows - 2));

  // From the table's context menu: the selected keyword.
  chooseFromTableMenu(rowOf(QStringLiteral("二手手机")), texts::kAddAsNegative);
  ASSERT_EQ(window.negativePanel->list->count(), 2);
  ASSERT_TRUE(settled(kLibraryRows - 3));
  EXPECT_EQ(rowOf(QStringLiteral("二手手机")), -1);

  // Adding a word twice changes nothing.
  type(window.negativePanel->input, QStringLiteral("壳"));
  QTest::keyClick(window.negativePanel->input, Qt::Key_Return);
  EXPECT_EQ(window.negativePanel->list->count(), 2);

  // Removing brings them back: nothing was deleted.
  window.negativePanel->list->selectAll();
  QTest::mouseClick(window.negativePanel->remove, Qt::LeftButton);
  EXPECT_EQ(window.negativePanel->list->count(), 0);
  ASSERT_TRUE(settled(kLibraryRows));
  EXPECT_EQ(window.counts().hidden, 0U);
}

TEST_F(LibraryWindowTest, ClickingAGroupFiltersTheTableToItAndAllBringsEveryRowBack) {
  openLibrary();
  QTreeWidget* groups = window.groupsPanel->list;
  ASSERT_TRUE(QTest::qWaitFor([&] { return groups->topLevelItemCount() > 1; }, kWaitMs));
  EXPECT_EQ(groups->topLevelItem(0)->text(0), qtText(texts::kAllGroups));
  EXPECT_EQ(groups->topLevelItem(0)->text(1).toInt(), kLibraryRows);

  QTreeWidgetItem* group = groups->topLevelItem(1);
  const int members = group->text(1).toInt();
  ASSERT_GT(members, 0);
  ASSERT_LT(members, kLibraryRows);
  QTest::mouseClick(groups->viewport(), Qt::LeftButton, {}, groups->visualItemRect(group).center());
  ASSERT_TRUE(settled(members));
  for (const QString& keyword : shownKeywords()) {
    EXPECT_TRUE(keyword.contains(group->text(0))) << keyword.toStdString() << " in " << group->text(0).toStdString();
  }
  // The list stays as it was, so that another group can be chosen.
  EXPECT_GT(groups->topLevelItemCount(), 1);

  QTest::mouseClick(groups->viewport(), Qt::LeftButton, {}, groups->visualItemRect(groups->topLevelItem(0)).center());
  ASSERT_TRUE(settled(kLibraryRows));
}

TEST_F(LibraryWindowTest, MinesWhileTheTableStaysUsableAndStopKeepsWhatWasFetched) {
  openLibrary();
  testing::KeywordServer service;
  std::atomic<bool> release{false};
  // The second request waits until the test lets it go: the run is then
  // surely in progress while the test looks at the window.
  service.setWordsBody([&](const std::string& keyword, int) {
    if (keyword == "新词甲") {
      for (int waited = 0; !release && waited < kWaitMs; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return testing::wordsAnswer({keyword + "甲", keyword + "乙"});
  });
  window.setMiningHost(service.server().hostAndPort());

  window.miningPanel->seeds->setPlainText(QStringLiteral("新词"));
  window.miningPanel->depth->setValue(3);
  window.miningPanel->pause->setValue(0);
  QTest::mouseClick(window.miningPanel->start, Qt::LeftButton);
  ASSERT_TRUE(window.mining());
  EXPECT_FALSE(window.miningPanel->start->isEnabled());

  // The first answer's keywords come into the table during the run, and the
  // filter follows typing meanwhile.
  ASSERT_TRUE(settled(kLibraryRows + 3));
  EXPECT_TRUE(window.mining());
  type(window.filterRow->words, QStringLiteral("新词"));
  ASSERT_TRUE(settled(3));
  EXPECT_TRUE(window.mining());
  EXPECT_TRUE(window.miningPanel->counts->text().startsWith(QStringLiteral("关键词 "))) << window.miningPanel->counts->text().toStdString();

  QTest::mouseClick(window.miningPanel->stop, Qt::LeftButton);
  release = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.mining(); }, kWaitMs));
  // The request in flight was answered and kept; nothing went out after it.
  ASSERT_TRUE(settled(5));
  EXPECT_NE(rowOf(QStringLiteral("新词甲乙")), -1) << shownKeywords().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(service.wordRequests(), (std::vector<std::string>{"新词", "新词甲"}));
  EXPECT_TRUE(window.miningPanel->start->isEnabled());
  EXPECT_FALSE(window.miningPanel->stop->isEnabled());

  // A service pushing back shows in the counts with the rate it brought the run to.
  library_window::MiningProgress slowed;
  slowed.refusals = 3;
  slowed.slowedTo = 18.2;
  window.miningPanel->showProgress({library_window::progressLine(slowed), 0});
  EXPECT_TRUE(window.miningPanel->counts->text().endsWith(QStringLiteral("拒绝 3  已减速至 18.2 次/秒")))
      << window.miningPanel->counts->text().toStdString();
}

namespace {

// The keyword column of an export, read back as a spreadsheet program reads
// it, header first.
QStringList csvKeywords(const std::filesystem::path& file) {
  QStringList keywords;
  for (const QString& line : QString::fromUtf8(testing::readFile(file)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    QString first = line.section(QLatin1Char(','), 0, 0);
    first.remove(QChar(0xFEFF));
    if (first.startsWith(QLatin1Char('"'))) first = first.mid(1, first.size() - 2);
    keywords << first;
  }
  return keywords;
}

// The workbook's first sheet through `unzip`, its cells in column A as text,
// whether written inline or as shared strings.
QStringList xlsxKeywords(const std::filesystem::path& file) {
  const auto member = [&](const char* name) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), fromPath(file), QLatin1String(name)});
    unzip.waitForFinished(kWaitMs);
    return unzip.readAllStandardOutput();
  };
  QStringList shared;
  for (QXmlStreamReader xml(member("xl/sharedStrings.xml")); !xml.atEnd();) {
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
      shared << xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
  }
  QStringList keywords;
  QXmlStreamReader xml(member("xl/worksheets/sheet1.xml"));
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("c")) continue;
    const QXmlStreamAttributes attributes = xml.attributes();
    if (!attributes.value(QLatin1String("r")).startsWith(QLatin1Char('A'))) continue;
    const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    keywords << (attributes.value(QLatin1String("t")) == QLatin1String("s") ? shared.value(text.toInt()) : text);
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return keywords;
}

}  // namespace

TEST_F(LibraryWindowTest, ExportsWhatTheTableShowsInItsOrder) {
  openLibrary();
  type(window.filterRow->words, QStringLiteral("手机"));
  QTest::mouseClick(window.filterRow->onlyWithFigures, Qt::LeftButton);
  ASSERT_TRUE(settled(4));
  clickHeader(library_window::Column::Total);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.model->keyword(0) == QStringLiteral("苹果手机"); }, kWaitMs));
  const QStringList shown = shownKeywords();

  const struct {
    const char* file;
    QStringList (*read)(const std::filesystem::path&);
  } forms[] = {{"导出.csv", csvKeywords}, {"导出.xlsx", xlsxKeywords}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.file);
    const std::filesystem::path target = folder / form.file;
    answerNextFileDialog(fromPath(target));
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.jobRunning(); }, kWaitMs));
    QStringList keywords = form.read(target);
    ASSERT_FALSE(keywords.isEmpty());
    keywords.removeFirst();  // the header
    EXPECT_EQ(keywords, shown) << keywords.join(QLatin1Char('|')).toStdString();
  }
}

TEST_F(LibraryWindowTest, EveryControlIsNamedAndTabReachesIt) {
  openLibrary();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  // The controls a user works: every one has a name a screen reader says.
  std::set<QWidget*> controls;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                         qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
                         qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QProgressBar*>(widget);
    // The parts inside a control (a spin box's edit, a box's clear button, a
    // table's corner) are the control's own.
    bool part = qobject_cast<QHeaderView*>(widget) != nullptr;
    for (QWidget* owner = widget->parentWidget(); owner != nullptr && owner != &window; owner = owner->parentWidget()) {
      if (qobject_cast<QAbstractSpinBox*>(owner) || qobject_cast<QAbstractItemView*>(owner) ||
          qobject_cast<QLineEdit*>(owner)) {
        part = true;
      }
    }
    if (!control || part || !widget->isVisible()) continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty())
        << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    if (widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) controls.insert(widget);
  }
  EXPECT_GE(controls.size(), 20U);

  // Tab from the filter box goes round every one of them.
  window.filterRow->words->setFocus();
  std::set<QWidget*> reached;
  for (int press = 0; press < 100; ++press) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    if (qobject_cast<QAbstractSpinBox*>(focus->parentWidget())) focus = focus->parentWidget();
    reached.insert(focus);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  for (QWidget* control : controls) {
    EXPECT_TRUE(reached.count(control)) << "Tab never reaches " << control->objectName().toStdString();
  }

  // Ctrl+F brings the cursor back to the filter from anywhere.
  window.miningPanel->seeds->setFocus();
  QTest::keyClick(window.miningPanel->seeds, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), window.filterRow->words);
}

TEST_F(LibraryWindowTest, StartsWithTheLibraryOpenedLast) {
  openLibrary();
  LibraryWindow next(folder / "config");
  next.openAtStart(std::nullopt);
  EXPECT_TRUE(next.hasLibrary());
  EXPECT_EQ(next.windowTitle(), window.windowTitle());
}

TEST_F(LibraryWindowTest, ABadFileGetsAMessageNamingItAndStaysAsItWas) {
  const std::filesystem::path bad = folder / "不是词库.db";
  const std::string bytes = "keyword,total\n手机,12\n";
  testing::writeFile(bad, bytes);

  expectedMessages = 2;
  window.openAtStart(bad);
  ASSERT_EQ(messages.texts.size(), 1);
  EXPECT_TRUE(messages.texts.front().contains(QStringLiteral("不是词库.db"))) << messages.texts.front().toStdString();
  EXPECT_FALSE(window.hasLibrary());
  EXPECT_EQ(window.windowTitle(), qtText(texts::kProgram));
  EXPECT_EQ(testing::readFile(bad), bytes);

  // A good library then opens, and a bad one after it leaves it open.
  openLibrary();
  window.openAtStart(bad);
  EXPECT_EQ(messages.texts.size(), 2);
  EXPECT_TRUE(window.hasLibrary());
  EXPECT_EQ(window.model->rowCount(), kLibraryRows);
}

TEST(LibraryWindowLanguage, SpeaksEnglishOutsideAChineseEnvironment) {
  struct English {
    English() { i18n::useLanguage(i18n::Language::English); }
    ~English() { i18n::useLanguage(i18n::Language::Chinese); }
  } english;
  TempFolder folder;
  LibraryWindow window{folder / "config"};
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorvane Library"));
  EXPECT_EQ(window.menuBar()->actions().front()->text(), QStringLiteral("&File"));
  EXPECT_EQ(window.filterRow->words->accessibleName(), QStringLiteral("Filter"));
  EXPECT_EQ(window.miningPanel->start->text(), QStringLiteral("Start mining"));
  EXPECT_EQ(window.statusCounts->text(),
            QStringLiteral("No library is open. Open one or make a new one from the File menu."));
}

}  // namespace
}  // namespace quorvane::library_window_qt

int main(int argc, char* argv[]) {
  // The window's tests read its Chinese captions; one test switches to English.
  quorvane::i18n::useLanguage(quorvane::i18n::Language::Chinese);
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
