/*
 * Runs each of the library window's long jobs on its own thread through one template, ThreadJob,
 * which derives from the interface the window sees. A concrete job's constructor hands a work
 * function to start(). On the thread, the work reports each step through progress(), which records
 * done and total under the mutex, calls notify at most every 200 ms and says whether to go on.
 * run() then turns the returned summary, or the caught exception, into the final JobState. The
 * window reads that state under the same mutex, and cancel() only sets the stop flag that
 * progress() and cancelled() consult.
 */
#include "library_window/jobs.h"

#include <chrono>
#include <mutex>
#include <system_error>
#include <stop_token>
#include <thread>

#include "files/counts_text.h"
#include "library/clock.h"
#include "library/exchange/export_output.h"
#include "library/exchange/export_rows.h"
#include "library/exchange/export_writer.h"
#include "library/exchange/keyword_import.h"
#include "library/exchange/keyword_list.h"
#include "library/exchange/root_rows.h"
#include "library/library_file.h"
#include "library/report/report_build.h"
#include "library/roots/root_index.h"
#include "library/roots/word_list.h"
#include "library_window/remembered.h"
#include "i18n/translate.h"
#include "library_window/texts.h"

namespace quorvane::library_window {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The window hears of progress at most this often.
constexpr auto kNotifyEvery = std::chrono::milliseconds{200};

// The u8string is copied byte for byte, so the result is UTF-8 whatever the platform's native path
// encoding is.
std::string utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::string count(std::uint64_t n) { return files::withThousands(n); }

// A job's thread, its state and its cancel flag. `work` runs on the thread
// and gives the summary; what it throws becomes the error.
template <typename Base>
class ThreadJob : public Base {
 public:
  explicit ThreadJob(std::function<void()> notify) : m_notify(std::move(notify)) {}
  // When a derived destructor has already stopped the thread, this second call finds it not
  // joinable and only requests the stop again.
  ~ThreadJob() override { stopThread(); }

  // Only a request: the work sees it at its next progress() or cancelled() call, so a long single
  // step finishes first.
  void cancel() override { m_cancel.request_stop(); }

  [[nodiscard]] JobState state() const override {
    const std::lock_guard lock(m_mutex);
    return m_state;
  }

 protected:
  // Starts the thread; the derived job calls it last in its constructor.
  void start(std::function<std::string(ThreadJob&)> work) {
    // The thread captures this, which is why start() must come after every member the work uses is
    // constructed.
    m_thread = std::jthread([this, work = std::move(work)] { run(work); });
  }

  // The derived job's destructor stops the thread before its own members go.
  void stopThread() {
    m_cancel.request_stop();
    if (m_thread.joinable()) m_thread.join();
  }

 public:
  // Public so that the static work functions, which only hold a job reference, can check for a
  // cancel between steps.
  [[nodiscard]] bool cancelled() const { return m_cancel.stop_requested(); }
  // The job ended early for a cancel but has something to say (what an
  // import kept).
  void markCancelled() { m_endedByCancel = true; }

  // Steps done; false when the job is to stop.
  bool progress(std::uint64_t done, std::uint64_t total) {
    {
      // The figures are stored on every call, so state() is always current even while the
      // notifications are held back.
      const std::lock_guard lock(m_mutex);
      m_state.done = done;
      m_state.total = total;
    }
    const auto now = Clock::now();
    // Throttle: after a notification at 0 ms, calls at 150 ms only store figures, and a call at
    // 250 ms notifies again and restarts the interval.
    if (now - m_lastNotify >= kNotifyEvery) {
      m_lastNotify = now;
      if (m_notify) m_notify();
    }
    // Work functions pass this back to their loops, which stop on false.
    return !cancelled();
  }

 private:
  void run(const std::function<std::string(ThreadJob&)>& work) {
    std::string summary;
    std::string error;
    try {
      // The work runs outside any lock; only the final state below is written under the mutex.
      summary = work(*this);
    } catch (const library::LibraryError& failure) {
      error = failure.what();
    } catch (const library::ExportError& failure) {
      error = failure.what();
    } catch (const roots::WordListError& failure) {
      error = failure.what();
    } catch (const std::bad_alloc&) {
      error = std::string(texts::kOutOfMemory.text());
    } catch (const std::exception& failure) {
      // Whatever else escaped ends the job with its word, not the program.
      error = i18n::_f("the job ended by an unexpected error: {0}", failure.what());
    } catch (...) {
      error = i18n::_f("the job ended by an unexpected error: {0}", "?");
    }
    {
      const std::lock_guard lock(m_mutex);
      m_state.finished = true;
      // For example, a cancelled export returns an empty summary and so counts as cancelled and
      // gets the cancel text. A cancelled import returns counts, marks itself, and keeps them. Any
      // error makes cancelled false.
      m_state.cancelled = error.empty() && (summary.empty() || m_endedByCancel);
      m_state.error = std::move(error);
      m_state.summary = summary.empty() && m_state.cancelled ? std::string(texts::kCancelled.text()) : std::move(summary);
    }
    // Called outside the lock, so a notify handler that calls state() does not block on it.
    if (m_notify) m_notify();
  }

