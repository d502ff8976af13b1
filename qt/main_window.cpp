/*
 * Builds and runs the program's single window: a fixed-size top-level widget holding the controls
 * the commands work through, and the CommandWindow calls that read and change them. Button clicks,
 * a label press and list activation run commands on the shared Program through runGuarded. Sizing
 * goes through fitToFrame, called when the window is shown, on every move and resize, and on a
 * timer tick for a while after showing. It keeps the outer size, frame included, at the fixed
 * constants while the frame margins change. Closing sets m_closing, which the wait and message
 * calls check so a running command stops waiting.
 */
#include "qt/main_window.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>
#include <limits>

#include "commands/commands.h"
#include "qt/event_wait.h"
#include "qt/widget_text.h"

namespace quorvane {
namespace {

constexpr int kOuterWidth = 277;
constexpr int kOuterHeight = 413;
// How often and how many times the frame is looked at after the window is
// shown: a window manager under load may take a few seconds to frame it.
constexpr int kFrameWatchInterval = 50;
// 100 looks at 50 ms each: the watch stops after five seconds in which the frame has not changed.
constexpr int kFrameWatchLooks = 100;

// A magnifying glass over a bar chart: search volumes, looked into.
QIcon programIcon() {
  // A 32 by 32 icon drawn in code: three rising bars with heights 9, 15 and 21 ending on the same
  // baseline, and a ring with a handle drawn over them.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x2e, 0x7d, 0x32));
  painter.drawRect(3, 20, 5, 9);
  painter.drawRect(10, 14, 5, 15);
  painter.drawRect(17, 8, 5, 21);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(0x15, 0x65, 0xc0), 3));
  painter.drawEllipse(QPointF(19, 11), 7, 7);
  painter.drawLine(QPointF(24, 16), QPointF(30, 22));
  return QIcon(pixmap);
}

// Sets the Base and Text palette roles, so these boxes stay black on white under any style or
// theme.
void blackOnWhite(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  widget->setPalette(palette);
}

// The same conversion as the panels' toPath: the directory in the file system's local 8-bit
// encoding.
std::filesystem::path localPath(const QString& directory) {
  return std::filesystem::path(QFile::encodeName(directory).toStdString());
}

}  // namespace

// The single directory serves as both program places.
MainWindow::MainWindow(const QString& directory) : MainWindow(ProgramPlaces{localPath(directory), localPath(directory)}) {}

// The flags ask for a title, system menu, minimize and close buttons and no others, so there is no
// maximize button; the fixed-size hint asks the window system not to offer resizing.
MainWindow::MainWindow(ProgramPlaces places)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_program(*this, std::move(places)) {
  setWindowTitle(QStringLiteral("Quorvane"));
  setWindowIcon(programIcon());
  // Before the frame is known the client area takes the whole outer size; fitToFrame shrinks it
  // once the margins are reported.
  setFixedSize(kOuterWidth, kOuterHeight);
  createControls();
  initActionsConnections();
  m_frameWatch.setInterval(kFrameWatchInterval);
  connect(&m_frameWatch, &QTimer::timeout, this, [this] {
    // A frame that changed may change again as the manager settles.
    m_frameLooks = fitToFrame() ? 0 : m_frameLooks + 1;
    if (m_frameLooks >= kFrameWatchLooks) m_frameWatch.stop();
  });
}

MainWindow::~MainWindow() = default;

