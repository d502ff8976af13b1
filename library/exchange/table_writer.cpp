/*
 * Writes tables row by row, cell by cell in column order, then finish(). The CSV writer builds
 * text in a buffer that starts with the byte-order mark and header, and hands the buffer to putCsv
 * whenever a row end takes it past 256 KiB, and again at finish. The workbook writer uses
 * libxlsxwriter in constant-memory mode and tracks the row and column itself. It starts a new
 * numbered sheet, with a bold, frozen header, when a sheet's rows run out, and puts an autofilter
 * on each sheet as it closes it.
 */
#include "library/exchange/table_writer.h"

#include <xlsxwriter.h>

#include "files/csv.h"
#include "files/file_access.h"
#include "i18n/translate.h"
#include "library/exchange/export_writer.h"
#include "library/exchange/xlsx_text.h"

namespace quorvane::library {
namespace {

// The buffer is handed to putCsv once it reaches this size.
constexpr std::size_t kBlock = 256 * 1024;

class CsvTableWriter final : public TableWriter {
 public:
  CsvTableWriter(CsvTarget target, std::string name, const std::vector<TableColumn>& columns)
      : m_target(std::move(target)), m_name(std::move(name)) {
    // The extra 4096 bytes leave room for the row that takes the buffer past a block.
    m_buffer.reserve(kBlock + 4096);
    m_buffer = files::kCsvByteOrderMark;
    // Titles go through text(), so they are quoted like any field.
    for (const TableColumn& column : columns) text(column.title);
    endRow();
  }

  void text(std::string_view value) override {
    separate();
    files::appendCsvField(m_buffer, value);
  }

  void number(std::int64_t value) override {
    separate();
    // Figures are written bare, never quoted.
    m_buffer += std::to_string(value);
  }

  void endRow() override {
    m_buffer += "\r\n";
    m_first = true;
    // The size is checked only at row ends, so each piece handed to putCsv ends on a whole row.
    if (m_buffer.size() >= kBlock) flush();
  }

  void finish() override {
    putCsv(m_target, m_name, m_buffer, true);
    m_buffer.clear();
  }

 private:
  void separate() {
    // endRow() sets m_first again, so no comma goes before a row's first cell.
    if (!m_first) m_buffer += ',';
    m_first = false;
  }

  void flush() {
    // The byte-order mark was put in only by the constructor, so only the first piece carries it.
    putCsv(m_target, m_name, m_buffer);
    m_buffer.clear();
  }

  CsvTarget m_target;
  std::string m_name;
  std::string m_buffer;
  bool m_first = true;
};

// libxlsxwriter in its constant-memory mode, as the export's workbook.
class XlsxTableWriter final : public TableWriter {
 public:
  // The work folder is kept as a member so the pointer given as tmpdir stays valid for the
  // writer's life.
  XlsxTableWriter(const std::filesystem::path& file, std::string name, const std::filesystem::path& workFolder,
                  std::string sheetName, std::vector<TableColumn> columns)
      : m_name(std::move(name)),
        m_workFolder(files::utf8OfPath(workFolder)),
        m_sheetName(std::move(sheetName)),
        m_columns(std::move(columns)) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // An empty folder passes nullptr, which leaves the folder to libxlsxwriter.
    options.tmpdir = m_workFolder.empty() ? nullptr : m_workFolder.data();
    // ZIP64 lets the workbook grow past the plain ZIP size limits.
    options.use_zip64 = LXW_TRUE;
    const std::string path = files::utf8OfPath(file);
    m_workbook = workbook_new_opt(path.c_str(), &options);
    if (m_workbook == nullptr) throw ExportError(i18n::_f("cannot write {0}: {1}", m_name, i18n::_("cannot create the workbook")));
    m_header = workbook_add_format(m_workbook);
    format_set_bold(m_header);
    // The first sheet and its header exist from the start, so even a table with no rows has them.
    startSheet();
  }

  // This closes a workbook that finish() never closed, as when an exception ended the export.
  // finish() clears m_workbook first, so the workbook is never closed twice, even when its close
  // fails and throws.
  ~XlsxTableWriter() override {
    if (m_workbook != nullptr) workbook_close(m_workbook);
  }
  XlsxTableWriter(const XlsxTableWriter&) = delete;
  XlsxTableWriter& operator=(const XlsxTableWriter&) = delete;

