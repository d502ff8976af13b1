#include "files/csv.h"

namespace quorvane::files {

void appendCsvField(std::string& row, std::string_view field) {
  // A lone CR or LF needs the quotes as much as a CR LF does: a reader would
  // otherwise end the row there.
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    row += field;
    return;
  }
  row += '"';
  for (const char c : field) {
    if (c == '"') row += '"';
    row += c;
  }
  row += '"';
}

void appendCsvRow(std::string& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (const std::string_view field : fields) {
    if (!first) out += ',';
    first = false;
    appendCsvField(out, field);
  }
  out += "\r\n";
}

}  // namespace quorvane::files
