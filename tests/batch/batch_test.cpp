// quorvane-batch as its users run it: the real program as a child process,
// against a scripted keyword service on 127.0.0.1, writing real files in a
// temporary folder.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "service/keyword_service.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_files.h"

// The parent's environment, walked entry by entry in BatchChild's constructor to build the child's
// own environment.
extern char** environ;

namespace quorvane::batch {
namespace {

namespace fs = std::filesystem;
using testing::ReceivedRequest;
using testing::readFile;
using testing::Reply;
using testing::ScriptedServer;
using testing::TempFolder;
using testing::writeFile;

// Upper bound for one wait(). The signal test gives a2 a 60-second delay, so a program that waited
// for that answer would hit this bound and fail.
constexpr auto kLongestRun = std::chrono::seconds{20};
// The UTF-8 byte-order mark. csvOf puts it first in every expected file, even one with no lines.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Counts LF bytes only, so a CR LF line counts once and a last line without LF counts not at all.
// The "one line on standard error" checks therefore mean exactly one LF.
std::size_t lineCount(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The CSV the program should write: BOM, then each line with CR LF.
std::string csvOf(const std::vector<std::string>& lines) {
  // BOM first, then each line plus "\r\n". csvOf({"a"}) is the BOM followed by "a\r\n".
  std::string csv(kBom);
  for (const std::string& line : lines) csv += line + "\r\n";
  return csv;
}

struct Finished {
  // Stays -1 when the child could not be started. For a killed child it is 128 + signal: SIGKILL
  // gives 137.
  int exitCode = -1;  // 128 + signal when a signal ended it
  std::string out;
  std::string err;
};

// quorvane-batch as a child process, its standard output and error going to
// files in `folder`. Killed on destruction if it still runs.
class BatchChild {
 public:
  // Standard input defaults to /dev/null, so a child that reads it sees end of file at once
  // instead of waiting on the test's terminal.
  BatchChild(const std::vector<std::string>& arguments, const TempFolder& folder,
             const std::vector<std::string>& environment = {}, const fs::path& input = "/dev/null") {
    // Counts children over the whole test binary. Two children in the same folder, such as a
    // running first run and a refused second one, never share output files.
    static int children = 0;
    const std::string tag = std::to_string(++children);
    m_outPath = folder / ("stdout-" + tag);
    m_errPath = folder / ("stderr-" + tag);

    // argv[0] is the program's path, and posix_spawn below also runs that path directly, with no
    // PATH search.
    std::vector<std::string> argv = {QUORVANE_BATCH_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The pointers point into the strings of argv and env, which must stay alive until posix_spawn
    // has returned. Both lists end with the null entry that exec expects.
    std::vector<char*> argvPointers;
    for (std::string& a : argv) argvPointers.push_back(a.data());
    argvPointers.push_back(nullptr);

    // The parent's environment without a service host and without what the
    // test sets itself, plus the test's own.
    std::vector<std::string> env;
    // Matches on the name plus '='. For own "LANG=en_US.UTF-8" the prefix is "LANG=", which drops
    // the parent's "LANG=C" but keeps "LANGUAGE=…".
    const auto setByTest = [&environment](std::string_view entry) {
      for (const std::string& own : environment) {
        if (entry.starts_with(own.substr(0, own.find('=') + 1))) return true;
      }
      return false;
    };
    // Copies the parent's environment, leaving out QUORVANE_SERVICE_HOST so a value in the shell
    // running the tests cannot point a run elsewhere or make it fail.
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry(*e);
      if (!entry.starts_with(std::string(kServiceHostVariable) + "=") && !setByTest(entry)) env.emplace_back(*e);
    }
    // The test's entries come after the copied ones. "LANGUAGE=" is passed as a variable that is
    // set but empty, not left out.
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> envPointers;
    for (std::string& e : env) envPointers.push_back(e.data());
    envPointers.push_back(nullptr);

    // Standard output and error go to files, not pipes, so nothing has to drain them while the
    // test polls. wait() reads them once the child is reaped.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn reports failure through its return value. m_pid then becomes -1, so wait()
    // records a test failure and the destructor does nothing.
    if (posix_spawn(&m_pid, argvPointers[0], &actions, nullptr, argvPointers.data(), envPointers.data()) != 0) {
      m_pid = -1;
    }
    // Destroyed whether or not the spawn succeeded.
    posix_spawn_file_actions_destroy(&actions);
  }
  // Kills and reaps a child that was never waited for, for example when an ASSERT leaves the test
  // early, so no process or zombie outlives the test.
  ~BatchChild() {
    if (m_pid > 0 && !m_status) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  // Two copies would kill and reap the same pid twice.
  BatchChild(const BatchChild&) = delete;
  BatchChild& operator=(const BatchChild&) = delete;

  // Does nothing for a child that never started or that wait() has finished with, since wait()
  // sets m_pid to -1.
  void signal(int number) const {
    if (m_pid > 0) kill(m_pid, number);
  }

  // True once the program has ended (it is then reaped).
  [[nodiscard]] bool ended() {
    // m_status set means the child was already reaped. waitpid cannot be called again for it, so
    // the stored status stands in.
    if (m_pid <= 0 || m_status) return true;
    int status = 0;
    // WNOHANG returns 0 while the child still runs, which makes this a poll the callers repeat.
    if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
    m_status = status;
    return true;
  }

  // Waits for the end; a run that outlives kLongestRun is killed and fails the test.
  Finished wait() {
    Finished finished;
    // A child that never started leaves exitCode at -1, so the test's exit-code checks fail as
    // well.
    if (m_pid <= 0) {
      ADD_FAILURE() << "could not start " << QUORVANE_BATCH_PATH;
      return finished;
    }
    // Polls every 5 ms. Past the deadline the child is killed and reaped with a blocking waitpid,
    // so m_status is always set below.
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    while (!ended()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "quorvane-batch did not end";
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_status = status;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds{5});
    }
    // From here on signal() and the destructor leave the pid alone.
    m_pid = -1;
    const int status = *m_status;
    // exit(2) gives 2, and death by SIGKILL gives 128 + SIGKILL. A child ended by SIGINT and one
    // that exits with code 130 therefore read the same, which is the code the signal test expects.
    finished.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Read only after the child is reaped, so nothing more can be written to the files.
    finished.out = readFile(m_outPath);
    finished.err = readFile(m_errPath);
    return finished;
  }

 private:
  pid_t m_pid = -1;
  // Empty until reaped. Both ended() and wait() set it, and the destructor kills only while it is
  // empty.
  std::optional<int> m_status;  // set once reaped
  fs::path m_outPath;
  fs::path m_errPath;
};

// A keyword service on 127.0.0.1 that answers from tables: each keyword's
// recommended words (a keyword without an entry gets an answer without words)
// and search volumes (derived from the keyword unless given).
class ScriptedService {
 public:
  // The server calls answer() while the test thread changes the tables and reads arrivals. That is
  // why every table below is guarded by m_mutex.
  ScriptedService() {
    m_server.setHandler([this](const ReceivedRequest& request) { return answer(request); });
  }

  // Replaces any earlier entry. The words are answered as given, duplicates and empty strings
  // included, which scriptSmallTree relies on.
  void setWords(const std::string& keyword, std::vector<std::string> words) {
    const std::lock_guard lock(m_mutex);
    m_words[keyword] = std::move(words);
  }
  // Words made up for any keyword without an entry: the keyword with each
  // suffix appended, then the extra words.
  void setMadeUpWords(std::vector<std::string> suffixes, std::vector<std::string> extra) {
    // Used only for keywords without a setWords entry. With nothing set, such a keyword gets an
    // answer with no words.
    const std::lock_guard lock(m_mutex);
    m_suffixes = std::move(suffixes);
    m_extra = std::move(extra);
  }
  // The exact body of volume answers for this keyword, in place of the one made up from the
  // keyword's length.
  void setVolumesAnswer(const std::string& keyword, std::string answer) {
    const std::lock_guard lock(m_mutex);
    m_volumesAnswers[keyword] = std::move(answer);
  }
  // Requests for the keyword get an empty answer (either endpoint).
  void setFailing(const std::string& keyword, bool failing) {
    // A set, so marking a keyword twice is harmless and one call to clear it is enough.
    const std::lock_guard lock(m_mutex);
    if (failing) {
      m_failing.insert(keyword);
    } else {
      m_failing.erase(keyword);
    }
  }
  // Requests for the keyword wait this long before their answer.
  void setDelay(const std::string& keyword, std::chrono::milliseconds delay) {
    // A delay of zero stays in the map and replaces the earlier one, which is how the tests undo a
    // long delay.
    const std::lock_guard lock(m_mutex);
    m_delays[keyword] = delay;
  }

  // "host:port" of the scripted server, passed to the program as --host.
  [[nodiscard]] std::string host() const { return m_server.hostAndPort(); }
  [[nodiscard]] std::size_t requestCount() const { return m_server.requestCount(); }
  void clearRequests() { m_server.clearRequests(); }

  // Each request as "words:<keyword>" or "volumes:<keyword>", in order.
  [[nodiscard]] std::vector<std::string> asked() const {
    // Read from the server's own record of requests, not from m_arrivals. clearRequests() empties
    // it between runs of one test.
    std::vector<std::string> asked;
    for (const ReceivedRequest& request : m_server.requests()) {
      const std::string kind = request.path == kRecommendedWordsPath ? "words:"
                               : request.path == kVolumeStatsPath    ? "volumes:"
                                                                     : "other:";
      // The keyword as the server decodes it from the query. The awkward-keyword test compares
      // these with the raw bytes it scripted.
      asked.push_back(kind + request.queryValue("word"));
    }
    return asked;
  }

  // The arguments every run here shares: this service, no pause, no display,
  // retries a few milliseconds apart.
  [[nodiscard]] std::vector<std::string> arguments(std::vector<std::string> more) const {
    // The caller's options follow these. The kill test's "--pause 2", for instance, comes after
    // the shared "--pause 0".
    std::vector<std::string> all = {"--host", host(), "--pause", "0", "--quiet", "--backoff-ms", "5"};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }

  // When each request arrived, in order.
  [[nodiscard]] std::vector<std::chrono::steady_clock::time_point> arrivals() const {
    const std::lock_guard lock(m_mutex);
    return m_arrivals;
  }

 private:
  // The lock is held only while the reply is built. The delay is carried out by the server after
  // this returns, so a 60-second wait for a2 blocks none of the test thread's calls that take
  // m_mutex.
  Reply answer(const ReceivedRequest& request) {
    const std::string keyword = request.queryValue("word");
    const std::lock_guard lock(m_mutex);
    // Stamped on arrival, before any delay. The pause test measures the gaps between these stamps.
    m_arrivals.push_back(std::chrono::steady_clock::now());
    Reply reply;
    // Looked up before the failing check, so a keyword can be both slow and failing.
    if (const auto delay = m_delays.find(keyword); delay != m_delays.end()) reply.delay = delay->second;
    // A failing keyword gets a reply with an empty body, for either path.
    if (m_failing.contains(keyword)) return reply;
    if (request.path == kVolumeStatsPath) {
      const auto given = m_volumesAnswers.find(keyword);
      // Made-up volumes come from the keyword's length in bytes. "a1" gives biznum "2" and
      // totalnum "200", the expected row "a1,1,a,2,200".
      reply.body = given != m_volumesAnswers.end()
                       ? given->second
                       : "{\"data\":{\"biznum\":\"" + std::to_string(keyword.size()) + "\",\"totalnum\":\"" +
                             std::to_string(keyword.size() * 100) + "\"},\"success\":\"true\"}";
      return reply;
    }
    std::vector<std::string> words;
    // An entry wins. Otherwise, with setMadeUpWords({"甲","乙"},{"s0"}), keyword "s1" gets "s1甲",
    // "s1乙", "s0".
    if (const auto given = m_words.find(keyword); given != m_words.end()) {
      words = given->second;
    } else {
      for (const std::string& suffix : m_suffixes) words.push_back(keyword + suffix);
      words.insert(words.end(), m_extra.begin(), m_extra.end());
    }
    reply.body = "{\"status\":0,\"data\":[";
    for (const std::string& word : words) reply.body += "{\"word\":\"" + word + "\",\"total\":7,\"pv\":1},";
    reply.body += "]}";
    return reply;
  }

  ScriptedServer m_server;
  // Mutable so that the const arrivals() can lock it.
  mutable std::mutex m_mutex;
  std::vector<std::chrono::steady_clock::time_point> m_arrivals;
  std::map<std::string, std::vector<std::string>> m_words;
  std::vector<std::string> m_suffixes;
  std::vector<std::string> m_extra;
  std::map<std::string, std::string> m_volumesAnswers;
  std::set<std::string> m_failing;
  std::map<std::string, std::chrono::milliseconds> m_delays;
};

// Always with standard input from /dev/null. The child is waited for before this returns.
Finished runBatch(const std::vector<std::string>& arguments, const TempFolder& folder,
                  const std::vector<std::string>& environment = {}) {
  return BatchChild(arguments, folder, environment).wait();
}

// Takes a by value, so the caller's list is untouched. It returns a followed by b.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The small answer set of the order tests: b is also a seed, a1 comes twice
// in one answer and again from b, a21 comes from a2 and again from b1.
void scriptSmallTree(ScriptedService& service) {
  // "b" is a seed too, "a1" comes twice and "" is empty. None of these gives a new row.
  service.setWords("a", {"a1", "a2", "b", "a1", ""});
  service.setWords("b", {"b1", "a2", "a1"});
  service.setWords("a1", {"a11", "b1"});
  service.setWords("a2", {"a21", "a22"});
  service.setWords("b1", {"a21", "b11"});
}

TEST(BatchRun, WritesDistinctKeywordsBreadthFirstToTheDepthAsked) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> lines;
    std::vector<std::string> asked;
  };
  // At depth 2: a gives a1 and a2, b gives b1, a1 gives a11, a2 gives a21 and a22, and b1 gives
  // only b11 because a21 is known. That makes 9 rows. With --limit 4, a's answer already brings
  // the count to 4, so words:b is never asked.
  const Row rows[] = {
      {"depth 0: the seeds alone, a repeated or empty seed once",
       {"-d", "0", "a", "b", "a", ""},
       {"keyword,depth,parent", "a,0,", "b,0,"},
       {}},
      {"depth 1 (the default): each seed's new words in answer order",
       {"a", "b"},
       {"keyword,depth,parent", "a,0,", "b,0,", "a1,1,a", "a2,1,a", "b1,1,b"},
       {"words:a", "words:b"}},
      {"depth 2: the first keyword to give a word is its parent",
       {"-d", "2", "a", "b"},
       {"keyword,depth,parent", "a,0,", "b,0,", "a1,1,a", "a2,1,a", "b1,1,b", "a11,2,a1", "a21,2,a2", "a22,2,a2",
        "b11,2,b1"},
       {"words:a", "words:b", "words:a1", "words:a2", "words:b1"}},
      {"--limit stops the walk at once",
       {"-d", "2", "--limit", "4", "a", "b"},
       {"keyword,depth,parent", "a,0,", "b,0,", "a1,1,a", "a2,1,a"},
       {"words:a"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder folder;
    ScriptedService service;
    scriptSmallTree(service);
    const fs::path output = folder / "out.csv";
    // The output option comes before the row's own arguments.
    const Finished run = runBatch(service.arguments(joined({"-o", output.string()}, row.arguments)), folder);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readFile(output), csvOf(row.lines));
    EXPECT_EQ(service.asked(), row.asked);
    // A run that completes removes its resume record beside the output.
    EXPECT_FALSE(fs::exists(folder / "out.csv.resume")) << "the record outlived a complete run";
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;  // the summary alone
  }
}

// One volumes request per keyword, made before its row. Depth 1 asks words only for a.
TEST(BatchRun, VolumesComeFromOneRequestPerKeywordBeforeItsRow) {
  TempFolder folder;
  ScriptedService service;
  service.setWords("a", {"a1", "a2"});
  service.setVolumesAnswer("a", "{\"data\":{\"biznum\":\"12\",\"totalnum\":\"3,456\"},\"success\":\"true\"}");
  service.setVolumesAnswer("a2", "{\"error\":\"no figures\"}");
  const fs::path output = folder / "out.csv";
  const Finished run = runBatch(service.arguments({"--volumes", "-o", output.string(), "a"}), folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // "3,456" is quoted because of its comma. a1's figures are made up from its length, and a2's
  // answer has no figures, so both of its cells are empty.
  EXPECT_EQ(readFile(output), csvOf({"keyword,depth,parent,today,total", "a,0,,12,\"3,456\"", "a1,1,a,2,200",
                                     "a2,1,a,,"}));
  EXPECT_EQ(service.asked(), (std::vector<std::string>{"volumes:a", "words:a", "volumes:a1", "volumes:a2"}));
}

// Depth 2, so each awkward keyword is also asked for its words. It has no entry and gets an empty
// answer, so no row lies past depth 1.
TEST(BatchRun, AwkwardKeywordsKeepEveryByteInTheFileAndInTheRequests) {
  TempFolder folder;
  ScriptedService service;
  // A comma, a quote, a raw CR, a raw LF, a character GBK lacks (U+20000)
  // and an emoji.
  const std::vector<std::string> awkward = {"a,b", "say \"hi\"", "cr\rx", "lf\nx", "\xF0\xA0\x80\x80",
                                            "\xF0\x9F\x98\x80 ok"};
  service.setWords("s", awkward);
  const fs::path output = folder / "out.csv";
  const Finished run = runBatch(service.arguments({"-d", "2", "-o", output.string(), "s"}), folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Fields with a comma, a quote, a CR or an LF are quoted, with inner quotes doubled. The other
  // two are written raw.
  EXPECT_EQ(readFile(output), csvOf({"keyword,depth,parent", "s,0,", "\"a,b\",1,s", "\"say \"\"hi\"\"\",1,s",
                                     "\"cr\rx\",1,s", "\"lf\nx\",1,s", "\xF0\xA0\x80\x80,1,s",
                                     "\xF0\x9F\x98\x80 ok,1,s"}));
  std::vector<std::string> expectedAsked = {"words:s"};
  for (const std::string& keyword : awkward) expectedAsked.push_back("words:" + keyword);
  EXPECT_EQ(service.asked(), expectedAsked);
}

TEST(BatchRun, ReadsSeedsFromArgumentsThenAGbkFileAndWritesStandardOutput) {
  TempFolder folder;
  ScriptedService service;
  // "# 种子" then 手机 and 电脑 in GBK, CR LF lines.
  writeFile(folder / "seeds.txt", "# \xD6\xD6\xD7\xD3\r\n\xCA\xD6\xBB\xFA\r\n\r\n\xB5\xE7\xC4\xD4\r\n");
  // Seeds from arguments come first, then the file's. The "#" line and the blank line give no
  // seed.
  const Finished run =
      runBatch(service.arguments({"-d", "0", "-i", (folder / "seeds.txt").string(), "first"}), folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, csvOf({"keyword,depth,parent", "first,0,", "手机,0,", "电脑,0,"}));

  // "-i -" reads standard input; "-o -" is standard output.
  writeFile(folder / "seeds-utf8.txt", "\xEF\xBB\xBF手机\n");
  // Standard input is a UTF-8 file with a byte-order mark, and the mark does not reach the
  // keyword.
  const Finished piped =
      BatchChild(service.arguments({"-d", "0", "-i", "-", "-o", "-"}), folder, {}, folder / "seeds-utf8.txt").wait();
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.out, csvOf({"keyword,depth,parent", "手机,0,"}));
}

TEST(BatchRun, KilledRunsResumeToTheSameBytesFetchingNothingTwiceButTheAnswerInFlight) {
  TempFolder folder;
  ScriptedService service;
  // Every keyword K gives K甲, K乙 and the seed s0 again; with volumes and
  // depth 3 from two seeds that makes 30 rows from 44 requests.
  service.setMadeUpWords({"甲", "乙"}, {"s0"});
  const std::vector<std::string> options = {"--volumes", "-d", "3", "s0", "s1"};

  const fs::path reference = folder / "reference.csv";
  // The uninterrupted run whose file and requests the killed runs must reproduce.
  ASSERT_EQ(runBatch(service.arguments(joined({"-o", reference.string()}, options)), folder).exitCode, 0);
  const std::vector<std::string> referenceAsked = service.asked();
  // The header plus 30 rows.
  ASSERT_EQ(lineCount(readFile(reference)), 31u);
  service.clearRequests();

  // A few pauses make room for kills between requests as well as during them.
  const fs::path output = folder / "out.csv";
  // Placed after the shared "--pause 0" by service.arguments.
  const std::vector<std::string> killedRun = joined({"--pause", "2", "-o", output.string()}, options);
  std::vector<std::string> asked;
  std::size_t kills = 0;
  // Counted per run, since requests are cleared after each kill. The first run starts fresh and
  // the later ones resume.
  for (const std::size_t killAfter : {1u, 2u, 9u, 17u, 5u}) {
    SCOPED_TRACE("killed after request " + std::to_string(killAfter));
    std::vector<std::string> arguments = service.arguments(killedRun);
    if (kills > 0) arguments.push_back("--resume");
    BatchChild child(arguments, folder);
    // If the child ends before the count is reached, the exit-code assertion below fails, since it
    // was not killed.
    while (service.requestCount() < killAfter && !child.ended()) {
      std::this_thread::sleep_for(std::chrono::microseconds{200});
    }
    child.signal(SIGKILL);
    const Finished killed = child.wait();
    ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.err;
    ++kills;
    const std::vector<std::string> thisRun = service.asked();
    // The only answer asked for again is the one the kill interrupted: the
    // last request of the runs before.
    for (std::size_t i = 0; i < thisRun.size(); ++i) {
      const bool askedBefore = std::find(asked.begin(), asked.end(), thisRun[i]) != asked.end();
      EXPECT_TRUE(!askedBefore || (i == 0 && thisRun[i] == asked.back())) << thisRun[i] << " was asked before";
    }
    asked.insert(asked.end(), thisRun.begin(), thisRun.end());
    service.clearRequests();
  }
  const Finished resumed = runBatch(service.arguments(joined(killedRun, {"--resume"})), folder);
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
  const std::vector<std::string> lastRun = service.asked();
  asked.insert(asked.end(), lastRun.begin(), lastRun.end());

  EXPECT_EQ(readFile(output), readFile(reference));
  EXPECT_FALSE(fs::exists(folder / "out.csv.resume"));
  // At most one repeated request per kill, over the reference's count.
  EXPECT_LE(asked.size(), referenceAsked.size() + kills);
  // Together, the runs asked exactly the reference's requests.
  EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()),
            std::set<std::string>(referenceAsked.begin(), referenceAsked.end()));
}

TEST(BatchRun, TornLastLinesAreDroppedAndRedone) {
  TempFolder folder;
  ScriptedService service;
  // a gives a1 and a2, a1 gives a11 and a12, a2 gives a21 and a22.
  service.setMadeUpWords({"1", "2"}, {});
  const std::vector<std::string> options = {"-d", "2", "a"};
  const fs::path reference = folder / "reference.csv";
  ASSERT_EQ(runBatch(service.arguments(joined({"-o", reference.string()}, options)), folder).exitCode, 0);

  // Stopped by a failing keyword, so both files stay; then their last lines
  // are torn as a power cut would leave them.
  const fs::path output = folder / "out.csv";
  // With --retries 0, a2 fails on its first try, so the run ends with exit code 2 and leaves both
  // the output and the record.
  service.setFailing("a2", true);
  ASSERT_EQ(runBatch(service.arguments(joined({"--retries", "0", "-o", output.string()}, options)), folder).exitCode,
            2);
  service.setFailing("a2", false);
  const fs::path record = folder / "out.csv.resume";
  const std::string recordBytes = readFile(record);
  ASSERT_GT(lineCount(recordBytes), 2u);
  // Cuts the last 3 bytes, leaving each file's last line without its end.
  writeFile(record, recordBytes.substr(0, recordBytes.size() - 3));
  const std::string outputBytes = readFile(output);
  writeFile(output, outputBytes.substr(0, outputBytes.size() - 3));
  service.clearRequests();

  const Finished resumed = runBatch(service.arguments(joined({"-o", output.string(), "--resume"}, options)), folder);
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_EQ(readFile(output), readFile(reference));
  // The torn answer (a1's, the last one recorded) and the failed one again.
  EXPECT_EQ(service.asked(), (std::vector<std::string>{"words:a1", "words:a2"}));
}

// Each signal gets its own folder, service and reference run.
TEST(BatchRun, CtrlCOrSigtermFinishesTheRowSaysHowToResumeAndExits130) {
  for (const int stopSignal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(stopSignal == SIGINT ? "SIGINT" : "SIGTERM");
    TempFolder folder;
    ScriptedService service;
    scriptSmallTree(service);
    const std::vector<std::string> options = {"--volumes", "-d", "2", "a", "b"};
    const fs::path reference = folder / "reference.csv";
    ASSERT_EQ(runBatch(service.arguments(joined({"-o", reference.string()}, options)), folder).exitCode, 0);
    service.clearRequests();

    // a2's answers take longer than the whole test may: the stop must not
    // wait for an answer in flight.
    service.setDelay("a2", std::chrono::seconds{60});
    const fs::path output = folder / "out.csv";
    BatchChild child(service.arguments(joined({"-o", output.string()}, options)), folder);
    // Waits until the latest request is for a2, of either kind. Its answer is then held back for
    // 60 seconds.
    while ((service.asked().empty() || !service.asked().back().ends_with(":a2")) && !child.ended()) {
      std::this_thread::sleep_for(std::chrono::milliseconds{1});
    }
    const std::string inFlight = service.asked().back();
    child.signal(stopSignal);
    const Finished stopped = child.wait();
    // 130 for both signals. The program reports how to resume on standard error.
    EXPECT_EQ(stopped.exitCode, 130);
    EXPECT_NE(stopped.err.find(" --resume"), std::string::npos) << stopped.err;
    const std::string partial = readFile(output);
    // What was written is a prefix of the reference, and it ends after a whole row.
    EXPECT_TRUE(readFile(reference).starts_with(partial));
    EXPECT_TRUE(partial.ends_with("\r\n"));
    EXPECT_TRUE(fs::exists(folder / "out.csv.resume"));

    service.setDelay("a2", std::chrono::milliseconds{0});
    service.clearRequests();
    const Finished resumed =
        runBatch(service.arguments(joined({"-o", output.string(), "--resume"}, options)), folder);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(readFile(output), readFile(reference));
    // The resume begins with the request the signal interrupted.
    EXPECT_EQ(service.asked().front(), inFlight);
  }
}

TEST(BatchRun, ASecondRunIntoTheSameOutputRefusesWhileTheFirstGoesOnWhole) {
  TempFolder folder;
  ScriptedService service;
  scriptSmallTree(service);
  const std::vector<std::string> options = {"-d", "2", "a", "b"};
  const fs::path reference = folder / "reference.csv";
  ASSERT_EQ(runBatch(service.arguments(joined({"-o", reference.string()}, options)), folder).exitCode, 0);

  // The first run waits on a slow answer while the others try.
  service.setDelay("a2", std::chrono::milliseconds{1500});
  const fs::path output = folder / "out.csv";
  const fs::path record = folder / "out.csv.resume";
  BatchChild first(service.arguments(joined({"-o", output.string()}, options)), folder);
  while ((service.asked().empty() || service.asked().back() != "words:a2") && !first.ended()) {
    std::this_thread::sleep_for(std::chrono::milliseconds{1});
  }
  // Taken while the first run is in flight. The refused runs must change neither file and send no
  // request.
  const std::string outputBefore = readFile(output);
  const std::string recordBefore = readFile(record);
  const std::size_t requestsBefore = service.requestCount();
  // Both a fresh run and a resume are refused, with exit code 1.
  for (const bool resume : {false, true}) {
    SCOPED_TRACE(resume ? "with --resume" : "a fresh run");
    std::vector<std::string> arguments = joined({"-o", output.string()}, options);
    if (resume) arguments.push_back("--resume");
    const Finished second = runBatch(service.arguments(arguments), folder);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(lineCount(second.err), 1u) << second.err;
    EXPECT_NE(second.err.find(output.string() + " is being written by another"), std::string::npos) << second.err;
    EXPECT_EQ(readFile(output), outputBefore);
    EXPECT_EQ(readFile(record), recordBefore);
    EXPECT_EQ(service.requestCount(), requestsBefore);
  }
  // Shows that the refusal came from a run that was still writing, not from one that had ended.
  EXPECT_FALSE(first.ended()) << "the first run ended before the second was tried";

  const Finished firstDone = first.wait();
  EXPECT_EQ(firstDone.exitCode, 0) << firstDone.err;
  EXPECT_EQ(readFile(output), readFile(reference));
  EXPECT_FALSE(fs::exists(record));
  // Only the two CSVs and BatchChild's own output files may remain. No record or other file of the
  // runs may be left.
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "out.csv" || name == "reference.csv" || name.starts_with("stdout-") ||
                name.starts_with("stderr-"))
        << name << " was left behind";
  }
}