  void text(std::string_view value) override {
    startRowIfNeeded();
    // Empty text leaves the cell blank but still takes its column.
    if (!value.empty()) {
      const XlsxCellText cell = xlsxCellText(value);
      check(worksheet_write_string(m_sheet, m_row, m_column, cell.text.c_str(), nullptr));
    }
    ++m_column;
  }

  void number(std::int64_t value) override {
    startRowIfNeeded();
    // A double holds integers exactly only up to 2^53 (9007199254740992).
    check(worksheet_write_number(m_sheet, m_row, m_column, static_cast<double>(value), nullptr));
    ++m_column;
  }

  void endRow() override {
    // Even an empty row moves to a new sheet when the current one is full.
    startRowIfNeeded();
    ++m_row;
    m_column = 0;
  }

  void finish() override {
    finishSheet();
    lxw_workbook* workbook = m_workbook;
    m_workbook = nullptr;
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) throw ExportError(i18n::_f("cannot write {0}: {1}", m_name, lxw_strerror(error)));
  }

 private:
  void startRowIfNeeded() {
    // Checked only at a row's first cell, so a row is never split across sheets. A sheet is full
    // once m_row reaches LXW_ROW_MAX (1048576), one past the last row index.
    if (m_column == 0 && m_row == LXW_ROW_MAX) {
      finishSheet();
      startSheet();
    }
  }

  void startSheet() {
    ++m_sheets;
    // The first sheet takes the plain name, the next ones "name 2", "name 3" and so on.
    const std::string sheetName = m_sheets == 1 ? m_sheetName : m_sheetName + " " + std::to_string(m_sheets);
    m_sheet = workbook_add_worksheet(m_workbook, sheetName.c_str());
    if (m_sheet == nullptr) throw ExportError(i18n::_f("cannot write {0}: {1}", m_name, i18n::_("cannot add a sheet")));
    for (lxw_col_t column = 0; column < m_columns.size(); ++column) {
      check(worksheet_set_column(m_sheet, column, column, m_columns[column].width, nullptr));
      check(worksheet_write_string(m_sheet, 0, column, m_columns[column].title.c_str(), m_header));
    }
    // Rows below the header scroll while the header stays in view.
    worksheet_freeze_panes(m_sheet, 1, 0);
    m_row = 1;
    m_column = 0;
  }

  void finishSheet() {
    const auto last = static_cast<lxw_col_t>(m_columns.empty() ? 0 : m_columns.size() - 1);
    // m_row is the next row to write, so three data rows (m_row 4) give a filter over rows 0 to 3;
    // with none, it covers the header alone.
    check(worksheet_autofilter(m_sheet, 0, 0, m_row > 1 ? m_row - 1 : 0, last));
  }

  // Turns any libxlsxwriter error code into an ExportError naming the output.
  void check(lxw_error error) const {
    if (error != LXW_NO_ERROR) throw ExportError(i18n::_f("cannot write {0}: {1}", m_name, lxw_strerror(error)));
  }

  std::string m_name;
  std::string m_workFolder;
  std::string m_sheetName;
  std::vector<TableColumn> m_columns;
  lxw_workbook* m_workbook = nullptr;
  lxw_worksheet* m_sheet = nullptr;
  lxw_format* m_header = nullptr;
  lxw_row_t m_row = 0;
  lxw_col_t m_column = 0;
  int m_sheets = 0;
};

}  // namespace

std::unique_ptr<TableWriter> makeCsvTableWriter(CsvTarget target, std::string name,
                                                const std::vector<TableColumn>& columns) {
  return std::make_unique<CsvTableWriter>(std::move(target), std::move(name), columns);
}

std::unique_ptr<TableWriter> makeXlsxTableWriter(const std::filesystem::path& file, std::string name,
                                                 const std::filesystem::path& workFolder, std::string sheetName,
                                                 std::vector<TableColumn> columns) {
  return std::make_unique<XlsxTableWriter>(file, std::move(name), workFolder, std::move(sheetName),
                                           std::move(columns));
}

}  // namespace quorvane::library