void MainWindow::createControls() {
  编辑框_数据 = new QLineEdit(QStringLiteral("Belmoth"), this);
  编辑框_数据->setGeometry(10, 15, 94, 24);
  // QLineEdit caps its text at 32767 characters by default; this lifts that cap.
  编辑框_数据->setMaxLength(std::numeric_limits<int>::max());
  blackOnWhite(编辑框_数据);

  按钮1 = new QPushButton(QStringLiteral("查询"), this);
  按钮1->setGeometry(114, 11, 70, 29);
  按钮2 = new QPushButton(QStringLiteral("关于"), this);
  按钮2->setGeometry(192, 10, 70, 29);

  编辑框2 = new QPlainTextEdit(this);
  编辑框2->setGeometry(10, 49, 256, 248);
  编辑框2->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  编辑框2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  编辑框2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  编辑框2->setTabChangesFocus(true);
  blackOnWhite(编辑框2);

  按钮3 = new QPushButton(QStringLiteral("长尾关键词"), this);
  按钮3->setGeometry(16, 312, 70, 29);
  按钮5 = new QPushButton(QStringLiteral("停止获取"), this);
  按钮5->setGeometry(102, 312, 70, 29);
  按钮4 = new QPushButton(QStringLiteral("保存数据"), this);
  按钮4->setGeometry(192, 312, 70, 29);

  标签1 = new PressLabel(this);
  标签1->setGeometry(8, 353, 272, 16);
  标签1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  标签1->setWordWrap(false);
  标签1->setTextFormat(Qt::PlainText);
  QPalette labelPalette = 标签1->palette();
  labelPalette.setColor(QPalette::WindowText, Qt::black);
  标签1->setPalette(labelPalette);

  编辑框1 = new ScratchBox(this);
  编辑框1->setGeometry(440, 96, 88, 64);
  编辑框1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  编辑框1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  编辑框1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  编辑框1->setTabChangesFocus(true);
  // Undo is off, so text the commands write here is not kept on an undo stack.
  编辑框1->setUndoRedoEnabled(false);

  超级列表框1 = new QTreeWidget(this);
  超级列表框1->setGeometry(520, 248, 100, 100);
  超级列表框1->setColumnCount(2);
  超级列表框1->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("关键词")});
  超级列表框1->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  超级列表框1->header()->setSectionsMovable(false);
  超级列表框1->header()->setStretchLastSection(false);
  超级列表框1->setColumnWidth(0, 50);
  超级列表框1->setColumnWidth(1, 50);
  超级列表框1->setRootIsDecorated(false);
  超级列表框1->setItemsExpandable(false);
  超级列表框1->setUniformRowHeights(true);
  超级列表框1->setSelectionMode(QAbstractItemView::SingleSelection);
  超级列表框1->setSelectionBehavior(QAbstractItemView::SelectRows);
  超级列表框1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  超级列表框1->setSortingEnabled(false);
  blackOnWhite(超级列表框1);

  // `controls` and `names` are matched by index, so both lists must keep the same order and
  // length.
  const QList<QWidget*> controls{编辑框_数据, 按钮1, 按钮2, 编辑框2, 按钮3, 按钮5, 按钮4, 标签1, 编辑框1, 超级列表框1};
  const QStringList names{"编辑框_数据", "按钮1", "按钮2", "编辑框2", "按钮3", "按钮5", "按钮4", "标签1", "编辑框1", "超级列表框1"};
  for (qsizetype i = 0; i < controls.size(); ++i) {
    controls[i]->setObjectName(names[i]);
    // Every control passes its events to eventFilter, so Esc closes the window from whichever
    // control has focus.
    controls[i]->installEventFilter(this);
  }
  for (QPushButton* button : {按钮1, 按钮2, 按钮3, 按钮5, 按钮4}) {
    // With auto-default off, Enter in a box does not click a button; strong focus lets Tab and
    // clicks reach the buttons.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
  }
  // Esc must reach the window from inside the list's viewport too.
  超级列表框1->viewport()->installEventFilter(this);
  编辑框2->viewport()->installEventFilter(this);
  编辑框1->viewport()->installEventFilter(this);
}

void MainWindow::initActionsConnections() {
  // The lambdas capture `program` by reference. It is a member of this window, and `this` is each
  // connection's context, so the connections end when the window is destroyed.
  Program& program = m_program;
  connect(按钮1, &QPushButton::clicked, this, [&program] { runGuarded(program, runQuery); });
  connect(按钮2, &QPushButton::clicked, this, [&program] { runGuarded(program, openWebPage); });
  connect(按钮3, &QPushButton::clicked, this, [&program] { runGuarded(program, crawlStep); });
  connect(按钮4, &QPushButton::clicked, this, [&program] { runGuarded(program, saveResults); });
  connect(按钮5, &QPushButton::clicked, this, [&program] { runGuarded(program, stopCrawl); });
  connect(标签1, &PressLabel::leftButtonPressed, this, [&program] { runGuarded(program, openWebPage); });
  connect(超级列表框1, &QTreeWidget::itemActivated, this,
          [&program] { runGuarded(program, [](Program& p) { (void)fetchItemWords(p); }); });
}

void MainWindow::showCentred() {
  show();
  // Set before fitToFrame, which does nothing until the window has been shown.
  m_shown = true;
  fitToFrame();
  centre();
  // A window manager tells the frame by a property of the window, which Qt
  // takes in without an event to the widget; when no move or resize follows,
  // only looking again finds it.
  m_frameLooks = 0;
  m_frameWatch.start();
}

bool MainWindow::fitToFrame() {
  // The frame is known only once the window system has the window, and a
  // window manager tells it only after the window is mapped: fit again
  // whenever it changes, so the outer size, not the client size, is
  // 277 x 413.
  const QWindow* handle = windowHandle();
  if (!m_shown || handle == nullptr) return false;
  const QMargins frame = handle->frameMargins();
  if (frame == m_fittedFrame) return false;
  m_fittedFrame = frame;
  // With frame margins of 1, 1, 30 and 1 for left, right, top and bottom, the client size becomes
  // 275 by 382. The resize this causes calls fitToFrame again, which returns at the equality check
  // because m_fittedFrame already matches.
  setFixedSize(kOuterWidth - frame.left() - frame.right(), kOuterHeight - frame.top() - frame.bottom());
  centre();
  return true;
}

