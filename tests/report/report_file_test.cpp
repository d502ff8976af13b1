// The report written to a file: whole or not at all.

#include "library/report/report_html.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "library/sqlite.h"

namespace quorvane::library {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so no newline is translated; a missing file yields an empty
// string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WriteReportFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // A random suffix keeps concurrent runs out of each other's folders; TearDown removes the
    // folder and ignores any failure.
    m_folder = fs::temp_directory_path() / ("quorvane-report-file-" + std::to_string(random()));
    fs::create_directories(m_folder);
    m_data.title = "kw.db";
    m_data.summary.keywords = 1;
    m_data.keywords.push_back({"</script>手机壳", "", 3, 30, "2026-11-01", {}});
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }
  fs::path m_folder;
  ReportData m_data;
};

TEST_F(WriteReportFile, ReplacesAnEarlierReportAndLeavesNothingBeside) {
  const fs::path file = m_folder / "报告.html";
  std::ofstream(file) << "an earlier report";
  writeReportFile(m_data, file, ReportLanguage::Chinese);
  const std::string page = readFile(file);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find(R"("\u003c/script\u003e手机壳")"), std::string::npos);
  EXPECT_EQ(page.find("</script>手机壳"), std::string::npos);
  // Exactly one entry remains, the replaced report itself, with no temporary file left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1);
}

TEST_F(WriteReportFile, AFolderThatIsNotThereIsAnErrorNamingTheFile) {
  const fs::path file = m_folder / "missing" / "report.html";
  try {
    writeReportFile(m_data, file, ReportLanguage::Chinese);
    FAIL() << "no error";
  } catch (const LibraryError& error) {
    // rfind at position 0 tests for a prefix: the message must begin with "cannot write", the full
    // path and a colon.
    EXPECT_EQ(std::string(error.what()).rfind("cannot write " + file.string() + ": ", 0), 0u) << error.what();
  }
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace quorvane::library
