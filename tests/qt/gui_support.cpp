/*
 * Holds the helpers the window tests share: a closer for message boxes, a window fixture in a
 * temporary directory, event-loop waits and delayed clicks, a watchdog thread, a runner that
 * starts this program again as a child, and the ClickStorm. The storm's constructor scripts the
 * keyword service and hooks the window's signals. start() queues a first run and a timer, and each
 * tick either fires one random action or drives the end phase. Commands go through command(), so
 * they run nested in whatever wait is active. Checks record capped problems instead of failing,
 * and the set of sent words is shared with the service callback under a mutex.
 */
#include "tests/qt/gui_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QAbstractButton>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "qt/event_wait.h"
#include "qt/widget_text.h"
#include "service/code_page.h"
#include "service/keyword_service.h"

namespace quorvane::testing {

// Encodes with Qt's file-name encoding, so the std::filesystem path carries the same bytes Qt
// would hand to the system.
std::filesystem::path toPath(const QString& path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }
// Polls every 5 ms; only a visible QMessageBox that is the active modal widget counts, so ticks
// with no box or another dialog do nothing. Everything is recorded and the callback runs before OK
// is clicked, while the box is still open.
MessageCloser::MessageCloser() {
  QObject::connect(&m_timer, &QTimer::timeout, [this] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    m_texts.append(box->text());
    m_captions.append(box->windowTitle());
    // Once a box has an owner or another modality, the flag stays false for the closer's life.
    if (box->parent() != nullptr || box->windowModality() != Qt::ApplicationModal) m_allApplicationModal = false;
    if (m_seen) m_seen(box->windowTitle(), box->text());
    box->button(QMessageBox::Ok)->click();
  });
  m_timer.start(5);
}

// Members are built in declaration order, so the directory exists before the window is made in it.
// The window is declared last, so it is destroyed before the directory is removed.
WindowFixture::WindowFixture() {
  window = std::make_unique<MainWindow>(directory.path());
  window->showCentred();
}

WindowFixture::~WindowFixture() = default;

QString WindowFixture::path(const QString& fileName) const { return directory.filePath(fileName); }

QByteArray WindowFixture::fileBytes(const QString& fileName) const {
  QFile file(path(fileName));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Turns the box into the bytes the commands use and back into UTF-8, so tests can compare it with
// UTF-8 literals.
std::string WindowFixture::results() const { return gbkToUtf8(toCommandText(window->编辑框2->toPlainText())); }

// Each row joins column 0 and column 1 with one space.
QStringList WindowFixture::listRows() const {
  QStringList rows;
  for (int i = 0; i < window->超级列表框1->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = window->超级列表框1->topLevelItem(i);
    rows.append(item->text(0) + QLatin1Char(' ') + item->text(1));
  }
  return rows;
}

// The timer is a child of `widget`, so it goes away with the widget if `ready` never holds. It is
// stopped before the click: the click may start a command that spins a nested loop, and a running
// timer would fire there and click again.
void clickWhen(QWidget* widget, std::function<bool()> ready) {
  auto* timer = new QTimer(widget);
  QObject::connect(timer, &QTimer::timeout, widget, [widget, timer, ready = std::move(ready)] {
    if (!ready()) return;
    timer->stop();
    timer->deleteLater();
    QTest::mouseClick(widget, Qt::LeftButton);
  });
  timer->start(2);
}

// `done` is checked before the clock, so a condition already true returns at once. With 0 ms,
// `done` is checked once more after one 5 ms wait before false is returned.
bool waitUntil(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QTest::qWait(5);
  }
  return true;
}

}  // namespace quorvane::testing

