// The Qt library window at a million keywords, as a timing program: a
// library of 1,000,000 synthetic keywords that look like real ones
// (bench/roots/synthetic_keywords.h), each with figures, opened in the real
// window. Each figure runs to the rows painted on screen, not only to the
// core's result:
//
//   first rows     from making the window with the library to the first
//                  rows painted; median of 5 windows
//   keystroke      one more character typed into the filter (a real
//                  sequence) to the table painted with its rows; median and
//                  worst of 20
//   sort by total  a click on the header to the table painted in that order;
//                  median of 5
//   jump to end    Ctrl+End in the table to the last rows painted (the first
//                  jump reads rows no one has read yet); median of 5
//   memory         resident with the window open and every row read, right
//                  after the sorts, once the groups are counted again after
//                  them, and the process's peak at the end
//   while mining   the lateness of a 5 ms timer on the window's thread while
//                  the window mines from the demo service into that library;
//                  median and worst
//
// Run a Release build on the offscreen platform, or on an X server:
//   QT_QPA_PLATFORM=offscreen build/release/bench/qt_library_window/library_window_bench [folder]
// (the library, about 110 MB, goes to the folder, by default the system's
// temporary folder, and is removed at the end).
// `library_window_bench --build-library FILE` only builds that library, for
// scripts/library-window-screenshot --million.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTreeWidget>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "bench/roots/synthetic_keywords.h"
#include "library/library_file.h"
#include "library/sqlite.h"
#include "library_window/memory_arenas.h"
#include "qt/library_window/keyword_table.h"
#include "qt/library_window/library_window.h"
#include "qt/library_window/panels.h"
#include "qt/library_window/shown_text.h"
#include "text/keyword_key.h"

