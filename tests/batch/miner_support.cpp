/*
 * Runs programs under test as child processes and plays a keyword service for them. Child builds
 * its argument and environment arrays and output paths before forking; the child sends its
 * standard streams to files in the temporary folder, may take a file-size limit, and execs, while
 * the parent polls ended() until wait() reads both files into a Finished. runBatch and sqliteCli
 * each start a Child and wait for it. ScriptedService makes answer() the handler of its
 * ScriptedServer; the setters and answer() share the word tables, delay, rule and per-endpoint
 * counts under m_mutex.
 */
#include "tests/batch/miner_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "service/keyword_service.h"

extern char** environ;

namespace quorvane::batch::testing {

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1.
std::size_t lineCount(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string csvOf(const std::vector<std::string>& lines) {
  std::string csv = "\xEF\xBB\xBF";
  for (const std::string& line : lines) csv += line + "\r\n";
  return csv;
}

std::vector<std::string> fileNames(const fs::path& folder) {
  std::vector<std::string> names;
  // directory_iterator gives no set order, so the names are sorted to make them comparable with a
  // fixed list.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

Child::Child(const std::string& program, const std::vector<std::string>& arguments, const TempFolder& folder,
             const ChildSettings& settings) {
  // A process-wide counter keeps the files of each child apart within one folder, e.g. the second
  // child writes stdout-2 and stderr-2.
  static int children = 0;
  const std::string tag = std::to_string(++children);
  m_outPath = folder / ("stdout-" + tag);
  m_errPath = folder / ("stderr-" + tag);

  // Everything the child needs is made before the fork: after it, only
  // calls that are safe in a copy of a threaded process.
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> argvPointers;
  // These pointers point into the strings of argv and env, which stay alive in this frame until
  // execve.
  for (std::string& a : argv) argvPointers.push_back(a.data());
  argvPointers.push_back(nullptr);
  std::vector<std::string> env;
  const std::string hostPrefix = std::string(kServiceHostVariable) + "=";
  // Any inherited service-host variable is dropped, so the child only gets one when
  // settings.environment supplies it.
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with(hostPrefix)) env.emplace_back(*e);
  }
  env.insert(env.end(), settings.environment.begin(), settings.environment.end());
  std::vector<char*> envPointers;
  for (std::string& e : env) envPointers.push_back(e.data());
  envPointers.push_back(nullptr);
  const std::string outPath = m_outPath.string();
  const std::string errPath = m_errPath.string();
  const rlimit limit{settings.fileSizeLimit, settings.fileSizeLimit};

  m_pid = fork();
  if (m_pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Exit code 126 means the child's files could not be opened, and 127 means execve returned,
    // which it does only on failure.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // A write past this limit raises SIGXFSZ, which by default ends the child, and wait() reports
    // it as 128 plus that signal.
    if (settings.fileSizeLimit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &limit);
    execve(argvPointers[0], argvPointers.data(), envPointers.data());
    _exit(127);
  }
}

Child::~Child() {
  if (m_pid > 0 && !m_status) {
    ::kill(m_pid, SIGKILL);
    // Reaps the killed child so that no zombie is left behind.
    waitpid(m_pid, nullptr, 0);
  }
}

void Child::kill() {
  // Only sends the signal; ended() or wait() collects the status afterwards.
  if (m_pid > 0 && !m_status) ::kill(m_pid, SIGKILL);
}

bool Child::ended() {
  if (m_pid <= 0 || m_status) return true;
  int status = 0;
  // With WNOHANG, a child that is still running makes waitpid return 0, and any result other than
  // the pid counts as not ended.
  if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
  m_status = status;
  return true;
}

Finished Child::wait(std::chrono::seconds longest) {
  Finished finished;
  if (m_pid <= 0) {
    ADD_FAILURE() << "could not start the child";
    return finished;
  }
  const auto deadline = std::chrono::steady_clock::now() + longest;
  while (!ended()) {
    // Past the deadline the child is killed and waited for without WNOHANG, so m_status is always
    // set when the loop ends.
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the child did not end";
      ::kill(m_pid, SIGKILL);
      int status = 0;
      waitpid(m_pid, &status, 0);
      m_status = status;
      break;
    }
    // Polls every 2 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds{2});
  }
  const int status = *m_status;
  // A normal exit gives its own code, while a child killed by SIGKILL (9) gives 128 + 9 = 137.
  finished.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  finished.out = readFile(m_outPath);
  finished.err = readFile(m_errPath);
  return finished;
}