namespace quorvane::testing {

// The wait ends early only when the destructor has set m_done. Otherwise the message is printed
// and _Exit(124) ends the process without running destructors or exit handlers, which a UI thread
// stuck in a call could block.
Watchdog::Watchdog(std::chrono::seconds limit, std::string what) {
  m_thread = std::thread([this, limit, what = std::move(what)] {
    std::unique_lock lock(m_mutex);
    if (m_wake.wait_for(lock, limit, [this] { return m_done; })) return;
    std::fprintf(stderr, "watchdog: %s still running after %lld s\n", what.c_str(),
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(124);
  });
}

// m_done is set under the mutex, so the thread cannot check the predicate and then sleep through
// the notify; join waits for it to return.
Watchdog::~Watchdog() {
  {
    const std::lock_guard lock(m_mutex);
    m_done = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

// Runs this same executable with "--child=NAME". Its stderr goes to ours, and its stdout is parsed
// after it ends.
ChildRun runChildProgram(std::string_view scenario, int timeoutMs) {
  QProcess child;
  child.setProgram(QCoreApplication::applicationFilePath());
  const QString name = QString::fromUtf8(scenario.data(), static_cast<qsizetype>(scenario.size()));
  child.setArguments({QStringLiteral("--child=") + name});
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start();
  ChildRun run;
  // On timeout the child is killed and reaped, and the run comes back with exit code -1 and no
  // facts.
  if (!child.waitForFinished(timeoutMs)) {
    child.kill();
    child.waitForFinished();
    return run;
  }
  run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
  // Only lines with '=' after at least one character count. A value that is not a number gives 0,
  // and a repeated key keeps its last value: "rows=300" gives facts["rows"] = 300.
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    const qsizetype at = line.indexOf('=');
    if (at > 0) run.facts[line.left(at).toStdString()] = line.mid(at + 1).toLongLong();
  }
  return run;
}

// "2.5" gives 2500 ms; an unset, unparsable, zero or negative value gives `fallback`.
std::chrono::milliseconds stormLength(std::chrono::seconds fallback) {
  bool ok = false;
  const double seconds = qEnvironmentVariable("QUORVANE_STORM_SECONDS").toDouble(&ok);
  if (!ok || seconds <= 0) return fallback;
  return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

namespace {

constexpr int kTickMs = 3;
// The spacing of the Stops tick() presses once the storm's length is over.
constexpr qint64 kStopEveryMs = 50;
// When the storm has found no end this long after its length, it reports
// that and closes the window, which makes every wait return.
constexpr qint64 kLongestUnwindMs = 120'000;
// Problems kept per kind; counting goes on past it.
constexpr int kProblemsPerKind = 5;

// Key events sent straight to a control, as QTest does, without its warning
// for keys a control ignores.
void sendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
  // sendEvent delivers at once, so both events are handled before this returns.
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(widget, &release);
}

// The history keeps hashes, not texts, so long storms stay small; two texts match when their
// hashes do.
std::size_t hashOf(const std::string& bytes) { return std::hash<std::string>{}(bytes); }

std::string resultsBytes(const MainWindow& window) {
  return textToBytes(toCommandText(window.编辑框2->toPlainText()));
}

// A file that cannot be opened gives a marker rather than "", so a missing file never equals an
// empty results box.
std::string fileBytesAt(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

ClickStorm::ClickStorm(MainWindow& window, KeywordServer& service, std::uint32_t seed)
    : m_window(window), m_service(service), m_seed(seed), m_random(seed) {
  // Addresses given to QDesktopServices::openUrl are compared with this one in openUrl.
  m_aboutPage = QUrl::fromLocalFile(QFile::decodeName(window.program().pageDirectory.c_str()) + QStringLiteral("/about.html")).toString();
  QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
  m_service.setWords([this](const std::string& keyword) {
    std::vector<std::string> words;
    // "中文" is a seed and gets "中文号0" to "中文号299". "中文号3" is not, and gets "中文号3甲" and "中文号3乙".
    const bool isSeed = !keyword.empty() && keyword.find("号") == std::string::npos &&
                        keyword.find("甲") == std::string::npos && keyword.find("乙") == std::string::npos;
    if (isSeed) {
      for (int i = 0; i < kSeedWords; ++i) words.push_back(keyword + "号" + std::to_string(i));
    } else {
      words = {keyword + "甲", keyword + "乙"};
    }
    // The same mutex guards m_sent in sent(), so every word is recorded before it is returned to
    // the service.
    const std::lock_guard lock(m_sentMutex);
    for (const std::string& word : words) m_sent.insert(QString::fromStdString(word));
    return words;
  });

  // Each of these runs right after the command it watches, since the window
  // connected its own handlers first.
  connect(window.按钮1, &QPushButton::clicked, this, [this] { ++m_figures.queries; });
  connect(window.按钮2, &QPushButton::clicked, this, [this] { ++m_figures.webPages; });
  connect(window.按钮3, &QPushButton::clicked, this, [this] { ++m_figures.runs; });
  connect(window.按钮4, &QPushButton::clicked, this, [this] {
    ++m_figures.saves;
    checkSave();
  });
  connect(window.按钮5, &QPushButton::clicked, this, [this] { ++m_figures.stops; });
  connect(window.超级列表框1, &QTreeWidget::itemActivated, this, [this] { ++m_figures.activations; });
  connect(window.编辑框2, &QPlainTextEdit::textChanged, this, [this] { checkResultsBox(); });
  connect(window.超级列表框1->model(), &QAbstractItemModel::modelReset, this, [this] { checkRefill(); });
  // The box's starting text counts as held, so a.txt matching it at the first refill is no
  // problem.
  m_boxHistory.insert(hashOf(resultsBytes(window)));

  connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
  m_clock.start();
}

// Puts back the plain "K甲"/"K乙" words, so the service still answers after the storm is gone.
ClickStorm::~ClickStorm() {
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  m_service.setWords(
      [](const std::string& keyword) { return std::vector<std::string>{keyword + "甲", keyword + "乙"}; });
}

bool ClickStorm::sent(const QString& word) const {
  const std::lock_guard lock(m_sentMutex);
  return m_sent.contains(word);
}

void ClickStorm::openUrl(const QUrl& url) {
  ++m_figures.urlsOpened;
  if (url.toString() != m_aboutPage) problem(QStringLiteral("opened ") + url.toString());
}

// The clock restarts so `length` counts from here. The first run is queued as a command like any
// other, so it counts in m_pending and m_running.
void ClickStorm::start(std::chrono::milliseconds length, End end) {
  m_length = length;
  m_end = end;
  m_clock.start();
  command([this] { QTest::mouseClick(m_window.按钮3, Qt::LeftButton); });
  m_tick.start(kTickMs);
}

void ClickStorm::problem(const QString& what) {
  // The kind is the first two words: "b.txt differs from…" gives "b.txt differs". Each entry gets
  // the elapsed time, for example "3.14 s: ".
  const QString kind = what.section(QLatin1Char(' '), 0, 1);
  if (++m_problemKinds[kind] <= kProblemsPerKind) {
    m_problems.append(QStringLiteral("%1 s: ").arg(seconds(), 0, 'f', 2) + what);
  }
}

// m_pending counts queued actions and m_running counts those executing. The zero-delay call runs
// at the next event processing, which may be inside another command's nested wait, and it is
// dropped if the window object is destroyed.
void ClickStorm::command(std::function<void()> action) {
  ++m_pending;
  QTimer::singleShot(0, &m_window, [this, action = std::move(action)] {
    --m_pending;
    // A closed window takes no more clicks.
    if (m_window.closing()) return;
    ++m_running;
    m_figures.deepest = std::max(m_figures.deepest, m_running);
    action();
    --m_running;
  });
}

void ClickStorm::tick() {
  // Checked every tick, during the storm and after it.
  if (m_window.program().crawlCursor < 0) problem(QStringLiteral("cursor negative: ") + QString::number(m_window.program().crawlCursor));
  const qint64 now = m_clock.elapsed();
  if (now < m_length.count()) {
    fire();
    return;
  }
  if (m_end != End::Unwind) {
    // This tick runs inside the innermost wait, so with a command of the
    // storm running the window closes under a waiting command.
    const bool boxOpen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
    // CloseWhileWaiting closes at a tick with a command running and no box; CloseUnderMessageBox
    // closes only with a box open.
    if (m_running > 0 && boxOpen == (m_end == End::CloseUnderMessageBox)) {
      m_runningAtClose = m_running;
      m_tick.stop();
      m_over = true;
      m_window.close();
      return;
    }
  } else if (m_running == 0 && m_pending == 0) {
    m_tick.stop();
    m_over = true;
    return;
  }
  // Reached only when the chosen end has not come 120 s after the length.
  if (now > m_length.count() + kLongestUnwindMs) {
    problem(QStringLiteral("storm stuck: no end after its length; closing the window"));
    m_tick.stop();
    m_over = true;
    m_window.close();
    return;
  }
  // A Stop only ends the runs that check the cursor after it; a Query nested
  // later can give them rows again, so keep pressing until all is done. (Its
  // message box is also a wait to close the window under.)
  if (m_pending == 0 && now - m_lastStop >= kStopEveryMs) {
    m_lastStop = now;
    command([this] { QTest::mouseClick(m_window.按钮5, Qt::LeftButton); });
  }
}

void ClickStorm::fire() {
  // Command actions are skipped once 6 are queued or running; quick actions still fire.
  const bool commandsAllowed = m_pending + m_running < kMostCommands;
  // Per mille of the ticks (one every few milliseconds): a few commands a
  // second, and many more of the quick actions around them.
  const int draw = std::uniform_int_distribution<int>(0, 999)(m_random);
  // Draws of 600 and over, 40 % of the ticks, do nothing. Below that: 0–4 click 按钮1, 5–11 按钮3,
  // 12–14 按钮5, 15–24 activate a row (15–19 by mouse), 25–39 按钮4, 40–44 按钮2, 45–49 press 标签1,
  // 50–199 type, and the rest press a key.
  if (draw >= 600) return;
  ++m_figures.actions;
  if (draw < 5) {
    if (commandsAllowed) command([this] { QTest::mouseClick(m_window.按钮1, Qt::LeftButton); });
  } else if (draw < 12) {
    if (commandsAllowed) command([this] { QTest::mouseClick(m_window.按钮3, Qt::LeftButton); });
  } else if (draw < 15) {
    // Stop is quick and is what lets nested runs end, so it is not held back
    // by the nesting bound; one at a time.
    if (m_pendingStops == 0) {
      ++m_pendingStops;
      command([this] {
        --m_pendingStops;
        QTest::mouseClick(m_window.按钮5, Qt::LeftButton);
      });
    }
  } else if (draw < 25) {
    const bool byMouse = draw < 20;
    if (commandsAllowed) command([this, byMouse] { activateRow(byMouse); });
  } else if (draw < 40) {
    // 按钮4 and 按钮2 are clicked in this tick, not queued, so they run inside whatever command is
    // waiting.
    QTest::mouseClick(m_window.按钮4, Qt::LeftButton);
  } else if (draw < 45) {
    QTest::mouseClick(m_window.按钮2, Qt::LeftButton);
  } else if (draw < 50) {
    // The label reacts to the press; it ignores the release.
    const QPoint at = m_window.标签1->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, m_window.标签1->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.标签1, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, m_window.标签1->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.标签1, &release);
    // Counted here, since no signal of the label is watched.
    ++m_figures.webPages;
  } else if (draw < 200) {
    type();
  } else {
    pressKey(commandsAllowed);
  }
}

void ClickStorm::activateRow(bool byMouse) {
  QTreeWidget* list = m_window.超级列表框1;
  const int rows = list->topLevelItemCount();
  // An empty list gets nothing, not even a scroll.
  if (rows == 0) return;
  QTreeWidgetItem* item = list->topLevelItem(std::uniform_int_distribution<int>(0, rows - 1)(m_random));
  if (byMouse) {
    list->scrollToItem(item);
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  } else {
    list->setCurrentItem(item);
    sendKey(list, Qt::Key_Return);
  }
}

void ClickStorm::type() {
  QLineEdit* seed = m_window.编辑框_数据;
  ++m_figures.typed;
  // Past 12 characters, Ctrl+A and Backspace empty the box instead, which keeps seeds short.
  if (seed->text().size() > 12) {
    sendKey(seed, Qt::Key_A, Qt::ControlModifier);
    sendKey(seed, Qt::Key_Backspace);
    return;
  }
  // Letters, blanks, the bytes an address must escape, and Chinese; never
  // "号", which marks the service's words.
  static const QString kTyped = QStringLiteral("abxyzAB 19&#%+=?/中文长尾词");
  const int count = std::uniform_int_distribution<int>(1, 3)(m_random);
  for (int i = 0; i < count; ++i) {
    const QChar c = kTyped.at(std::uniform_int_distribution<int>(0, static_cast<int>(kTyped.size()) - 1)(m_random));
    // ASCII letters and digits use their upper-case code, which is Qt's key code for them;
    // anything else goes as Key_unknown with its text.
    const int key = c.isLetterOrNumber() && c.unicode() < 128 ? static_cast<int>(c.toUpper().unicode())
                                                              : static_cast<int>(Qt::Key_unknown);
    sendKey(seed, key, Qt::NoModifier, QString(c));
  }
  // In one draw of four, a Backspace follows.
  if (std::uniform_int_distribution<int>(0, 3)(m_random) == 0) sendKey(seed, Qt::Key_Backspace);
}

void ClickStorm::pressKey(bool commandsAllowed) {
  ++m_figures.keyPresses;
  // Keys that move, select or change focus; Space on a button and Enter on
  // the list run commands. Nothing that edits the results or the scratch box.
  static const int kMoving[] = {Qt::Key_Left, Qt::Key_Right,  Qt::Key_Up,       Qt::Key_Down, Qt::Key_Home,
                                Qt::Key_End,  Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Tab,  Qt::Key_Backtab};
  const auto moving = [&] {
    return kMoving[std::uniform_int_distribution<int>(0, std::size(kMoving) - 1)(m_random)];
  };
  MainWindow& w = m_window;
  QWidget* const controls[] = {w.编辑框_数据, w.按钮1, w.按钮2, w.编辑框2, w.按钮3,
                               w.按钮5, w.按钮4, w.编辑框1, w.超级列表框1};
  QWidget* target = controls[std::uniform_int_distribution<int>(0, std::size(controls) - 1)(m_random)];
  // One press in twenty is Enter or Space; the rest move.
  const bool enterOrSpace = std::uniform_int_distribution<int>(0, 19)(m_random) == 0;

  if (auto* button = qobject_cast<QPushButton*>(target)) {
    if (!enterOrSpace) {
      sendKey(button, moving());
    } else if (button == w.按钮4 || button == w.按钮2) {
      sendKey(button, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    } else if (commandsAllowed) {
      command([button] { sendKey(button, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")); });
    } else {
      // Enter on a button starts nothing: no button is a default button.
      sendKey(button, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    }
  } else if (target == w.超级列表框1) {
    if (enterOrSpace && commandsAllowed) {
      command([list = w.超级列表框1] { sendKey(list, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); });
    } else {
      sendKey(target, enterOrSpace ? Qt::Key_Space : moving());
    }
  } else if (target == w.编辑框_数据 && enterOrSpace) {
    sendKey(target, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  } else {
    sendKey(target, moving());
  }
}

void ClickStorm::checkResultsBox() {
  // Every change is hashed into the history that checkRefill compares a.txt with.
  const std::string bytes = resultsBytes(m_window);
  m_boxHistory.insert(hashOf(bytes));
  const QStringList lines = m_window.编辑框2->toPlainText().split(QLatin1Char('\n'));
  // Only the first unsent line of each change is reported.
  for (const QString& line : lines) {
    if (!line.isEmpty() && !sent(line)) {
      problem(QStringLiteral("results foreign line: ") + line.left(80));
      return;
    }
  }
}

void ClickStorm::checkSave() {
  // Connected after the window's own handler, so b.txt is read after the Save has written it.
  const std::string file = fileBytesAt(QFile::decodeName(m_window.program().dataDirectory.c_str()) + QStringLiteral("/b.txt"));
  if (file != resultsBytes(m_window)) {
    problem(QStringLiteral("b.txt differs from the results box (%1 bytes in the file)").arg(file.size()));
  }
}

void ClickStorm::checkRefill() {
  // Runs on each reset of the list's model.
  const std::string file = fileBytesAt(QFile::decodeName(m_window.program().dataDirectory.c_str()) + QStringLiteral("/a.txt"));
  if (!m_boxHistory.contains(hashOf(file))) {
    problem(QStringLiteral("a.txt never was the results box (%1 bytes)").arg(file.size()));
  }
  // A Query nested in a reload rewrites a.txt under it; the reload must stop
  // then rather than read pieces of the new words into the table.
  for (const KeywordEntry& entry : m_window.program().keywordTable) {
    if (!sent(toWidgetText(entry.keyword))) {
      problem(QStringLiteral("table foreign keyword: ") + toWidgetText(entry.keyword).left(80));
      return;
    }
  }
}

}  // namespace quorvane::testing