void MainWindow::centre() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // Centres the outer rectangle of 277 by 413, not the client area, on the screen's available
  // geometry, which leaves out panels such as a taskbar. Without a primary screen the window stays
  // where it is.
  QRect outer(frameGeometry().topLeft(), QSize(kOuterWidth, kOuterHeight));
  outer.moveCenter(screen->availableGeometry().center());
  move(outer.topLeft());
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  fitToFrame();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitToFrame();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // From here pumpDelay and processEvents return false and showMessage shows nothing, so a command
  // that is waiting stops.
  m_closing = true;
  event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Esc in any filtered control or viewport closes the window and is consumed; every other event
  // goes on as usual.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    close();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Handles Esc when the window itself has focus, which eventFilter does not see.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}


Text MainWindow::boxText(EditBox box) const {
  switch (box) {
    case EditBox::Seed:
      return toCommandText(编辑框_数据->text());
    case EditBox::Scratch:
      return 编辑框1->commandText();
    case EditBox::Results:
      return toCommandText(编辑框2->toPlainText());
  }
  // Reached only for a value outside the enum, and answers with an empty text.
  return {};
}

void MainWindow::setBoxText(EditBox box, std::string_view text) {
  switch (box) {
    case EditBox::Seed:
      编辑框_数据->setText(toWidgetText(text));
      return;
    case EditBox::Scratch:
      编辑框1->setCommandText(Text(text));
      return;
    case EditBox::Results:
      编辑框2->setPlainText(toWidgetText(text));
      return;
  }
}

void MainWindow::appendToBox(EditBox box, std::string_view text) {
  // Appending nothing changes nothing, and leaves the caret and scroll position where they are.
  if (text.empty()) return;
  if (box != EditBox::Results) {
    // The seed and scratch boxes are appended to by rewriting their whole text.
    setBoxText(box, concatText({boxText(box), text}));
    return;
  }
  QTextCursor cursor = 编辑框2->textCursor();
  cursor.movePosition(QTextCursor::End);
  编辑框2->setTextCursor(cursor);
  编辑框2->ensureCursorVisible();
  QTextDocument* document = 编辑框2->document();
  const bool undo = document->isUndoRedoEnabled();
  // The insertion is kept off the undo stack, and the document's previous undo setting is put back
  // afterwards.
  document->setUndoRedoEnabled(false);
  cursor.insertText(toWidgetText(text));
  document->setUndoRedoEnabled(undo);
  // Leaves the caret after the inserted text, at the new end.
  编辑框2->setTextCursor(cursor);
}

void MainWindow::setLabelCaption(std::string_view text) { 标签1->setText(toWidgetText(text)); }

std::int32_t MainWindow::rowCount() const { return 超级列表框1->topLevelItemCount(); }

void MainWindow::replaceRows(std::span<const ListRow> rows) {
  超级列表框1->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const ListRow& row : rows) {
    items.append(new QTreeWidgetItem(QStringList{toWidgetText(row.number), toWidgetText(row.keyword)}));
  }
  超级列表框1->addTopLevelItems(items);
}

Text MainWindow::cellText(std::int32_t row, int column) const {
  // A negative row gives no item, and so does a row past the end, for example row 5 of 3 rows;
  // either yields an empty text.
  const QTreeWidgetItem* item = row >= 0 ? 超级列表框1->topLevelItem(row) : nullptr;
  return item != nullptr ? toCommandText(item->text(column)) : Text();
}

std::int32_t MainWindow::selectedRow() const {
  const QModelIndexList rows = 超级列表框1->selectionModel()->selectedRows();
  // -1 when nothing is selected; otherwise the first selected row.
  return rows.isEmpty() ? -1 : rows.first().row();
}

void MainWindow::selectRow(std::int32_t row) {
  // Out-of-range rows are ignored, so the selection stays as it was.
  if (row < 0 || row >= rowCount()) return;
  const bool autoScroll = 超级列表框1->hasAutoScroll();
  // Auto-scroll is turned off while the row is selected, so selecting does not scroll the list,
  // and then restored.
  超级列表框1->setAutoScroll(false);
  超级列表框1->setCurrentItem(超级列表框1->topLevelItem(row), 0,
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  超级列表框1->setAutoScroll(autoScroll);
}

void MainWindow::showMessage(std::string_view caption, std::string_view text) {
  // After the window has closed the program is on its way out: a box now
  // would only flash, or hold the exit up.
  if (m_closing) return;
  showMessageBox(toWidgetText(caption), toWidgetText(text));
}

bool MainWindow::pumpDelay(int milliseconds) {
  if (m_closing) return false;
  // Zero or a negative delay waits not at all; the result still tells whether the window is
  // closing.
  if (milliseconds > 0) waitDispatching(milliseconds);
  return !m_closing;
}

bool MainWindow::processEvents() {
  if (m_closing) return false;
  // Runs the events already pending, and then reports whether one of them closed the window.
  dispatchPending();
  return !m_closing;
}

void MainWindow::openInShell(const std::filesystem::path& file) {
  (void)QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(file.c_str())));
}

}  // namespace quorvane