TEST(BatchRun, ASecondRunIntoTheSameCsvOfALibraryRunRefuses) {
  TempFolder folder;
  ScriptedService service;
  scriptSmallTree(service);
  const std::vector<std::string> options = {"-d", "2", "a", "b"};
  const fs::path reference = folder / "reference.csv";
  ASSERT_EQ(runBatch(service.arguments(joined({"-o", reference.string()}, options)), folder).exitCode, 0);

  service.setDelay("a2", std::chrono::milliseconds{1500});
  const fs::path output = folder / "out.csv";
  // Both runs name the same CSV and the same library file.
  const std::vector<std::string> arguments =
      joined({"-o", output.string(), "--library", (folder / "kw.db").string()}, options);
  BatchChild first(service.arguments(arguments), folder);
  while ((service.asked().empty() || service.asked().back() != "words:a2") && !first.ended()) {
    std::this_thread::sleep_for(std::chrono::milliseconds{1});
  }
  const std::string outputBefore = readFile(output);
  const std::size_t requestsBefore = service.requestCount();
  const Finished second = runBatch(service.arguments(arguments), folder);
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_EQ(lineCount(second.err), 1u) << second.err;
  EXPECT_NE(second.err.find(output.string() + " is being written by another"), std::string::npos) << second.err;
  EXPECT_EQ(readFile(output), outputBefore);
  EXPECT_EQ(service.requestCount(), requestsBefore);
  EXPECT_FALSE(first.ended()) << "the first run ended before the second was tried";

  const Finished firstDone = first.wait();
  EXPECT_EQ(firstDone.exitCode, 0) << firstDone.err;
  EXPECT_EQ(readFile(output), readFile(reference));
}

