/*
 * Builds the Qt panels that sit around the keyword table: a filter row, a negative-word list, a
 * groups table, a history table and the mining controls. Each constructor creates its controls
 * through named, so every control carries an object name. It pairs each control with a buddy label
 * through labelFor, which also gives the control its accessible name. The filling methods clear a
 * widget and rebuild it from lines the core has already formatted, converting through qtText.
 * MiningPanel::form goes the other way, handing the raw control texts back as UTF-8 for the core
 * to parse.
 */
#include "qt/library_window/panels.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "library_window/shown_texts.h"
#include "library_window/texts.h"
#include "library_window/window_rules.h"
#include "qt/library_window/shown_text.h"

namespace quorvane::library_window_qt {
namespace texts = library_window::texts;
namespace {

// Constructs any widget with the given constructor arguments forwarded unchanged, then sets its
// object name; the names passed in this file are ASCII literals, read as Latin-1.
template <typename Widget, typename... Arguments>
Widget* named(const char* objectName, Arguments&&... arguments) {
  // The widget is created without a parent here; it is owned once a layout installs it on a panel.
  auto* widget = new Widget(std::forward<Arguments>(arguments)...);
  widget->setObjectName(QLatin1String(objectName));
  return widget;
}

// `mnemonic` off: the label's Alt key is taken by the menu bar.
QLabel* labelFor(std::string_view text, QWidget* buddy, bool mnemonic = true) {
  // With `mnemonic` true the text keeps its marker, so the label gets an Alt shortcut that moves
  // focus to the buddy; with it false the marker is stripped from the shown text only.
  auto* label = new QLabel(qtText(mnemonic ? std::string(text) : library_window::withoutMnemonic(text)));
  label->setBuddy(buddy);
  // A label names its control for a screen reader as well as for the eye.
  buddy->setAccessibleName(qtText(library_window::plainCaption(text, true)));
  return label;
}

// Makes a flat three-column table: root decoration off, uniform row heights, one header per
// message in `columns`.
QTreeWidget* figuresTable(const char* objectName, const std::array<i18n::Message, 3>& columns) {
  auto* table = named<QTreeWidget>(objectName);
  table->setRootIsDecorated(false);
  table->setUniformRowHeights(true);
  table->setColumnCount(3);
  QStringList headers;
  for (std::string_view column : columns) headers << qtText(column);
  table->setHeaderLabels(headers);
  // The name column takes the spare width, while the two figure columns shrink or grow to fit
  // their contents.
  table->header()->setStretchLastSection(false);
  table->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  table->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  table->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  return table;
}

// Builds one table row with the first cell already a QString and the two figures from UTF-8.
QTreeWidgetItem* figuresRow(const QString& first, const std::string& second, const std::string& third) {
  auto* item = new QTreeWidgetItem({first, qtText(second), qtText(third)});
  // The figure columns are right-aligned so digits line up by place value.
  item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

FilterRow::FilterRow(QWidget* parent) : QWidget(parent) {
  words = named<QLineEdit>("filterWords");
  words->setPlaceholderText(qtText(texts::kFilterPlaceholder));
  words->setClearButtonEnabled(true);
  minTotal = named<QLineEdit>("minTotal");
  // Up to 15 digits: any total a service gives, and never an overflow.
  minTotal->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,15}")), minTotal));
  minTotal->setMaximumWidth(110);
  onlyWithFigures = named<QCheckBox>("onlyWithFigures", qtText(texts::kOnlyWithFigures));

  auto* layout = new QHBoxLayout(this);
  // No margins of its own, so the row lines up with the surrounding layout.
  layout->setContentsMargins(0, 0, 0, 0);
  // Ctrl+F reaches the filter; Alt+F is the File menu's.
  layout->addWidget(labelFor(texts::kFilterLabel, words, false));
  layout->addWidget(words, 1);
  layout->addSpacing(12);
  layout->addWidget(labelFor(texts::kMinTotalLabel, minTotal));
  layout->addWidget(minTotal);
  layout->addSpacing(12);
  layout->addWidget(onlyWithFigures);
}

NegativePanel::NegativePanel(QWidget* parent) : QWidget(parent) {
  list = named<QListWidget>("negativeList");
  list->setAccessibleName(qtText(texts::kNameNegativeList));
  // Extended selection lets Shift and Ctrl pick several words at once.
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  input = named<QLineEdit>("negativeInput");
  add = named<QPushButton>("negativeAdd", qtText(texts::kAdd));
  remove = named<QPushButton>("negativeRemove", qtText(texts::kRemove));
  importFile = named<QPushButton>("negativeImport", qtText(texts::kImportWords));
  // Enter in the box adds the word.
  add->setAutoDefault(false);

  auto* inputRow = new QHBoxLayout;
  inputRow->addWidget(labelFor(texts::kNegativeInputLabel, input));
  inputRow->addWidget(input, 1);
  inputRow->addWidget(add);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(remove);
  buttons->addWidget(importFile);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list, 1);
  layout->addLayout(inputRow);
  layout->addLayout(buttons);
}

void NegativePanel::setWords(const std::vector<std::string>& words) {
  // The list is rebuilt from scratch in the order given; duplicates in `words` appear as duplicate
  // rows.
  list->clear();
  for (const std::string& word : words) list->addItem(qtText(word));
}

GroupsPanel::GroupsPanel(QWidget* parent) : QWidget(parent) {
  list = figuresTable("groupList", texts::kGroupColumns);
  list->setAccessibleName(qtText(texts::kNameGroupList));
  wordsFile = named<QPushButton>("rootsWordsFile", qtText(texts::kWordsFile));
  stopRootsFile = named<QPushButton>("rootsStopFile", qtText(texts::kStopRootsFile));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(wordsFile);
  buttons->addWidget(stopRootsFile);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list, 1);
  layout->addLayout(buttons);
}

