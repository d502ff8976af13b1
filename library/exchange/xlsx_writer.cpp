// The workbook through libxlsxwriter, in its constant-memory mode: each row
// goes to a working file as soon as the next one starts, so a million rows
// cost what a hundred do. Cells are written one by one with their type
// chosen here: keywords and parents always as strings, figures as numbers,
// moments and days as numbers with a date format (what a date is in a
// workbook). Nothing is ever written as a formula.

#include <xlsxwriter.h>

#include <array>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "i18n/translate.h"
#include "library/exchange/export_writer.h"
#include "library/exchange/local_time.h"
#include "library/exchange/xlsx_text.h"

namespace quorvane::library {
namespace {

constexpr lxw_row_t kRowsPerSheet = LXW_ROW_MAX;  // the header included
constexpr lxw_col_t kColumns = 7;

struct Column {
  const char* title;
  double width;  // in characters of the default font
};
// Keywords are mostly a few Chinese characters, each two columns wide.
constexpr std::array<Column, kColumns> kColumnsShown = {{{"keyword", 32},
                                                         {"parent", 24},
                                                         {"first_seen", 19},
                                                         {"last_seen", 19},
                                                         {"today", 10},
                                                         {"total", 12},
                                                         {"volume_day", 11}}};

class XlsxWriter final : public ExportWriter {
 public:
  XlsxWriter(const std::filesystem::path& file, std::string name, const std::filesystem::path& workFolder)
      : m_name(std::move(name)), m_workFolder(files::utf8OfPath(workFolder)) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_workFolder.empty() ? nullptr : m_workFolder.data();
    // Workbooks past 4 GiB are out of reach of the row limit anyway, but a
    // sheet of long keywords can pass it.
    options.use_zip64 = LXW_TRUE;
    const std::string path = files::utf8OfPath(file);
    m_workbook = workbook_new_opt(path.c_str(), &options);
    if (m_workbook == nullptr) throw ExportError(i18n::_f("cannot write {0}: {1}", m_name, i18n::_("cannot create the workbook")));

    m_header = workbook_add_format(m_workbook);
    format_set_bold(m_header);
    m_dateTime = workbook_add_format(m_workbook);
    format_set_num_format(m_dateTime, "yyyy-mm-dd hh:mm:ss");
    m_date = workbook_add_format(m_workbook);
    format_set_num_format(m_date, "yyyy-mm-dd");
    startSheet();
  }

  ~XlsxWriter() override {
    // Not finished: an error ended the export. Closing still writes the
    // file, which the caller removes.
    if (m_workbook != nullptr) workbook_close(m_workbook);
  }
  XlsxWriter(const XlsxWriter&) = delete;
  XlsxWriter& operator=(const XlsxWriter&) = delete;

  void write(const ExportRow& row) override {
    if (m_row == kRowsPerSheet) {
      finishSheet();
      startSheet();
    }
    text(0, row.keyword);
    text(1, row.parent);
    moment(2, row.firstSeen);
    moment(3, row.lastSeen);
    if (row.hasVolume) {
      check(worksheet_write_number(m_sheet, m_row, 4, static_cast<double>(row.today), nullptr));
      check(worksheet_write_number(m_sheet, m_row, 5, static_cast<double>(row.total), nullptr));
      if (const auto serial = daySerial(row.volumeDay)) {
        check(worksheet_write_number(m_sheet, m_row, 6, *serial, m_date));
      } else {
        text(6, row.volumeDay);
      }
    }
    ++m_row;
  }

  void finish() override {
    finishSheet();
    lxw_workbook* workbook = m_workbook;
    m_workbook = nullptr;
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) throw ExportError(i18n::_f("cannot write {0}: {1}", m_name, lxw_strerror(error)));
  }

 private:
  void startSheet() {
    ++m_sheets;
    const std::string sheetName = m_sheets == 1 ? "keywords" : "keywords " + std::to_string(m_sheets);
    m_sheet = workbook_add_worksheet(m_workbook, sheetName.c_str());
    if (m_sheet == nullptr) throw ExportError(i18n::_f("cannot write {0}: {1}", m_name, i18n::_("cannot add a sheet")));
    for (lxw_col_t column = 0; column < kColumns; ++column) {
      check(worksheet_set_column(m_sheet, column, column, kColumnsShown[column].width, nullptr));
    }
    worksheet_freeze_panes(m_sheet, 1, 0);
    m_row = 0;
    for (lxw_col_t column = 0; column < kColumns; ++column) {
      check(worksheet_write_string(m_sheet, 0, column, kColumnsShown[column].title, m_header));
    }
    m_row = 1;
  }

  void finishSheet() {
    // The filter covers the rows written; a sheet of the header alone still
    // gets its buttons.
    check(worksheet_autofilter(m_sheet, 0, 0, m_row > 1 ? m_row - 1 : 0, kColumns - 1));
  }

  void text(lxw_col_t column, std::string_view bytes) {
    if (bytes.empty()) return;
    const XlsxCellText cell = xlsxCellText(bytes);
    check(worksheet_write_string(m_sheet, m_row, column, cell.text.c_str(), nullptr));
  }

  void moment(lxw_col_t column, std::int64_t unixSeconds) {
    if (const auto serial = localDateTimeSerial(unixSeconds)) {
      check(worksheet_write_number(m_sheet, m_row, column, *serial, m_dateTime));
    }
  }

  void check(lxw_error error) const {
    if (error != LXW_NO_ERROR) throw ExportError(i18n::_f("cannot write {0}: {1}", m_name, lxw_strerror(error)));
  }

  std::string m_name;
  std::string m_workFolder;
  lxw_workbook* m_workbook = nullptr;
  lxw_worksheet* m_sheet = nullptr;
  lxw_format* m_header = nullptr;
  lxw_format* m_dateTime = nullptr;
  lxw_format* m_date = nullptr;
  lxw_row_t m_row = 0;
  int m_sheets = 0;
};

}  // namespace

std::unique_ptr<ExportWriter> makeXlsxWriter(const std::filesystem::path& file, std::string name,
                                             const std::filesystem::path& workFolder) {
  return std::make_unique<XlsxWriter>(file, std::move(name), workFolder);
}

}  // namespace quorvane::library