  std::function<void()> m_notify;
  // m_endedByCancel and m_lastNotify are touched only on the job's thread, so they need no lock.
  bool m_endedByCancel = false;  // the job's thread alone
  Clock::time_point m_lastNotify{};
  // Mutable so that the const state() can lock it.
  mutable std::mutex m_mutex;
  JobState m_state;
  // Made before the thread, so that the job may look at it from its first step.
  std::stop_source m_cancel;
  std::jthread m_thread;
};

using PlainJob = ThreadJob<Job>;

// A target that is the library itself would destroy it.
void refuseTheLibrary(const fs::path& target, const fs::path& library) {
  std::error_code error;
  // The error_code form returns false instead of throwing when the target does not exist yet,
  // which is the usual case for a new file.
  if (fs::equivalent(target, library, error)) {
    throw library::ExportError(utf8Of(target.filename()) + ": " + std::string(texts::kIsTheLibrary.text()));
  }
}

// Writes the given rows to CSV or XLSX through ExportOutput, which keeps the target untouched
// until complete().
class ExportJob final : public PlainJob {
 public:
  ExportJob(fs::path library, std::vector<std::int64_t> ids, fs::path target, ExportFormat format,
            std::function<void()> notify)
      : PlainJob(std::move(notify)) {
    start([library = std::move(library), ids = std::move(ids), target = std::move(target), format](PlainJob& job) {
      return exportRows(library, ids, target, format, job);
    });
  }
  ~ExportJob() override { stopThread(); }

 private:
  // Empty when cancelled: nothing is written then.
  static std::string exportRows(const fs::path& library, const std::vector<std::int64_t>& ids, const fs::path& target,
                                ExportFormat format, PlainJob& job) {
    library::Database database = library::openLibrary(library, library::OpenMode::ReadOnly, "export");
    refuseTheLibrary(target, library);
    const std::string name = utf8Of(target);
    library::ExportOutput output(target);
    std::unique_ptr<library::ExportWriter> writer;
    if (format == ExportFormat::Xlsx) {
      output.checkWritable(name);
      // A bare file name has an empty parent, so the current folder is used for the workbook's
      // folder argument.
      const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
      writer = library::makeXlsxWriter(output.partial(), name, folder);
    } else {
      writer = library::makeCsvWriter(output.openForCsv(name), name);
    }
    const auto counts = library::exportRowsById(database, ids, *writer, [&](const library::ExportCounts& progress) {
      // The total is the number of ids asked for; done is rows read so far.
      return job.progress(progress.read, ids.size());
    });
    // No counts means the progress callback returned false; returning before complete() leaves the
    // target as it was.
    if (!counts) return {};
    writer->finish();
    // A cancel while the workbook was being put together still leaves no file.
    if (job.cancelled()) return {};
    // Reached only after the writer finished and no cancel arrived, so a cancel between the last
    // row and here still discards the file.
    output.complete(name);
    return i18n::_n("{0} keyword exported", "{0} keywords exported", counts->written, count(counts->written));
  }
};

// Reads a keyword list into the library in one KeywordImport, committing what was read even when
// stopped.
class ImportJob final : public PlainJob {
 public:
  ImportJob(fs::path library, fs::path list, std::function<void()> notify) : PlainJob(std::move(notify)) {
    start([library = std::move(library), list = std::move(list)](PlainJob& job) { return import(library, list, job); });
  }
  ~ImportJob() override { stopThread(); }

 private:
  // A cancelled import keeps what it read: importing the list again adds
  // only the rest.
  static std::string import(const fs::path& library, const fs::path& list, PlainJob& job) {
    // A file that is no keyword list imports nothing.
    const std::string unusable = library::checkKeywordList(list);
    // The list is checked before the library is opened, so an unusable list never touches the
    // library.
    if (!unusable.empty()) throw library::ExportError(i18n::_f("cannot read {0}: {1}", utf8Of(list), unusable));
    library::Database database = library::openLibrary(library, library::OpenMode::ExistingOnly, "import into");
    library::KeywordImport import(database, library::nowSeconds());
    // The total passed is 0 (unknown); done is every keyword seen so far, for example 5 added and
    // 3 known give 8.
    const std::string error = library::readKeywordList(list, [&](std::string_view keyword) {
      import.add(keyword);
      const library::ImportCounts& counts = import.counts();
      return job.progress(counts.added + counts.known, 0);
    });
    import.commit();
    if (job.cancelled()) job.markCancelled();
    if (!error.empty()) throw library::ExportError(i18n::_f("cannot read {0}: {1}", utf8Of(list), error));
    // The committed counts, not the running ones, are what the summary reports.
    const library::ImportCounts& counts = import.committed();
    return i18n::_f("Imported: {0} new keywords, {1} already there", count(counts.added), count(counts.known));
  }
};

// Builds the HTML report with the root setup the library remembers and writes it only when the
// build finished uncancelled.
class ReportJob final : public PlainJob {
 public:
  ReportJob(fs::path library, fs::path target, ReportLanguage language, std::function<void()> notify)
      : PlainJob(std::move(notify)) {
    start([library = std::move(library), target = std::move(target), language](PlainJob& job) {
      return report(library, target, language, job);
    });
  }
  ~ReportJob() override { stopThread(); }

