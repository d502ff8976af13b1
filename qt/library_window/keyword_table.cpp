/*
 * Shows KeywordRows in a Qt table without copying them. The model reads each cell from the rows
 * object on demand and keeps only a shown count, which it compares with the rows' count to report
 * insertions or removals. Before painting, the view asks the model to prepare the rows in its
 * viewport so the rows object can make that range ready. A click on a header goes to the onSort
 * callback instead of reordering anything here.
 */
#include "qt/library_window/keyword_table.h"

#include <QHeaderView>
#include <algorithm>
#include <limits>

#include "library_window/shown_texts.h"
#include "library_window/texts.h"
#include "library_window/window_rules.h"
#include "qt/library_window/shown_text.h"

namespace quorvane::library_window_qt {
namespace {

using library_window::Column;

// These are the columns shown right-aligned.
bool isFigure(Column column) { return column == Column::Today || column == Column::Total; }

}  // namespace

KeywordTableModel::KeywordTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void KeywordTableModel::setRows(library_window::KeywordRows* rows) {
  // The whole row source changes, so the count is set between the begin and end of the reset, and
  // views see only the new count.
  beginResetModel();
  m_rows = rows;
  m_count = shownCount();
  endResetModel();
}

int KeywordTableModel::shownCount() const {
  if (m_rows == nullptr) return 0;
  // A view counts its rows in int; more keywords than that cannot be
  // scrolled to anyway.
  return static_cast<int>(std::min<std::uint64_t>(m_rows->counts().shown, std::numeric_limits<int>::max()));
}

// Called after the rows object has changed. For example, with 10 rows kept and 4 now shown, rows 4
// to 9 are reported removed; with 12 shown, rows 10 and 11 are reported inserted.
void KeywordTableModel::rowsChanged() {
  const int count = shownCount();
  if (count > m_count) {
    beginInsertRows({}, m_count, count - 1);
    m_count = count;
    endInsertRows();
  } else if (count < m_count) {
    beginRemoveRows({}, count, m_count - 1);
    m_count = count;
    endRemoveRows();
  }
  // Every remaining cell is marked changed, since the rows kept at the same positions may now hold
  // other keywords.
  if (m_count > 0) emit dataChanged(index(0, 0), index(m_count - 1, library_window::kColumnCount - 1));
}

void KeywordTableModel::prepare(int first, int last) {
  if (m_rows == nullptr || m_count == 0) return;
  // Keeps the range within the shown rows and never lets last fall below first. For example, -3 to
  // 50 with 20 rows becomes 0 to 19.
  first = std::clamp(first, 0, m_count - 1);
  last = std::clamp(last, first, m_count - 1);
  m_rows->prepareRows(static_cast<std::uint64_t>(first), static_cast<std::uint64_t>(last));
}

std::int64_t KeywordTableModel::keywordId(int row) const {
  // A row outside the shown range gives id 0.
  if (m_rows == nullptr || row < 0 || row >= m_count) return 0;
  return m_rows->row(static_cast<std::uint64_t>(row)).id;
}

QString KeywordTableModel::keyword(int row) const {
  if (m_rows == nullptr || row < 0 || row >= m_count) return {};
  return qtText(m_rows->row(static_cast<std::uint64_t>(row)).keyword);
}

int KeywordTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_count; }

int KeywordTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : library_window::kColumnCount;
}

QVariant KeywordTableModel::data(const QModelIndex& index, int role) const {
  if (m_rows == nullptr || !index.isValid() || index.row() >= m_count) return {};
  const auto column = static_cast<Column>(index.column());
  if (role == Qt::TextAlignmentRole) {
    return isFigure(column) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  }
  // The tooltip carries the same text as the cell, so a cut-off value can still be read in full.
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const library_window::ShownRow& row = m_rows->row(static_cast<std::uint64_t>(index.row()));
  switch (column) {
    case Column::Keyword: return qtText(row.keyword);
    case Column::Parent: return qtText(row.parent);
    // A row without figures leaves Today, Total and Day blank.
    case Column::Today: return row.hasFigures ? qtText(library_window::grouped(row.today)) : QString();
    case Column::Total: return row.hasFigures ? qtText(library_window::grouped(row.total)) : QString();
    case Column::Day: return row.hasFigures ? qtText(row.day) : QString();
    case Column::FirstSeen: return qtText(row.firstSeen);
  }
  return {};
}

QVariant KeywordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= library_window::kColumnCount) return {};
  if (role == Qt::DisplayRole) return qtText(library_window::texts::kColumns[static_cast<std::size_t>(section)]);
  // Sets the direction of the first click on a header: descending for columns where the largest
  // comes first.
  if (role == Qt::InitialSortOrderRole) {
    return library_window::largestFirst(static_cast<Column>(section)) ? Qt::DescendingOrder : Qt::AscendingOrder;
  }
  return {};
}

void KeywordTableModel::sort(int column, Qt::SortOrder /*order*/) {
  // The requested order is ignored: onSort receives only the column. Nothing happens when no
  // callback is set.
  if (m_rows == nullptr || column < 0 || column >= library_window::kColumnCount || !onSort) return;
  onSort(static_cast<Column>(column));
}

KeywordTableView::KeywordTableView(QWidget* parent) : QTableView(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setAlternatingRowColors(true);
  setTabKeyNavigation(false);  // Tab leaves the table for the next control
  // Every row the same height: a million rows then cost the view nothing.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // A fixed row height of the font height plus 6 pixels.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->hide();
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setSectionsClickable(true);
}

void KeywordTableView::paintEvent(QPaintEvent* event) {
  if (auto* table = qobject_cast<KeywordTableModel*>(model()); table != nullptr && table->rowCount() > 0) {
    const int first = rowAt(0);
    // rowAt gives -1 below the last row, so a viewport taller than the table prepares up to the
    // final row.
    int last = rowAt(viewport()->height() - 1);
    if (last < 0) last = table->rowCount() - 1;
    // A negative first means no row is at the top of the viewport, so nothing is prepared.
    if (first >= 0) table->prepare(first, last);
  }
  // Preparation comes first, so the data() calls made while painting find their rows ready.
  QTableView::paintEvent(event);
}

}  // namespace quorvane::library_window_qt
