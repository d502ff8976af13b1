// Writes a report from a fixture file, so that the browser tests describe
// their data in one place (the Python driver) and check the page against it.
//
//   report_from_fixture [--lang zh|en] FIXTURE OUT.html
//   report_from_fixture [--lang zh|en] --library LIBRARY.db OUT.html   (gathered from a library)
//
// The fixture has one record per line, fields separated by a tab, every byte
// outside '!'..'~' (and '%' itself) written as %XX so that any bytes survive:
//   T title | D generated
//   S keywords expanded withVolume firstDay lastDay dayCount volume
//   R root keywords volume | G name size volume
//   K shown parent today total firstSeen [day today total]...   ('-': no figure)

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "library/library_file.h"
#include "library/report/report_gather.h"
#include "library/report/report_html.h"

namespace {

using quorvane::library::ReportData;

std::string unescape(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '%' && i + 2 < field.size()) {
      out += static_cast<char>(std::stoi(std::string(field.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    out.push_back(unescape(std::string_view(line).substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return out;
}

std::optional<std::int64_t> figure(const std::string& text) {
  if (text == "-") return std::nullopt;
  return std::stoll(text);
}

ReportData readFixture(std::istream& in) {
  ReportData data;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const auto f = fields(line);
    const std::string& kind = f[0];
    if (kind == "T") {
      data.title = f.at(1);
    } else if (kind == "D") {
      data.generated = f.at(1);
    } else if (kind == "S") {
      auto& s = data.summary;
      s.keywords = std::stoll(f.at(1));
      s.expanded = std::stoll(f.at(2));
      s.withVolume = std::stoll(f.at(3));
      s.firstDay = f.at(4);
      s.lastDay = f.at(5);
      s.dayCount = std::stoll(f.at(6));
      s.volume = std::stoll(f.at(7));
    } else if (kind == "R") {
      data.roots.push_back({f.at(1), std::stoll(f.at(2)), std::stoll(f.at(3))});
    } else if (kind == "G") {
      data.groups.push_back({f.at(1), std::stoll(f.at(2)), std::stoll(f.at(3))});
    } else if (kind == "K") {
      quorvane::library::ReportKeyword k;
      k.shown = f.at(1);
      k.parent = f.at(2);
      k.today = figure(f.at(3));
      k.total = figure(f.at(4));
      k.firstSeen = f.at(5);
      for (std::size_t i = 6; i + 2 < f.size(); i += 3) {
        k.history.push_back({f[i], std::stoll(f[i + 1]), std::stoll(f[i + 2])});
      }
      data.keywords.push_back(std::move(k));
    } else {
      throw std::runtime_error("unknown record " + kind);
    }
  }
  return data;
}

ReportData gatherFrom(const std::filesystem::path& file) {
  auto database = quorvane::library::openLibrary(file, quorvane::library::OpenMode::ReadOnly, "report");
  ReportData data = quorvane::library::gatherReport(database);
  data.title = file.filename().string();
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  auto language = quorvane::library::ReportLanguage::Chinese;
  if (arguments.size() >= 2 && arguments[0] == "--lang") {
    language = arguments[1] == "en" ? quorvane::library::ReportLanguage::English
                                    : quorvane::library::ReportLanguage::Chinese;
    arguments.erase(arguments.begin(), arguments.begin() + 2);
  }
  const bool fromLibrary = arguments.size() == 3 && arguments[0] == "--library";
  if (arguments.size() != 2 && !fromLibrary) {
    std::cerr << "usage: report_from_fixture [--lang zh|en] FIXTURE OUT.html | --library LIBRARY.db OUT.html\n";
    return 2;
  }
  const std::string output(arguments.back());
  try {
    ReportData data;
    if (fromLibrary) {
      data = gatherFrom(std::string(arguments[1]));
    } else {
      const std::string fixture(arguments[0]);
      std::ifstream in(fixture, std::ios::binary);
      if (!in) throw std::runtime_error("cannot read " + fixture);
      data = readFixture(in);
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    quorvane::library::writeReport(data, out, language);
    out.close();
    if (!out) throw std::runtime_error("cannot write " + output);
  } catch (const std::exception& error) {
    std::cerr << "report_from_fixture: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