namespace {

namespace fs = std::filesystem;
using quorvane::library::Database;
using quorvane::library::Statement;
using quorvane::library_window_qt::LibraryWindow;

constexpr std::uint64_t kKeywords = 1'000'000;

void buildLibrary(const fs::path& file) {
  Database database = quorvane::library::openLibrary(file, quorvane::library::OpenMode::CreateIfMissing, "write");
  Statement keyword =
      database.prepare("INSERT OR IGNORE INTO keyword (key, shown, first_seen, last_seen) VALUES (?1, ?2, ?3, ?3)");
  Statement volume = database.prepare("INSERT INTO volume (keyword, day, today, total) VALUES (?1, ?2, ?3, ?4)");
  database.execute("BEGIN");
  for (std::uint64_t i = 0; i < kKeywords; ++i) {
    const quorvane::bench::Keyword k = quorvane::bench::syntheticKeyword(i);
    keyword.reset();
    keyword.bind(1, quorvane::text::normaliseKeyword(k.text))
        .bind(2, k.text)
        .bind(3, std::int64_t{1'765'500'000} + static_cast<std::int64_t>(i % 5000));
    keyword.run();
    if (database.changes() == 0) continue;
    volume.reset();
    volume.bind(1, database.lastInsertId()).bind(2, std::string_view("2026-12-11")).bind(3, k.today).bind(4, k.total);
    volume.run();
  }
  database.execute("COMMIT");
  database.execute("PRAGMA wal_checkpoint(TRUNCATE)");
}

// Counts the table's paints and the window's results.
class Watch : public QObject {
 public:
  explicit Watch(LibraryWindow& window) : m_window(window) {
    window.table->viewport()->installEventFilter(this);
    connect(&window, &LibraryWindow::rowsTaken, this, [this] { ++results; });
  }
  int paints = 0;
  int results = 0;

  // Spins the event loop until `done`; false after `limitMs`.
  static bool until(const std::function<bool()>& done, int limitMs = 60'000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
      if (clock.elapsed() > limitMs) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
    }
    return true;
  }

  // From `action` to a result taken and the table painted after it (a
  // result that changes nothing on screen paints nothing: then to the
  // result).
  double timeToPaintedResult(const std::function<void()>& action) {
    QElapsedTimer clock;
    clock.start();
    const int resultsBefore = results;
    action();
    until([&] { return results > resultsBefore && !m_window.counts().loading; });
    const double atResult = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const int paintsAtResult = paints;
    if (!until([&] { return paints > paintsAtResult; }, 500)) return atResult;
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }

 private:
  LibraryWindow& m_window;
};

// The memory the process holds now (resident), in MiB.
double residentMiB() {
  long pages = 0;
  long resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void typeCharacter(QWidget* widget, QChar character) {
  if (character.unicode() < 0x80) {
    QTest::keyClick(widget, static_cast<char>(character.unicode()));
    return;
  }
  QInputMethodEvent commit;
  commit.setCommitString(QString(character));
  QApplication::sendEvent(widget, &commit);
}

std::unique_ptr<LibraryWindow> openWindow(const fs::path& config, const fs::path& library, double* firstRowsMs) {
  QElapsedTimer clock;
  clock.start();
  auto window = std::make_unique<LibraryWindow>(config);
  window->resize(1220, 740);
  window->show();
  Watch watch(*window);
  window->openLibrary(library);
  Watch::until([&] { return window->model->rowCount() > 0; });
  const int paints = watch.paints;
  Watch::until([&] { return watch.paints > paints; });
  if (firstRowsMs != nullptr) *firstRowsMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  return window;
}

}  // namespace

int main(int argc, char* argv[]) {
  // As the window's own main() starts.
  quorvane::library_window::useFewMemoryArenas();
  if (argc == 3 && std::string_view(argv[1]) == "--build-library") {
    buildLibrary(argv[2]);
    return 0;
  }
  QApplication application(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path(QDir::tempPath().toStdString());
  const fs::path work = folder / ("library_window_bench_" + std::to_string(QCoreApplication::applicationPid()));
  fs::create_directories(work);
  const fs::path library = work / "million.db";
  std::printf("building a library of %llu keywords in %s ...\n", static_cast<unsigned long long>(kKeywords),
              work.string().c_str());
  // In a child process, so that what building costs counts in no figure
  // of the window's.
  if (const pid_t builder = fork(); builder == 0) {
    buildLibrary(library);
    std::_Exit(0);
  } else if (int status = 0; builder < 0 || waitpid(builder, &status, 0) != builder || status != 0) {
    std::fprintf(stderr, "library_window_bench: cannot build the library\n");
    return 1;
  }

  // The first window is the one every figure after the first rows is
  // taken in, so that the memory is that of one window's life.
  const double before = residentMiB();
  std::vector<double> firstRows(1);
  auto window = openWindow(work / "config", library, &firstRows[0]);
  Watch::until([&] { return !window->counts().loading; });
  Watch watch(*window);
  // The groups of all the rows come a moment after them.
  Watch::until([&] { return window->groupsPanel->list->topLevelItemCount() > 0; });
  std::printf("memory, open     %7.1f MiB resident with every row read and grouped (%.1f MiB before the window)\n",
              residentMiB(), before);

  // A user narrowing down, character by character.
  std::vector<double> keystrokes;
  const QString typed = QStringLiteral("华为蓝牙耳机 降噪");
  for (int round = 0; keystrokes.size() < 20; ++round) {
    window->filterRow->words->clear();
    Watch::until([&] { return window->counts().shown == window->counts().inLibrary; });
    for (const QChar character : typed) {
      if (character == QLatin1Char(' ')) {
        typeCharacter(window->filterRow->words, character);
        continue;
      }
      keystrokes.push_back(watch.timeToPaintedResult([&] { typeCharacter(window->filterRow->words, character); }));
      if (keystrokes.size() == 20) break;
    }
  }
  std::printf("keystroke        median %7.1f ms  worst %7.1f ms  (of %zu)\n", median(keystrokes),
              *std::max_element(keystrokes.begin(), keystrokes.end()), keystrokes.size());
  window->filterRow->words->clear();
  Watch::until([&] { return window->counts().shown == window->counts().inLibrary; });

  QHeaderView* header = window->table->horizontalHeader();
  const int total = static_cast<int>(quorvane::library_window::Column::Total);
  // The window counts the groups again after new rows, sorted ones too; the
  // memory is read once that is done, not while a million keywords are cut.
  int groupings = 0;
  QObject::connect(window->groupsPanel->list->model(), &QAbstractItemModel::rowsInserted, [&] { ++groupings; });
  std::vector<double> sorts;
  for (int run = 0; run < 5; ++run) {
    sorts.push_back(watch.timeToPaintedResult([&] {
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(total) + 10, header->height() / 2));
    }));
  }
  std::printf("sort by total    median %7.1f ms  (of %zu)\n", median(sorts), sorts.size());
  std::printf("memory, sorting  %7.1f MiB resident right after the sorts (the groups being counted)\n", residentMiB());
  // Quiet for 8 s: the last counting of the groups is in.
  for (int seen = -1; seen != groupings;) {
    seen = groupings;
    Watch::until([&] { return groupings > seen; }, 8'000);
  }
  std::printf("memory, sorted   %7.1f MiB resident after the keystrokes and sorts\n", residentMiB());

  std::vector<double> jumps;
  window->table->setFocus();
  for (int run = 0; run < 5; ++run) {
    QTest::keyClick(window->table, Qt::Key_Home, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    const int paints = watch.paints;
    QTest::keyClick(window->table, Qt::Key_End, Qt::ControlModifier);
    Watch::until([&] { return watch.paints > paints; });
    jumps.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  std::printf("jump to end      first %7.1f ms  median %7.1f ms  (of %zu)\n", jumps.front(), median(jumps),
              jumps.size());

  // Mining from the demo service while a timer measures the window's thread.
  QProcess demo;
  demo.start(QStringLiteral(QUORVANE_DEMO_SERVICE), {QStringLiteral("--port"), QStringLiteral("0")});
  if (demo.waitForReadyRead(10'000)) {
    const QRegularExpressionMatch port = QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)"))
                                             .match(QString::fromUtf8(demo.readAllStandardOutput()));
    window->setMiningHost("127.0.0.1:" + port.captured(1).toStdString());
    window->miningPanel->seeds->setPlainText(QStringLiteral("手机\n电脑\n耳机"));
    window->miningPanel->depth->setValue(4);
    window->miningPanel->pause->setValue(0);
    window->miningPanel->withVolumes->setChecked(true);
    std::vector<double> lateness;
    QElapsedTimer between;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      lateness.push_back(std::max(0.0, static_cast<double>(between.nsecsElapsed()) / 1e6 - 5.0));
      between.restart();
    });
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(window->miningPanel->start, Qt::LeftButton);
    between.start();
    tick.start();
    Watch::until([&] { return !window->mining() || clock.elapsed() > 20'000; }, 30'000);
    if (window->mining()) QTest::mouseClick(window->miningPanel->stop, Qt::LeftButton);
    Watch::until([&] { return !window->mining(); });
    tick.stop();
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    std::printf("while mining     timer late by median %5.1f ms  worst %6.1f ms  (%zu ticks, %.1f s, %s)\n",
                median(lateness), *std::max_element(lateness.begin(), lateness.end()), lateness.size(), seconds,
                window->miningPanel->counts->text().toStdString().c_str());
    demo.terminate();
    demo.waitForFinished(10'000);
  } else {
    std::printf("while mining     (the demo service did not start)\n");
  }

  window.reset();
  for (int run = 1; run < 5; ++run) {
    firstRows.push_back(0);
    openWindow(work / "config", library, &firstRows.back());
  }
  std::printf("first rows       median %7.1f ms  (of %zu windows)\n", median(firstRows), firstRows.size());

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory      %7.1f MiB (mining included)\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return 0;
}
