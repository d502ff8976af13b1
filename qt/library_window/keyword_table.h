#pragma once

// The keyword table: a model that asks the core for the rows on screen and
// nothing else, and a view that tells the model which rows it is about to
// draw. The core sorts and filters; the model only shows.

#include <QAbstractTableModel>
#include <QTableView>
#include <cstdint>
#include <functional>

#include "library_window/keyword_rows.h"

namespace quorvane::library_window_qt {

class KeywordTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit KeywordTableModel(QObject* parent = nullptr);

  // The rows to show; nothing for no library. The model does not own them.
  void setRows(library_window::KeywordRows* rows);
  [[nodiscard]] library_window::KeywordRows* rows() const { return m_rows; }

  // The core has put a new result in use: the number of rows may have changed
  // and every row may be another keyword now. Keeps the view's scroll
  // position (new keywords coming in while mining must not throw it back).
  void rowsChanged();

  // The rows [first, last] are about to be drawn.
  void prepare(int first, int last);

  [[nodiscard]] std::int64_t keywordId(int row) const;
  [[nodiscard]] QString keyword(int row) const;

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // A header click: the window's controller chooses the order and the core
  // sorts.
  void sort(int column, Qt::SortOrder order) override;
  std::function<void(library_window::Column)> onSort;

 private:
  [[nodiscard]] int shownCount() const;

  library_window::KeywordRows* m_rows = nullptr;
  int m_count = 0;  // what the view was last told
};

class KeywordTableView : public QTableView {
  Q_OBJECT
 public:
  explicit KeywordTableView(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quorvane::library_window_qt