void GroupsPanel::setGroups(const std::vector<library_window::GroupLine>& lines, std::size_t current) {
  // Filling the list is not the user choosing a group.
  const QSignalBlocker quiet(list);
  list->clear();
  QList<QTreeWidgetItem*> items;
  // Reserved up front because the count is known, so the list grows without reallocating.
  items.reserve(static_cast<qsizetype>(lines.size()));
  for (const library_window::GroupLine& line : lines) items << figuresRow(qtText(line.name), line.keywords, line.total);
  list->addTopLevelItems(items);
  // An index past the end, for example `current` equal to 3 with three lines or any value with no
  // lines, leaves no row current rather than failing.
  if (current < lines.size()) list->setCurrentItem(items[static_cast<qsizetype>(current)]);
}

HistoryPanel::HistoryPanel(QWidget* parent) : QWidget(parent) {
  table = figuresTable("historyTable", texts::kHistoryColumns);
  table->setAccessibleName(qtText(texts::kNameHistory));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table);
}

void HistoryPanel::setHistory(const std::vector<library_window::HistoryLine>& days) {
  // Clears and refills in the order given, with one row per day; unlike setGroups, signals are not
  // blocked here.
  table->clear();
  QList<QTreeWidgetItem*> items;
  for (const library_window::HistoryLine& day : days) items << figuresRow(qtText(day.day), day.today, day.total);
  table->addTopLevelItems(items);
}