 private:
  static std::string report(const fs::path& library, const fs::path& target, ReportLanguage language, PlainJob& job) {
    library::Database database = library::openLibrary(library, library::OpenMode::ReadOnly, "report");
    refuseTheLibrary(target, library);
    const std::unique_ptr<roots::RootSetup> setup = rememberedRootSetup(database);
    const auto data = library::buildReport(database, library, *setup, roots::kDefaultMinKeywords,
                                           [&](std::uint64_t done, std::uint64_t total) {
                                             return job.progress(done, total);
                                           });
    // No data means progress() returned false. The cancelled() check also catches a cancel after
    // the last step, before anything is written.
    if (!data || job.cancelled()) return {};
    // Written beside the target and put in place whole.
    library::writeReportFile(*data, target, language);
    return i18n::_n("Report written: {0} keyword", "Report written: {0} keywords", data->keywords.size(),
                    count(data->keywords.size()));
  }
};

// Groups the given keywords by root and keeps the rows for groups(), guarded by its own mutex,
// separate from the base's.
class GroupsJobImpl final : public ThreadJob<GroupsJob> {
 public:
  GroupsJobImpl(fs::path library, std::vector<std::int64_t> ids, std::function<void()> notify)
      : ThreadJob<GroupsJob>(std::move(notify)) {
    // Captures this because group() is a member that stores into m_groups.
    start([this, library = std::move(library), ids = std::move(ids)](ThreadJob<GroupsJob>& job) {
      return group(library, ids, job);
    });
  }
  // The thread may still be writing m_groups, so it is stopped before this class's members are
  // destroyed.
  ~GroupsJobImpl() override { stopThread(); }

  // Empty until the work stores its rows, and it stays empty for a cancelled job.
  [[nodiscard]] std::vector<GroupRow> groups() const override {
    const std::lock_guard lock(m_mutex);
    return m_groups;
  }

 private:
  std::string group(const fs::path& library, const std::vector<std::int64_t>& ids, ThreadJob<GroupsJob>& job) {
    library::Database database = library::openLibrary(library, library::OpenMode::ReadOnly, "read");
    const std::unique_ptr<roots::RootSetup> setup = rememberedRootSetup(database);
    roots::RootIndex index(setup->segmenter, setup->stopRoots);
    const bool read = library::addKeywordsById(database, ids, index,
                                               [&](std::uint64_t done) { return job.progress(done, ids.size()); });
    // A false read means progress() asked to stop, so nothing is stored and the job ends as
    // cancelled.
    if (!read) return {};
    std::vector<GroupRow> rows;
    for (const roots::Group& found : roots::groupKeywords(index, roots::kDefaultMinKeywords)) {
      rows.push_back(GroupRow{std::string(found.name), found.keywords.size(), found.total, found.ungrouped});
    }
    // Taken before the rows are moved out below.
    const std::size_t groupCount = rows.size();
    {
      const std::lock_guard lock(m_mutex);
      // Stored before the summary is returned, and so before run() marks the job finished: a
      // window that sees finished also sees the groups.
      m_groups = std::move(rows);
    }
    return i18n::_f("Grouped: {0} keywords, {1} groups", count(index.keywordCount()), count(groupCount));
  }

  mutable std::mutex m_mutex;
  std::vector<GroupRow> m_groups;
};

}  // namespace

std::unique_ptr<Job> startExport(fs::path library, std::vector<std::int64_t> ids, fs::path target,
                                 ExportFormat format, std::function<void()> notify) {
  // Constructing the job starts its thread. Destroying the returned pointer cancels the job and
  // waits for its thread.
  return std::make_unique<ExportJob>(std::move(library), std::move(ids), std::move(target), format,
                                     std::move(notify));
}

std::unique_ptr<Job> startImport(fs::path library, fs::path list, std::function<void()> notify) {
  return std::make_unique<ImportJob>(std::move(library), std::move(list), std::move(notify));
}

std::unique_ptr<Job> startReport(fs::path library, fs::path target, ReportLanguage language,
                                 std::function<void()> notify) {
  return std::make_unique<ReportJob>(std::move(library), std::move(target), language, std::move(notify));
}

std::unique_ptr<GroupsJob> startGroups(fs::path library, std::vector<std::int64_t> ids,
                                       std::function<void()> notify) {
  return std::make_unique<GroupsJobImpl>(std::move(library), std::move(ids), std::move(notify));
}

}  // namespace quorvane::library_window
