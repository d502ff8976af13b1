#pragma once

// Real files for the tests: a folder of its own under the system's temporary
// folder, removed with everything in it at the end, and whole files read and
// written as bytes.

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvane::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
  // A name in the folder; the name is UTF-8 on every system.
  [[nodiscard]] std::filesystem::path operator/(std::string_view name) const;

 private:
  std::filesystem::path m_path;
};

[[nodiscard]] std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace quorvane::testing