MiningPanel::MiningPanel(QWidget* parent) : QWidget(parent) {
  seeds = named<QPlainTextEdit>("seeds");
  seeds->setTabChangesFocus(true);
  seeds->setLineWrapMode(QPlainTextEdit::NoWrap);
  // A few lines show; the table above needs the height more.
  seeds->setMaximumHeight(6 * seeds->fontMetrics().lineSpacing());
  seedsFile = named<QPushButton>("seedsFile", qtText(texts::kSeedsFromFile));
  depth = named<QSpinBox>("depth");
  pause = named<QSpinBox>("pause");
  // The arrows move the pause by 50 milliseconds a step.
  pause->setSingleStep(50);
  jobs = named<QSpinBox>("jobs");
  // The range is set before the value, so the initial value is not clamped by the spin box's
  // default range first.
  for (const auto& [box, range] : {std::pair{depth, library_window::kDepthRange}, {pause, library_window::kPauseRange},
                                   {jobs, library_window::kJobsRange}}) {
    box->setRange(range.least, range.most);
    box->setValue(range.initial);
  }
  withVolumes = named<QCheckBox>("withVolumes", qtText(texts::kWithVolumes));
  start = named<QPushButton>("miningStart", qtText(texts::kStart));
  stop = named<QPushButton>("miningStop", qtText(texts::kStop));
  progress = named<QProgressBar>("miningProgress");
  progress->setAccessibleName(qtText(texts::kNameProgress));
  // The bar counts in thousandths: a permille of 250 fills a quarter of it. The numbers are shown
  // in `counts`, so the bar's own text is hidden.
  progress->setRange(0, 1000);
  progress->setValue(0);
  progress->setTextVisible(false);
  counts = named<QLabel>("miningCounts");
  counts->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Starts the counts label with the line for an empty progress and the bar at zero, so the panel
  // shows the same texts before a run as it does during one.
  showProgress({library_window::progressLine({}), 0});
  // Nothing is running yet, so only Start is usable.
  stop->setEnabled(false);

  auto* seedsColumn = new QVBoxLayout;
  seedsColumn->addWidget(labelFor(texts::kSeedsLabel, seeds));
  seedsColumn->addWidget(seeds, 1);
  seedsColumn->addWidget(seedsFile, 0, Qt::AlignLeft);

  auto* options = new QGridLayout;
  options->addWidget(labelFor(texts::kDepthLabel, depth), 0, 0);
  options->addWidget(depth, 0, 1);
  options->addWidget(labelFor(texts::kPauseLabel, pause), 0, 2);
  options->addWidget(pause, 0, 3);
  options->addWidget(labelFor(texts::kJobsLabel, jobs), 0, 4);
  options->addWidget(jobs, 0, 5);
  options->addWidget(withVolumes, 1, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(start);
  buttons->addWidget(stop);
  buttons->addStretch(1);
  options->addLayout(buttons, 1, 2, 1, 4);
  options->addWidget(progress, 2, 0, 1, 6);
  options->addWidget(counts, 3, 0, 1, 6);
  // The empty column 6 and row 4 take up any extra space, so the option controls stay packed at
  // the top left.
  options->setColumnStretch(6, 1);
  options->setRowStretch(4, 1);

  auto* layout = new QHBoxLayout(this);
  // The seeds column and the options share the width in the ratio 2 to 3.
  layout->addLayout(seedsColumn, 2);
  layout->addSpacing(12);
  layout->addLayout(options, 3);
}

library_window::MiningForm MiningPanel::form() const {
  // The spin boxes are read by cleanText, as strings without prefix or suffix, so checking and
  // parsing stay with the core.
  return {.seeds = utf8(seeds->toPlainText()),
          .depth = utf8(depth->cleanText()),
          .pauseMs = utf8(pause->cleanText()),
          .jobs = utf8(jobs->cleanText()),
          .volumes = withVolumes->isChecked()};
}

void MiningPanel::showSettings(int depthValue, int pauseMs, int jobsValue) {
  // QSpinBox::setValue clamps to the range set in the constructor, so a value outside it shows as
  // the nearest bound.
  depth->setValue(depthValue);
  pause->setValue(pauseMs);
  jobs->setValue(jobsValue);
}

void MiningPanel::showProgress(const library_window::MiningShown& shown) {
  counts->setText(qtText(shown.line));
  progress->setValue(shown.permille);
}

}  // namespace quorvane::library_window_qt
