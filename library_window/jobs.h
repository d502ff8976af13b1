#pragma once

// The library window's other long work, each on a thread of its own with a
// connection of its own: the groups of the shown rows, export, import and the
// report. Each job announces progress and its end through `notify` (called on
// its thread, at most a few times a second); the window reads state() on its
// own thread. cancel() ends a job at its next step; a cancelled or failed
// export or report leaves no file behind (it is written beside the target
// and put in place only when whole). Destroying a job cancels it and waits.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/report/report_html.h"

namespace quorvane::library_window {

struct JobState {
  std::uint64_t done = 0;   // steps done (keywords read or written)
  std::uint64_t total = 0;  // steps in all, when known (0: unknown)
  bool finished = false;
  bool cancelled = false;
  std::string error;        // UTF-8; empty when it went well
  std::string summary;      // UTF-8, for the status line: "已导出 1,234 个关键词"
};

class Job {
 public:
  virtual ~Job() = default;
  virtual void cancel() = 0;
  [[nodiscard]] virtual JobState state() const = 0;
};

enum class ExportFormat { Csv, Xlsx };

// The rows `ids`, in that order, as `quorvane-library export` writes them.
[[nodiscard]] std::unique_ptr<Job> startExport(std::filesystem::path library, std::vector<std::int64_t> ids,
                                               std::filesystem::path target, ExportFormat format,
                                               std::function<void()> notify);

// A keyword list (the main window's a.txt or b.txt, or any list in UTF-8 or
// GBK, one a line) into the library, as `quorvane-library import` does.
[[nodiscard]] std::unique_ptr<Job> startImport(std::filesystem::path library, std::filesystem::path list,
                                               std::function<void()> notify);

// The report's languages are the report's own.
using ReportLanguage = library::ReportLanguage;

// The HTML report of the library, as `quorvane-library report` writes it.
[[nodiscard]] std::unique_ptr<Job> startReport(std::filesystem::path library, std::filesystem::path target,
                                               ReportLanguage language, std::function<void()> notify);

struct GroupRow {
  std::string root;  // UTF-8
  std::uint64_t keywords = 0;
  std::int64_t total = 0;  // the sum of its keywords' latest totals
  bool ungrouped = false;  // the bucket of keywords with no root; `root` is still its filter key
};

// The groups of the keywords `ids`, the same partition as
// `quorvane-library groups`; the user-words and stop-roots files are those the
// library remembers (LibraryDocument settings "roots.words", "roots.stop").
class GroupsJob : public Job {
 public:
  [[nodiscard]] virtual std::vector<GroupRow> groups() const = 0;  // once finished
};
[[nodiscard]] std::unique_ptr<GroupsJob> startGroups(std::filesystem::path library, std::vector<std::int64_t> ids,
                                                     std::function<void()> notify);

}  // namespace quorvane::library_window
