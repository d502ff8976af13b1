#pragma once

// The record of a run, kept next to its output file ("<output>.resume") until
// the run completes: the plan that shapes the output, then every answer the
// run has used, one line each, appended as it arrives.
//
// The output is a function of the plan and the answers, so a run that was
// stopped, killed or left with failed keywords goes on by replaying the
// recorded answers and asking the service only for what is missing: no answer
// is fetched twice, except one that was in flight. Each line is handed to the
// system as soon as it is written, so a kill of the process loses none; a line
// torn by a power cut is dropped and asked for again. The record is synced to
// disk at most once a second, at a stop and at the end.
//
//   quorvane-batch resume record 1
//   plan <TAB> depth <TAB> 0|1 volumes <TAB> limit (0: none) <TAB> seed <TAB> seed ...
//   words <TAB> keyword <TAB> word <TAB> word ...
//   volumes <TAB> keyword <TAB> today <TAB> total
//
// Fields escape backslash, tab, CR and LF as \\ \t \r \n.
//
// A run holds a lock on its record for as long as it has it open: two runs
// into one output would mix their rows and tear each other's record. The
// record is the file to lock because it lives exactly as long as a run's work
// on the output (made before the output, removed after it is whole), so no
// lock file of its own is left behind, not even by a kill.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "mining/crawl.h"
#include "os/file_lock.h"

namespace quorvane::batch {

using mining::CrawlPlan;
using mining::Volumes;
using os::FileLock;


// A record that cannot be written or read; what() names the file and why.
class RecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Another run holds the record: it is writing the same output now.
class RecordInUse : public RecordError {
 public:
  using RecordError::RecordError;
};

class ResumeRecord {
 public:
  [[nodiscard]] static std::filesystem::path pathFor(const std::filesystem::path& output);

  // True while a run holds the record at `path`. Only looks: takes nothing.
  [[nodiscard]] static bool inUse(const std::filesystem::path& path);

  // A new record holding the plan, on disk before this returns; RecordInUse
  // when another run made one there meanwhile.
  [[nodiscard]] static ResumeRecord create(const std::filesystem::path& path, const CrawlPlan& plan);
  // The record at `path` with its answers; a torn last line is cut off.
  // RecordInUse when another run holds it.
  [[nodiscard]] static ResumeRecord open(const std::filesystem::path& path);

  [[nodiscard]] const CrawlPlan& plan() const { return m_plan; }
  [[nodiscard]] std::size_t recordedAnswers() const { return m_words.size() + m_volumes.size(); }

  [[nodiscard]] bool hasWords(const std::string& keyword) const { return m_words.contains(keyword); }
  [[nodiscard]] bool hasVolumes(const std::string& keyword) const { return m_volumes.contains(keyword); }
  // A recorded answer, handed out once.
  [[nodiscard]] std::optional<std::vector<std::string>> takeWords(const std::string& keyword);
  [[nodiscard]] std::optional<Volumes> takeVolumes(const std::string& keyword);

  void appendWords(const std::string& keyword, const std::vector<std::string>& words);
  void appendVolumes(const std::string& keyword, const Volumes& volumes);

  // On disk now.
  void sync();
  // Closes and deletes the record: the run it kept is complete.
  void remove();

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  ResumeRecord(std::filesystem::path path, CrawlPlan plan);
  void openForAppending();
  void appendLine(const std::string& line);
  [[noreturn]] void fail(const std::string& why) const;

  std::filesystem::path m_path;
  CrawlPlan m_plan;
  FileLock m_lock;  // outlives every other handle of the file
  std::unique_ptr<std::FILE, FileCloser> m_file;
  std::chrono::steady_clock::time_point m_lastSync{};
  std::unordered_map<std::string, std::vector<std::string>> m_words;
  std::unordered_map<std::string, Volumes> m_volumes;
};

}  // namespace quorvane::batch
