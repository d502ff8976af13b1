// Costs of the commands beyond the waits they prescribe, against a keyword
// service on 127.0.0.1 that answers at once.
//
//   pumpDelay        CPU time of a 100 ms wait (it must sleep, not spin)
//   reload           a 1,000,000-line scratch file read back with event
//                    processing after each line, against the same reading
//                    without it
//   long-tail row    wall and CPU time per row beyond the 100 ms + 2 ms waits,
//                    with an empty results box and with 500,000 lines in it,
//                    against the demo service
//   Query            wall time of a Query with a 1,000-word answer beyond its
//                    300 ms of waits
//   large answers    a Query's time to a.txt with answers of 1,000, 3,000 and
//                    10,000 words, the same answers the Windows program's
//                    benchmark asks for (bench/win32/win32_bench.cpp)
//   long line        a word with no blank, of up to 1,000,000 characters, set
//                    into the boxes that wrap, and read back
//
// Run a Release build on the offscreen platform:
//   QT_QPA_PLATFORM=offscreen build/release/bench/qt/app_bench [pump|query|large|long-line|reload|run]

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "commands/commands.h"
#include "qt/event_wait.h"
#include "qt/main_window.h"
#include "service/keyword_service.h"
#include "tests/support/keyword_server.h"
#include "tests/support/scripted_server.h"
#include "text/line_reader.h"

namespace {

using quorvane::MainWindow;
using Clock = std::chrono::steady_clock;

// The main window, noting when a Query has written a.txt: the keyword-table
// stage processes events first right after it.
class TimedWindow : public MainWindow {
 public:
  using MainWindow::MainWindow;

  [[nodiscard]] bool processEvents() override {
    if (!scratchFileWritten) scratchFileWritten = Clock::now();
    return MainWindow::processEvents();
  }

  std::optional<Clock::time_point> scratchFileWritten;
};

double cpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string wordsAnswer(const std::string& seed, int count) {
  std::string body = "{\"status\":0,\"data\":{\"group\":[";
  for (int i = 0; i < count; ++i) body += "{\"word\":\"" + seed + std::to_string(i) + "\",\"total\":1},";
  return body + "]}}";
}

// Presses OK on the run's closing message as soon as it shows, without a
// polling timer that would add its own wake-ups to every figure.
class MessageDismisser : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* box = qobject_cast<QMessageBox*>(watched)) {
        QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
      }
    }
    return false;
  }
};

void benchPumpDelay() {
  std::vector<double> cpu;
  std::vector<double> wall;
  for (int i = 0; i < 15; ++i) {
    QElapsedTimer timer;
    timer.start();
    const double before = cpuMilliseconds();
    quorvane::waitDispatching(100);
    cpu.push_back(cpuMilliseconds() - before);
    wall.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  std::printf("pumpDelay(100): wall %.2f ms, CPU %.3f ms per call; CPU / 5 ms target: %.3f\n", median(wall),
              median(cpu), median(cpu) / 5.0);
}

void benchReload(MainWindow& window, const QString& directory) {
  constexpr int kLines = 1'000'000;
  const QString path = directory + "/scratch.txt";
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    QByteArray bytes;
    for (int i = 0; i < kLines; ++i) bytes += "\xB9\xD8\xBC\xFC\xB4\xCA" + QByteArray::number(i) + "\r\n";
    file.write(bytes);
  }

  std::vector<double> withEvents;
  std::vector<double> without;
  for (int round = 0; round < 5; ++round) {
    QElapsedTimer timer;
    timer.start();
    (void)quorvane::reloadKeywordTable(window.program(), std::filesystem::path(QFile::encodeName(path).toStdString()));
    withEvents.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);

    // The same reading and the same table, without the event processing.
    timer.restart();
    std::vector<quorvane::KeywordEntry> table;
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    std::string buffer;
    std::size_t position = 0;
    bool atEnd = false;
    for (;;) {
      const auto cut = quorvane::cutLine(std::string_view(buffer).substr(position), atEnd);
      if (cut) {
        position += cut->consumed;
        if (!cut->line.empty()) table.push_back({std::string(cut->line)});
        continue;
      }
      if (atEnd) break;
      buffer.erase(0, position);
      position = 0;
      const std::size_t kept = buffer.size();
      buffer.resize(kept + 65536);
      const std::size_t got = std::fread(buffer.data() + kept, 1, 65536, file);
      buffer.resize(kept + got);
      atEnd = got == 0;
    }
    std::fclose(file);
    without.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    if (table.size() != window.program().keywordTable.size()) std::printf("reload: tables differ!\n");
  }
  std::printf("reload of %d lines: %.0f lines/s with event processing, %.0f lines/s without; cost ratio %.2f\n",
              kLines, kLines / median(withEvents), kLines / median(without), median(withEvents) / median(without));
}