TEST(BatchRun, ResumeRefusesARecordItCannotRead) {
  TempFolder folder;
  ScriptedService service;
  const fs::path output = folder / "out.csv";
  // The output exists and the record is unreadable. The output must stay byte for byte, with no
  // request sent.
  writeFile(output, "keyword\r\n");
  writeFile(folder / "out.csv.resume", "not a record\n");
  const Finished run = runBatch(service.arguments({"-o", output.string(), "--resume", "a"}), folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(lineCount(run.err), 1u) << run.err;
  EXPECT_NE(run.err.find("damaged"), std::string::npos) << run.err;
  EXPECT_EQ(readFile(output), "keyword\r\n");
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST(BatchRun, KeywordsThatStillFailAfterTheirRetriesAreListedAndTriedAgainOnResume) {
  TempFolder folder;
  ScriptedService service;
  scriptSmallTree(service);
  // Two retries: three tries in all for each failing request.
  const std::vector<std::string> options = {"--retries", "2", "-d", "2", "a", "b"};
  const fs::path reference = folder / "reference.csv";
  ASSERT_EQ(runBatch(service.arguments(joined({"-o", reference.string()}, options)), folder).exitCode, 0);
  service.clearRequests();

  service.setFailing("a", true);
  const fs::path output = folder / "out.csv";
  const Finished failed = runBatch(service.arguments(joined({"-o", output.string()}, options)), folder);
  EXPECT_EQ(failed.exitCode, 2);
  // The failed keyword is listed on its own line, indented by two spaces.
  EXPECT_NE(failed.err.find("\n  a\n"), std::string::npos) << failed.err;
  // a is not expanded; the run goes on with b and its words.
  EXPECT_EQ(readFile(output), csvOf({"keyword,depth,parent", "a,0,", "b,0,", "b1,1,b", "a2,1,b", "a1,1,b",
                                     "a21,2,b1", "b11,2,b1", "a22,2,a2", "a11,2,a1"}));
  const std::vector<std::string> failedAsked = service.asked();
  // One try plus 2 retries.
  EXPECT_EQ(std::count(failedAsked.begin(), failedAsked.end(), "words:a"), 3);
  EXPECT_TRUE(fs::exists(folder / "out.csv.resume"));

  // A resume must keep the options that shaped the file.
  const Finished otherDepth =
      runBatch(service.arguments({"-o", output.string(), "--resume", "-d", "3", "a", "b"}), folder);
  EXPECT_EQ(otherDepth.exitCode, 1);
  EXPECT_NE(otherDepth.err.find("--depth"), std::string::npos) << otherDepth.err;

  service.setFailing("a", false);
  service.clearRequests();
  const Finished resumed = runBatch(service.arguments(joined({"-o", output.string(), "--resume"}, options)), folder);
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
  // The resumed file must match the reference byte for byte, though the failed run had written b
  // as the parent of a1 and a2.
  EXPECT_EQ(readFile(output), readFile(reference));
  // a's answer brings no new keyword, so nothing else is asked.
  EXPECT_EQ(service.asked(), std::vector<std::string>{"words:a"});
  EXPECT_FALSE(fs::exists(folder / "out.csv.resume"));
}

TEST(BatchRun, AServiceThatCannotBeReachedFailsEveryKeywordWithExitCode2) {
  TempFolder folder;
  const fs::path output = folder / "out.csv";
  // The seeds' rows are still written. "--retries 1" shows in the summary as "after 1 retries".
  const Finished run =
      runBatch({"--host", "127.0.0.1:" + std::to_string(testing::refusedPort()), "--pause", "0", "-q",
                "--backoff-ms", "1", "--retries", "1", "-o", output.string(), "a", "b"},
               folder);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(readFile(output), csvOf({"keyword,depth,parent", "a,0,", "b,0,"}));
  EXPECT_NE(run.err.find("2 keywords failed after 1 retries"), std::string::npos) << run.err;
}

// Lower bounds only: the program may always wait longer than it must.
TEST(BatchRun, ThePauseAndTheRetryWaitsSpaceTheRequests) {
  using std::chrono::milliseconds;
  TempFolder folder;
  ScriptedService service;
  service.setWords("a", {"b"});
  // b fails on each try, so it is asked once and then retried twice.
  service.setFailing("b", true);
  // Requests: words a, then words b three times (two retries).
  const Finished run = runBatch({"--host", service.host(), "-q", "--pause", "120", "--backoff-ms", "150",
                                 "--retries", "2", "-d", "2", "-o", (folder / "out.csv").string(), "a"},
                                folder);
  EXPECT_EQ(run.exitCode, 2) << run.err;
  const auto arrivals = service.arrivals();
  ASSERT_EQ(arrivals.size(), 4u);
  // Between words a and the first words b, only the pause.
  EXPECT_GE(arrivals[1] - arrivals[0], milliseconds{120});  // the pause
  EXPECT_GE(arrivals[2] - arrivals[1], milliseconds{150});  // the first retry waits the base
  // The backoff doubles: 150 ms, then 300 ms.
  EXPECT_GE(arrivals[3] - arrivals[2], milliseconds{300});  // the second twice as long
}

TEST(BatchRun, NeverOverwritesAnExistingFileWithoutResume) {
  TempFolder folder;
  ScriptedService service;
  const fs::path output = folder / "out.csv";
  // Not a CSV the program wrote, and no record beside it.
  writeFile(output, "precious");
  const Finished run = runBatch(service.arguments({"-o", output.string(), "a"}), folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(lineCount(run.err), 1u) << run.err;
  EXPECT_EQ(readFile(output), "precious");
  EXPECT_EQ(service.requestCount(), 0u);

  const Finished resumed = runBatch(service.arguments({"-o", output.string(), "--resume", "a"}), folder);
  EXPECT_EQ(resumed.exitCode, 1) << "no record: nothing to resume";
  EXPECT_EQ(readFile(output), "precious");
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST(BatchRun, HelpListsTheOptionsWithTheirDefaults) {
  TempFolder folder;
  const Finished help = runBatch({"--help"}, folder);
  EXPECT_EQ(help.exitCode, 0);
  // Each option appears in --help with its default where it has one, as "--depth N=1".
  for (const char* option : {"--seeds FILE", "--depth N=1", "--output FILE", "--volumes", "--pause MS=100",
                             "--retries N=2", "--resume", "--limit N", "--host", "--quiet"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option << " in\n" << help.out;
  }
}

TEST(BatchRun, BadInputSaysWhatAndWhyInOneLineAndWritesNothing) {
  struct Row {
    const char* name;
    // Only the first '@' in an argument is replaced.
    std::vector<std::string> arguments;  // "@" is replaced by the test folder
    std::vector<std::string> environment;
    std::string mentions;
  };
  const Row rows[] = {
      {"seeds file missing", {"-i", "@/none.txt", "-o", "@/out.csv"}, {}, "none.txt"},
      {"seeds file is a folder", {"-i", "@", "-o", "@/out.csv"}, {}, "seeds"},
      {"no seeds at all", {"-o", "@/out.csv"}, {}, "no seeds"},
      {"seeds file holds only comments", {"-i", "@/comments.txt", "-o", "@/out.csv"}, {}, "no seeds"},
      {"depth is not a number", {"-d", "two", "-o", "@/out.csv", "a"}, {}, "--depth"},
      {"negative retries", {"--retries", "-1", "-o", "@/out.csv", "a"}, {}, "--retries"},
      {"more jobs than connections allowed", {"-j", "33", "-o", "@/out.csv", "a"}, {}, "--jobs: 33"},
      {"a rate of nothing", {"--rate", "0", "-o", "@/out.csv", "a"}, {}, "--rate: 0"},
      {"output folder missing", {"-o", "@/missing/out.csv", "a"}, {}, "missing/out.csv"},
      {"host with a scheme", {"--host", "http://127.0.0.1:1", "-o", "@/out.csv", "a"}, {}, "http://127.0.0.1:1"},
      {"host from the environment with a blank", {"-o", "@/out.csv", "a"}, {"QUORVANE_SERVICE_HOST=local host"},
       "QUORVANE_SERVICE_HOST"},
      {"resume without an output file", {"--resume", "a"}, {}, "--output"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder folder;
    ScriptedService service;
    writeFile(folder / "comments.txt", "# nothing here\n\n");
    // Every row gets "--pause 0".
    std::vector<std::string> arguments = {"--pause", "0"};
    for (std::string argument : row.arguments) {
      if (const auto at = argument.find('@'); at != std::string::npos) argument.replace(at, 1, folder.path().string());
      arguments.push_back(argument);
    }
    // --host is added unless the row gives its own --host or an environment. The environment row
    // relies on QUORVANE_SERVICE_HOST being read instead.
    if (row.environment.empty() && std::ranges::count(row.arguments, "--host") == 0) {
      arguments.insert(arguments.begin(), {"--host", service.host()});
    }
    const Finished run = runBatch(arguments, folder, row.environment);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find(row.mentions), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
    // Bad input must stop the run before the output or its record is created and before any
    // request.
    EXPECT_FALSE(fs::exists(folder / "out.csv"));
    EXPECT_FALSE(fs::exists(folder / "out.csv.resume"));
    EXPECT_EQ(service.requestCount(), 0u);
  }
}

}  // namespace
}  // namespace quorvane::batch

namespace quorvane::batch {
namespace {

// The program speaks the user's language: its help, its errors and its closing
// lines, in Chinese and in English, with the same exit codes and the same
// file in both.
TEST(BatchRun, SpeaksTheUsersLanguageWithTheSameExitCodesAndFiles) {
  // The other locale variables are set empty so that the parent's values, dropped by BatchChild,
  // cannot decide the language.
  const std::vector<std::string> chinese = {"LANG=zh_CN.UTF-8", "LANGUAGE=", "LC_ALL=", "LC_MESSAGES="};
  const std::vector<std::string> english = {"LANG=en_US.UTF-8", "LANGUAGE=", "LC_ALL=", "LC_MESSAGES="};
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    const char* chineseText;  // in standard output and error together
    const char* englishText;
  } rows[] = {
      {"help and the parser's words", {"--help"}, 0, "用法: quorvane-batch [选项]", "Usage: quorvane-batch [OPTIONS]"},
      {"help's options", {"--help"}, 0, "显示本帮助并退出", "Print this help message and exit"},
      {"help's footer", {"--help"}, 0, "退出码：0 完成", "Exit codes: 0 done"},
      {"no seeds", {}, 1, "没有种子词：请给出 SEED 参数或 --seeds 文件", "no seeds: give SEED arguments"},
      {"a bad number", {"-d", "x", "a"}, 1, "--depth: x 不是整数（参见 quorvane-batch --help）",
       "x is not a whole number (see quorvane-batch --help)"},
      {"an unknown option", {"--bogus", "a"}, 1, "多余的参数：--bogus", "The following argument was not expected: --bogus"},
      {"a missing value", {"a", "--depth"}, 1, "--depth：缺少它的值", "--depth: 1 required N missing"},
      {"a bad --lang", {"--lang", "fr", "a"}, 1, "fr 既不是 zh 也不是 en", "fr is neither zh nor en"},
      {"keywords shown byte for byte", {"--exclude", "\xff", "a"}, 1, "否定词“\xff”不是 UTF-8 文本",
       "negative word \"\xff\" is not UTF-8 text"},
      {"a blank negative word, refused as quorvane-library refuses it", {"--exclude", "\xe3\x80\x80", "a"}, 1,
       "--exclude \"\xe3\x80\x80\" 是空白的", "--exclude \"\xe3\x80\x80\" is blank: it would leave out every keyword"},
  };
  // One folder for every row. Only the failing runs below write named CSVs in it.
  TempFolder folder;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Finished zh = runBatch(row.arguments, folder, chinese);
    const Finished en = runBatch(row.arguments, folder, english);
    EXPECT_EQ(zh.exitCode, row.exitCode);
    EXPECT_EQ(en.exitCode, row.exitCode);
    // Searched in both streams together, since help goes to standard output and errors to standard
    // error.
    EXPECT_NE((zh.out + zh.err).find(row.chineseText), std::string::npos) << zh.out << zh.err;
    EXPECT_NE((en.out + en.err).find(row.englishText), std::string::npos) << en.out << en.err;
  }

  // A run that ends with failed keywords: its closing lines, its exit code and
  // its CSV, byte for byte the same in both languages.
  const auto failingRun = [&folder](const char* file, const std::vector<std::string>& environment) {
    // The same run in each language, with only the CSV name and the environment differing.
    return runBatch({"--host", "127.0.0.1:" + std::to_string(testing::refusedPort()), "--pause", "0", "-q",
                     "--backoff-ms", "1", "--retries", "1", "-o", (folder / file).string(), "a", "b"},
                    folder, environment);
  };
  const Finished zh = failingRun("zh.csv", chinese);
  const Finished en = failingRun("en.csv", english);
  EXPECT_EQ(zh.exitCode, 2);
  EXPECT_EQ(en.exitCode, 2);
  EXPECT_NE(zh.err.find("2 个关键词在重试 1 次后仍然失败："), std::string::npos) << zh.err;
  EXPECT_NE(zh.err.find("2 个关键词，"), std::string::npos) << zh.err;
  EXPECT_NE(en.err.find("2 keywords failed after 1 retries:"), std::string::npos) << en.err;
  // The language changes only the messages, never the file.
  EXPECT_EQ(readFile(folder / "zh.csv"), readFile(folder / "en.csv"));
}

TEST(BatchRun, ChoosesItsLanguageFromTheEnvironmentAndLang) {
  const struct {
    const char* name;
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    bool chinese;
  } rows[] = {
      {"Chinese LANG, locale never generated", {"LANG=zh_CN.UTF-8"}, {}, true},
      {"Taiwan", {"LANG=zh_TW.UTF-8"}, {}, true},
      {"LC_ALL over LANG", {"LANG=zh_CN.UTF-8", "LC_ALL=en_US.UTF-8"}, {}, false},
      {"LANGUAGE list", {"LANG=en_US.UTF-8", "LANGUAGE=fr:zh_CN"}, {}, true},
      {"LANGUAGE ignored in the C locale", {"LANG=C", "LANGUAGE=zh_CN"}, {}, false},
      {"--lang zh at the end", {"LANG=en_US.UTF-8"}, {"-d", "1", "--lang", "zh"}, true},
      {"--lang=en first", {"LANG=zh_CN.UTF-8"}, {"--lang=en"}, false},
  };
  TempFolder folder;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Starts with all four variables empty, and the row's entries replace those with the same
    // name. "LC_ALL over LANG" gives LANG=zh_CN.UTF-8, LANGUAGE=, LC_ALL=en_US.UTF-8,
    // LC_MESSAGES=.
    std::vector<std::string> environment = {"LANG=", "LANGUAGE=", "LC_ALL=", "LC_MESSAGES="};
    for (const std::string& own : row.environment) {
      for (std::string& entry : environment) {
        if (entry.substr(0, entry.find('=')) == own.substr(0, own.find('='))) entry = own;
      }
    }
    // No row gives a seed, so each run fails with exit code 1. The language is read from whether
    // the no-seeds message is in Chinese.
    const Finished run = runBatch(row.arguments, folder, environment);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.find("没有种子词") != std::string::npos, row.chinese) << run.err;
  }
}

}  // namespace
}  // namespace quorvane::batch
