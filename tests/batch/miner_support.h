#pragma once

// What the tests of quorvane-batch with a keyword library share: a child
// process started with fork and exec (so that it can get a file-size limit),
// a scripted keyword service on 127.0.0.1 with tables of answers, temporary
// folders, and the sqlite3 command-line program as a second, independent
// reader of the library files. Temporary folders and whole files come from
// tests/support/temp_files.h.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scripted_server.h"
#include "tests/support/temp_files.h"

namespace quorvane::batch::testing {

namespace fs = std::filesystem;

using ::quorvane::testing::readFile;
using ::quorvane::testing::TempFolder;
using ::quorvane::testing::writeFile;
[[nodiscard]] std::size_t lineCount(std::string_view text);
// BOM, then each line with CR LF.
[[nodiscard]] std::string csvOf(const std::vector<std::string>& lines);
// The names of the files in a folder, sorted.
[[nodiscard]] std::vector<std::string> fileNames(const fs::path& folder);

struct Finished {
  int exitCode = -1;  // 128 + signal when a signal ended it
  std::string out;
  std::string err;
};

struct ChildSettings {
  std::vector<std::string> environment;  // added to the test's own, without a service host
  rlim_t fileSizeLimit = RLIM_INFINITY;  // bytes
};

// A program as a child process, its standard output and error going to files
// in `folder`. Killed on destruction if it still runs.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& arguments, const TempFolder& folder,
        const ChildSettings& settings = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void kill();
  [[nodiscard]] bool ended();
  // What it has written to its standard output so far.
  [[nodiscard]] std::string outputSoFar() const { return readFile(m_outPath); }
  // Waits for the end; one that outlives `longest` is killed and fails the test.
  Finished wait(std::chrono::seconds longest = std::chrono::seconds{30});

 private:
  pid_t m_pid = -1;
  std::optional<int> m_status;
  fs::path m_outPath;
  fs::path m_errPath;
};

// quorvane-batch, run to its end.
Finished runBatch(const std::vector<std::string>& arguments, const TempFolder& folder,
                  const ChildSettings& settings = {});

// The sqlite3 program's output for `sql` on the file, or nothing when the
// program is not installed. Its standard error is appended after the output;
// like our programs it waits up to 30 s for another connection's lock.
std::optional<std::string> sqliteCli(const fs::path& library, const std::string& sql, const TempFolder& folder);

// A keyword service on 127.0.0.1 answering from a table of words per keyword;
// a keyword without an entry is answered with itself and each made-up
// suffix. Volumes are derived from the keyword's length.
class ScriptedService {
 public:
  ScriptedService();

  void setWords(const std::string& keyword, std::vector<std::string> words);
  void setMadeUpSuffixes(std::vector<std::string> suffixes);
  // Each answer waits this long.
  void setDelay(std::chrono::milliseconds delay);
  // Changes the reply to a request after it is made: the keyword, how many
  // times it was asked at that endpoint before, and the reply so far (an
  // answer on a kept-alive connection).
  using ReplyRule = std::function<void(const std::string& keyword, std::size_t askedBefore,
                                       ::quorvane::testing::Reply& reply)>;
  void setReplyRule(ReplyRule rule);

  [[nodiscard]] std::string host() const { return m_server.hostAndPort(); }
  [[nodiscard]] std::size_t requestCount() const { return m_server.requestCount(); }
  [[nodiscard]] std::size_t connectionCount() const { return m_server.connectionCount(); }
  void clearRequests() { m_server.clearRequests(); }
  // Each request as "words:<keyword>" or "volumes:<keyword>", in order.
  [[nodiscard]] std::vector<std::string> asked() const;

  // This service, no pause, no progress display, then `more`.
  [[nodiscard]] std::vector<std::string> arguments(const std::vector<std::string>& more) const;

 private:
  ::quorvane::testing::Reply answer(const ::quorvane::testing::ReceivedRequest& request);

  mutable std::mutex m_mutex;
  std::map<std::string, std::vector<std::string>> m_words;
  std::vector<std::string> m_suffixes;
  std::chrono::milliseconds m_delay{0};
  ReplyRule m_rule;
  std::map<std::string, std::size_t> m_askedBefore;  // per endpoint and keyword
  ::quorvane::testing::ScriptedServer m_server;
};

}  // namespace quorvane::batch::testing
