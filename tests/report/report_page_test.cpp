// The page the program carries: the files of library/report/page/ as they
// are, and put together so that each part stays inside its element.

#include "library/report/report_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "library/report/report_html.h"

namespace quorvane::library {
namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

#ifdef QUORVANE_REPORT_PAGE_DIR
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program's copy is made from the files at build time; a build that
// missed an edit, or an edit made to a generated copy, shows here.
TEST(ReportPage, TheProgramCarriesThePageFilesByteForByte) {
  const std::filesystem::path folder = QUORVANE_REPORT_PAGE_DIR;
  const std::pair<const char*, std::string_view> files[] = {
      {"report.html", kReportPageHtml}, {"report.css", kReportPageCss},
      {"texts.js", kReportPageTexts}, {"report.js", kReportPageScript}};
  for (const auto& [name, carried] : files) {
    SCOPED_TRACE(name);
    const std::string file = readFile(folder / name);
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(file == carried) << "rebuild: the program's copy differs from " << (folder / name);
  }
}
#endif

TEST(ReportPage, EachPlaceIsMarkedOnceAndNoPartCanEndItsElement) {
  std::map<std::string, int> places;
  for (std::size_t at = kReportPageHtml.find("{{"); at != std::string_view::npos;
       at = kReportPageHtml.find("{{", at + 2)) {
    const std::size_t end = kReportPageHtml.find("}}", at);
    ASSERT_NE(end, std::string_view::npos);
    ++places[std::string(kReportPageHtml.substr(at + 2, end - at - 2))];
  }
  EXPECT_EQ(places, (std::map<std::string, int>{{"data", 1}, {"lang", 1}, {"script", 1}, {"style", 1}}));
  // Inside <style> and <script> the browser looks only for the element's end
  // tag; an HTML comment opener in a script changes how that end is found.
  EXPECT_EQ(lowered(kReportPageCss).find("</style"), std::string::npos);
  for (const std::string_view script : {kReportPageTexts, kReportPageScript}) {
    EXPECT_EQ(lowered(script).find("</script"), std::string::npos);
    EXPECT_EQ(script.find("<!--"), std::string::npos);
  }
}

TEST(WriteReport, ThePageSpeaksTheLanguageAskedFor) {
  const struct {
    const char* name;
    ReportLanguage language;
    const char* tag;
  } rows[] = {{"Chinese", ReportLanguage::Chinese, "zh-CN"}, {"English", ReportLanguage::English, "en"}};
  ReportData data;
  data.title = "{{lang}} kw.db";
  data.keywords.push_back({"{{script}}", "", 1, 2, "2026-11-01", {}});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::ostringstream out;
    writeReport(data, out, row.language);
    const std::string page = out.str();
    EXPECT_EQ(languageTag(row.language), row.tag);
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find(std::string("<html lang=\"") + row.tag + "\">"), std::string::npos);
    EXPECT_TRUE(page.ends_with("</script>\n</body>\n</html>\n"));
    // Every part once, whole; braces in the data stay data.
    EXPECT_NE(page.find(std::string(kReportPageCss) + "</style>"), std::string::npos);
    EXPECT_NE(page.find(std::string(kReportPageTexts) + std::string(kReportPageScript) + "</script>"),
              std::string::npos);
    EXPECT_NE(page.find(R"("title":"{{lang}} kw.db")"), std::string::npos);
    EXPECT_NE(page.find(R"([["{{script}}",-1,1,2,0]])"), std::string::npos);
    EXPECT_EQ(page.size(), kReportPageHtml.size() - std::string_view("{{lang}}{{style}}{{data}}{{script}}").size() +
                               std::string_view(row.tag).size() + kReportPageCss.size() + kReportPageTexts.size() +
                               kReportPageScript.size() + page.substr(page.find("{\"v\":1")).find("</script>"));
  }
}

}  // namespace
}  // namespace quorvane::library