struct RowCost {
  double wallBeyondWaits;
  double cpu;
};

// Runs over a list of rows with `preloadLines` already in the results box:
// the median, over several runs, of each run's mean cost per row.
RowCost benchRun(MainWindow& window, int preloadLines) {
  constexpr int kRows = 16;
  constexpr int kRuns = 5;
  constexpr double kPrescribedWaits = 102.0;
  QString rows;
  for (int i = 0; i < kRows; ++i) rows += "k" + QString::number(i) + '\n';
  window.编辑框2->setPlainText(rows);
  (void)quorvane::buildKeywordTable(window.program());
  if (preloadLines > 0) {
    QString lines;
    lines.reserve(preloadLines * 8);
    for (int i = 0; i < preloadLines; ++i) lines += "w" + QString::number(i) + '\n';
    window.编辑框2->setPlainText(lines);
  }
  std::vector<double> walls;
  std::vector<double> cpus;
  for (int run = 0; run < kRuns; ++run) {
    window.program().crawlCursor = 0;
    QElapsedTimer timer;
    timer.start();
    const double before = cpuMilliseconds();
    QTest::mouseClick(window.按钮3, Qt::LeftButton);
    cpus.push_back((cpuMilliseconds() - before) / kRows);
    walls.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6 / kRows - kPrescribedWaits);
  }
  return {median(walls), median(cpus)};
}

void benchLongTail(MainWindow& window) {
  const RowCost empty = benchRun(window, 0);
  const RowCost full = benchRun(window, 500'000);
  std::printf("long-tail row beyond its 102 ms of waits: %.2f ms (empty box), %.2f ms (500,000 lines); "
              "ratio %.2f; target < 2 ms\n",
              empty.wallBeyondWaits, full.wallBeyondWaits, full.wallBeyondWaits / std::max(empty.wallBeyondWaits, 0.01));
  std::printf("long-tail row CPU: %.2f ms (empty box), %.2f ms (500,000 lines); target < 5 ms\n", empty.cpu,
              full.cpu);
}

void benchQuery(MainWindow& window) {
  std::vector<double> beyond;
  for (int i = 0; i < 7; ++i) {
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(window.按钮1, Qt::LeftButton);
    beyond.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6 - 300.0);
  }
  std::printf("Query with a 1,000-word answer beyond its 300 ms of waits: %.2f ms; / 10 ms target: %.2f\n",
              median(beyond), median(beyond) / 10.0);
}

// A word with no blank ("长尾" over and over) as the whole text of the
// results box and of the scratch box, both of which wrap their lines, with
// the layout and paint of the shown box that follow; then read back.
void benchLongLine(MainWindow& window) {
  std::printf("A word with no blank set into a box that wraps (median of 3), and read back:\n");
  for (const int length : {10'000, 100'000, 1'000'000}) {
    std::string word;
    while (static_cast<int>(word.size()) < 2 * length) word += "\xB3\xA4\xCE\xB2";  // 长尾 in GBK
    word.resize(static_cast<std::size_t>(2 * length));
    for (const quorvane::EditBox box : {quorvane::EditBox::Results, quorvane::EditBox::Scratch}) {
      std::vector<double> set;
      std::vector<double> read;
      bool same = true;
      for (int i = 0; i < 3; ++i) {
        window.setBoxText(box, "");
        QElapsedTimer timer;
        timer.start();
        window.setBoxText(box, word);
        (void)window.processEvents();  // the layout and the paint
        set.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        same = same && window.boxText(box) == word;
        read.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
      }
      std::printf("  %8d characters, %s box: %8.1f ms to set, %6.1f ms to read back%s\n", length,
                  box == quorvane::EditBox::Results ? "results" : "scratch", median(set), median(read),
                  same ? "" : " (NOT THE SAME)");
    }
  }
}

