#pragma once

// The panels around the keyword table: their controls and layout only. The
// window wires them (library_window.cpp) and fills them.
//
// Controls have object names, so that tests find them; each is named for a
// screen reader by its caption, by the label before it (its buddy), or by an
// accessible name of its own.

#include <QWidget>
#include <vector>

#include "library_window/library_controller.h"
#include "library_window/shown_texts.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace quorvane::library_window_qt {

// Above the table: the quick filter, the minimum total, only-with-figures.
class FilterRow : public QWidget {
  Q_OBJECT
 public:
  explicit FilterRow(QWidget* parent);

  QLineEdit* words;
  QLineEdit* minTotal;  // digits only; empty is no minimum
  QCheckBox* onlyWithFigures;
};

class NegativePanel : public QWidget {
  Q_OBJECT
 public:
  explicit NegativePanel(QWidget* parent);
  void setWords(const std::vector<std::string>& words);

  QListWidget* list;
  QLineEdit* input;
  QPushButton* add;
  QPushButton* remove;
  QPushButton* importFile;
};

class GroupsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit GroupsPanel(QWidget* parent);
  // The lines as the core gives them, 全部 first; the line `current` is made
  // current.
  void setGroups(const std::vector<library_window::GroupLine>& lines, std::size_t current);

  QTreeWidget* list;
  QPushButton* wordsFile;
  QPushButton* stopRootsFile;
};

class HistoryPanel : public QWidget {
  Q_OBJECT
 public:
  explicit HistoryPanel(QWidget* parent);
  void setHistory(const std::vector<library_window::HistoryLine>& days);

  QTreeWidget* table;
};

class MiningPanel : public QWidget {
  Q_OBJECT
 public:
  explicit MiningPanel(QWidget* parent);
  [[nodiscard]] library_window::MiningForm form() const;
  void showSettings(int depth, int pauseMs, int jobs);
  void showProgress(const library_window::MiningShown& shown);

  QPlainTextEdit* seeds;
  QPushButton* seedsFile;
  QSpinBox* depth;
  QCheckBox* withVolumes;
  QSpinBox* pause;
  QSpinBox* jobs;
  QPushButton* start;
  QPushButton* stop;
  QProgressBar* progress;
  QLabel* counts;
};

}  // namespace quorvane::library_window_qt
