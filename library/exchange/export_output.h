#pragma once

// Where an export or a table goes: standard output, or a file written under
// a temporary name beside it (`<target>.part`) and put in place only when
// complete, so that a failed, stopped or cancelled export leaves no half
// file, and an earlier file of that name as it was.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace quorvane::library {

class ExportOutput {
 public:
  // Standard output.
  ExportOutput() = default;
  explicit ExportOutput(std::filesystem::path target);
  // Removes the partial file unless complete() put it in place.
  ~ExportOutput();
  ExportOutput(const ExportOutput&) = delete;
  ExportOutput& operator=(const ExportOutput&) = delete;

  [[nodiscard]] const std::filesystem::path& partial() const { return m_partial; }

  // The workbook writer opens the file itself when it finishes, and says
  // little about why it could not: so the file is made here first, where
  // the system's reason is at hand. Throws ExportError naming `name`.
  void checkWritable(const std::string& name);

  // The stream CSV goes to; throws ExportError naming `name`.
  std::FILE* openForCsv(const std::string& name);

  // Closes the file and puts it in place; throws ExportError naming `name`.
  void complete(const std::string& name);

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  std::filesystem::path m_target;
  std::filesystem::path m_partial;
  std::unique_ptr<std::FILE, FileCloser> m_file;
  bool m_done = false;
};

// Whether the file name asks for a workbook (".xlsx", any case).
[[nodiscard]] bool endsWithXlsx(std::string_view name);

}  // namespace quorvane::library