// `wordCount` is what the scripted service answers; set here per size.
void benchLargeQueries(TimedWindow& window, std::atomic<int>& wordCount) {
  constexpr int kRuns = 5;
  constexpr double kPrescribedWaits = 300.0;
  std::printf("Query, time to a.txt (median of %d; the Query waits 300 ms before it), and to the filled list:\n",
              kRuns);
  double firstMs = 0;
  for (const int words : {1'000, 3'000, 10'000}) {
    wordCount = words;
    std::vector<double> toFile;
    std::vector<double> toList;
    for (int run = 0; run < kRuns; ++run) {
      window.scratchFileWritten.reset();
      const Clock::time_point start = Clock::now();
      QTest::mouseClick(window.按钮1, Qt::LeftButton);
      toList.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      toFile.push_back(window.scratchFileWritten
                           ? std::chrono::duration<double, std::milli>(*window.scratchFileWritten - start).count()
                           : -1);
    }
    const double ms = median(toFile);
    if (words == 1'000) firstMs = ms;
    std::printf("  %6d words: %9.0f ms to a.txt (%8.0f ms beyond the waits), %9.0f ms to the list%s; "
                "÷ 1,000 words: %.2f\n",
                words, ms, ms - kPrescribedWaits, median(toList),
                window.超级列表框1->topLevelItemCount() == words ? "" : " (NOT FILLED)", ms / firstMs);
  }
  wordCount = 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  quorvane::testing::ScriptedServer server;
  // Not 0 while the large answers are measured: then the answer holds that
  // many words "关键词0" and on.
  std::atomic<int> largeAnswerWords{0};
  server.setHandler([&largeAnswerWords](const quorvane::testing::ReceivedRequest& request) {
    quorvane::testing::Reply reply;
    const int large = largeAnswerWords;
    if (request.path == quorvane::kRecommendedWordsPath && large > 0) {
      std::vector<std::string> words;
      for (int i = 0; i < large; ++i) words.push_back("关键词" + std::to_string(i));
      reply.body = quorvane::testing::wordsAnswer(words);
    } else if (request.path == quorvane::kRecommendedWordsPath)
      reply.body = wordsAnswer(request.target.find("Belmoth") != std::string::npos ? "Belmoth" : "w", 1000);
    else
      reply.body = R"({"data":{"biznum":"12","totalnum":"345"},"success":"true"})";
    return reply;
  });
  quorvane::setServiceHost(server.hostAndPort());

  QTemporaryDir directory;
  TimedWindow window(directory.path());
  window.showCentred();
  MessageDismisser dismisser;
  application.installEventFilter(&dismisser);

  // An argument picks one figure, for profiling: pump, query, large,
  // long-line, reload, run.
  const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  const auto wanted = [&](const char* name) { return only.isEmpty() || only == QLatin1String(name); };
  if (wanted("pump")) benchPumpDelay();
  if (wanted("query")) benchQuery(window);
  if (wanted("large")) benchLargeQueries(window, largeAnswerWords);
  if (wanted("long-line")) benchLongLine(window);
  if (wanted("reload")) benchReload(window, directory.path());
  if (!wanted("run")) return 0;
  // The rows are fetched from the demo service, in a process of its own, so
  // that the CPU time counted is the program's alone.
  QProcess demo;
  demo.start(QStringLiteral(QUORVANE_DEMO_SERVICE), {QStringLiteral("--port"), QStringLiteral("0")});
  const QRegularExpressionMatch port = demo.waitForReadyRead(10'000)
      ? QRegularExpression(QStringLiteral("listening on (127\\.0\\.0\\.1:\\d+)")).match(demo.readAllStandardOutput())
      : QRegularExpressionMatch();
  if (!port.hasMatch()) {
    std::printf("long-tail: the demo service did not start\n");
    return 1;
  }
  quorvane::setServiceHost(port.captured(1).toStdString());
  benchLongTail(window);
  demo.terminate();
  demo.waitForFinished(10'000);
  return 0;
}