Finished runBatch(const std::vector<std::string>& arguments, const TempFolder& folder,
                  const ChildSettings& settings) {
  // The temporary Child is destroyed after wait(), and since m_status is set by then, its
  // destructor does nothing.
  return Child(QUORVANE_BATCH_PATH, arguments, folder, settings).wait();
}

std::optional<std::string> sqliteCli(const fs::path& library, const std::string& sql, const TempFolder& folder) {
  const std::string program = QUORVANE_SQLITE3_PROGRAM;
  if (program.empty() || !fs::exists(program)) return std::nullopt;
  // The -bail flag stops at the first failing statement, and standard error follows the output so
  // that any error text can be checked in the same string.
  const Finished run = Child(program, {"-batch", "-bail", "-cmd", ".timeout 30000", library.string(), sql}, folder).wait();
  return run.out + run.err;
}

ScriptedService::ScriptedService() {
  // The handler calls answer(), which takes m_mutex just as the setters do, so the tables can be
  // changed while the service is in use.
  m_server.setHandler([this](const ::quorvane::testing::ReceivedRequest& request) { return answer(request); });
}

void ScriptedService::setWords(const std::string& keyword, std::vector<std::string> words) {
  const std::lock_guard lock(m_mutex);
  m_words[keyword] = std::move(words);
}

void ScriptedService::setMadeUpSuffixes(std::vector<std::string> suffixes) {
  const std::lock_guard lock(m_mutex);
  m_suffixes = std::move(suffixes);
}

void ScriptedService::setDelay(std::chrono::milliseconds delay) {
  const std::lock_guard lock(m_mutex);
  m_delay = delay;
}

void ScriptedService::setReplyRule(ReplyRule rule) {
  const std::lock_guard lock(m_mutex);
  m_rule = std::move(rule);
}

std::vector<std::string> ScriptedService::asked() const {
  std::vector<std::string> asked;
  for (const auto& request : m_server.requests()) {
    // Reads the server's own record of requests rather than m_askedBefore, so clearRequests()
    // empties it.
    const std::string kind = request.path == kRecommendedWordsPath ? "words:"
                             : request.path == kVolumeStatsPath    ? "volumes:"
                                                                   : "other:";
    asked.push_back(kind + request.queryValue("word"));
  }
  return asked;
}

std::vector<std::string> ScriptedService::arguments(const std::vector<std::string>& more) const {
  // The last option, --backoff-ms 5, keeps retries short in tests.
  std::vector<std::string> all = {"--host", host(), "--pause", "0", "--quiet", "--backoff-ms", "5"};
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

::quorvane::testing::Reply ScriptedService::answer(const ::quorvane::testing::ReceivedRequest& request) {
  const std::string keyword = request.queryValue("word");
  const std::lock_guard lock(m_mutex);
  ::quorvane::testing::Reply reply;
  reply.delay = m_delay;
  reply.keepAlive = true;
  // The key joins path and keyword with a tab, and post-increment means a keyword's first request
  // at an endpoint sees 0.
  const std::size_t askedBefore = m_askedBefore[request.path + '\t' + keyword]++;
  if (request.path == kVolumeStatsPath) {
    // For keyword "abc" (3 bytes) the body gives biznum "3" and totalnum "300".
    reply.body = "{\"data\":{\"biznum\":\"" + std::to_string(keyword.size()) + "\",\"totalnum\":\"" +
                 std::to_string(keyword.size() * 100) + "\"},\"success\":\"true\"}";
    if (m_rule) m_rule(keyword, askedBefore, reply);
    return reply;
  }
  std::vector<std::string> words;
  // Words set for a keyword replace the made-up suffixes, even when the list is empty.
  if (const auto given = m_words.find(keyword); given != m_words.end()) {
    words = given->second;
  } else {
    for (const std::string& suffix : m_suffixes) words.push_back(keyword + suffix);
  }
  reply.body = "{\"status\":0,\"data\":[";
  for (const std::string& word : words) reply.body += "{\"word\":\"" + word + "\",\"total\":7,\"pv\":1},";
  reply.body += "]}";
  // The rule runs after the body is built, so it may replace the body, the delay or keepAlive.
  if (m_rule) m_rule(keyword, askedBefore, reply);
  return reply;
}

}  // namespace quorvane::batch::testing
