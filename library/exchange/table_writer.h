#pragma once

// Tables other than the export's (roots, groups) in the export's two forms:
// CSV as quorvane-batch writes it (UTF-8 with a byte-order mark, CR LF rows,
// RFC 4180 quoting, text byte for byte), or an Excel workbook whose text
// columns are always text cells (a keyword `=1+1`, `007` or `3/15` is never
// a formula, number or date) and whose figure columns are numbers. Rows go
// out as they come; nothing is held.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/exchange/export_writer.h"

namespace quorvane::library {

struct TableColumn {
  std::string title;
  bool number = false;  // a figure; otherwise text
  double width = 12;    // in the workbook, in characters of the default font
};

class TableWriter {
 public:
  virtual ~TableWriter() = default;
  // One cell of the current row, in column order; a row ends with endRow().
  virtual void text(std::string_view value) = 0;
  virtual void number(std::int64_t value) = 0;
  virtual void endRow() = 0;
  // Writes what is still held and closes the output; throws ExportError.
  virtual void finish() = 0;
};

// CSV onto the target (a file or standard output); `name` names it in errors.
// The header is written at once.
[[nodiscard]] std::unique_ptr<TableWriter> makeCsvTableWriter(CsvTarget target, std::string name,
                                                              const std::vector<TableColumn>& columns);

// A workbook at `file`, written whole by finish(), on a sheet `sheetName`
// ("sheetName 2" and on past a sheet's rows), header frozen and filtered.
// Its working files go to `workFolder`.
[[nodiscard]] std::unique_ptr<TableWriter> makeXlsxTableWriter(const std::filesystem::path& file, std::string name,
                                                               const std::filesystem::path& workFolder,
                                                               std::string sheetName,
                                                               std::vector<TableColumn> columns);

}  // namespace quorvane::library
