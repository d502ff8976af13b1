/*
 * Writes and reads the resume record as a line-based text file. create takes a fresh lock, then
 * writes the header and plan lines. open locks an existing record, drops a trailing partial line,
 * parses the words and volumes lines into maps, cuts the file back and reopens it for appending.
 * Each field is escaped before tabs join it into a line, and fieldsOf undoes that. The lock is
 * taken before any handle of the file is opened; each append is flushed at once, while disk syncs
 * are spaced through m_lastSync.
 */
#include "batch/resume_record.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

#include "files/file_access.h"
#include "i18n/translate.h"

namespace quorvane::batch {

using files::openFile;
using files::syncFile;
using files::syncFolder;
using files::utf8OfPath;

namespace {

constexpr std::string_view kFirstLine = "quorvane-batch resume record 1";
constexpr std::string_view kPlanTag = "plan";
constexpr std::string_view kWordsTag = "words";
constexpr std::string_view kVolumesTag = "volumes";
// appendLine syncs only once this long has passed since m_lastSync, so a burst of answers costs it
// at most one disk sync per second.
constexpr auto kSyncInterval = std::chrono::seconds{1};

// Backslash is escaped too, so a keyword holding the two characters "\t" is written as "\\t" and
// reads back as those two characters, not a tab.
void appendEscaped(std::string& line, std::string_view field) {
  for (const char c : field) {
    switch (c) {
      case '\\': line += "\\\\"; break;
      case '\t': line += "\\t"; break;
      case '\r': line += "\\r"; break;
      case '\n': line += "\\n"; break;
      default: line += c;
    }
  }
}

// Example: tag "volumes" with fields k, 10, 20 gives "volumes\tk\t10\t20\n".
std::string joined(std::string_view tag, const std::vector<std::string_view>& fields) {
  std::string line(tag);
  for (const std::string_view field : fields) {
    line += '\t';
    appendEscaped(line, field);
  }
  line += '\n';
  return line;
}

// The fields of one line, unescaped; nothing when an escape is unknown.
std::optional<std::vector<std::string>> fieldsOf(std::string_view line) {
  // Starting with one empty field means each tab opens the next one: "a\t\tb" gives "a", "", "b",
  // and an empty line gives one empty field.
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c != '\\') {
      fields.back() += c;
    } else {
      // A backslash as the last character has nothing to escape, so the line is treated as
      // damaged.
      if (++i == line.size()) return std::nullopt;
      switch (line[i]) {
        case '\\': fields.back() += '\\'; break;
        case 't': fields.back() += '\t'; break;
        case 'r': fields.back() += '\r'; break;
        case 'n': fields.back() += '\n'; break;
        default: return std::nullopt;
      }
    }
  }
  return fields;
}

std::optional<std::uint64_t> numberOf(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Rejects empty text, a sign, trailing characters and anything beyond 64 bits: "12x" stops at x
  // and fails.
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string planLine(const CrawlPlan& plan) {
  const std::string depth = std::to_string(plan.depth);
  // No limit is written as 0, and planOf reads 0 back as no limit.
  const std::string limit = std::to_string(plan.limit.value_or(0));
  std::vector<std::string_view> fields = {depth, plan.volumes ? "1" : "0", limit};
  for (const std::string& seed : plan.seeds) fields.emplace_back(seed);
  return joined(kPlanTag, fields);
}

std::optional<CrawlPlan> planOf(const std::vector<std::string>& fields) {
  // Fields 1 to 3 are depth, the volumes flag and the limit, and every field from index 4 is a
  // seed, so a plan with no seeds still has four fields.
  if (fields.size() < 4 || fields[0] != kPlanTag) return std::nullopt;
  const auto depth = numberOf(fields[1]);
  const auto limit = numberOf(fields[3]);
  // Depth is bounded before the cast to int, and the flag must be exactly "0" or "1".
  if (!depth || *depth > 1000 || !limit || (fields[2] != "0" && fields[2] != "1")) return std::nullopt;
  CrawlPlan plan;
  plan.depth = static_cast<int>(*depth);
  plan.volumes = fields[2] == "1";
  if (*limit > 0) plan.limit = *limit;
  plan.seeds.assign(fields.begin() + 4, fields.end());
  return plan;
}

// The lock on the record at `path`, or why there is none.
FileLock takeLock(FileLock lock, const std::filesystem::path& path) {
  // Busy and Exists both become RecordInUse, and Missing becomes the no-such-file message. Failed
  // falls through to the lock's own error text.
  switch (lock.result()) {
    case FileLock::Result::Locked: return lock;
    case FileLock::Result::Busy:
    case FileLock::Result::Exists: throw RecordInUse(utf8OfPath(path) + ": in use by another run");
    case FileLock::Result::Missing: throw RecordError(utf8OfPath(path) + ": " + std::strerror(ENOENT));
    case FileLock::Result::Failed: break;
  }
  throw RecordError(utf8OfPath(path) + ": " + lock.error());
}

}  // namespace

bool ResumeRecord::inUse(const std::filesystem::path& path) {
  // Only Busy counts, so a missing record or a failed lock reads as not in use.
  return FileLock::lockExisting(path).result() == FileLock::Result::Busy;
}

std::filesystem::path ResumeRecord::pathFor(const std::filesystem::path& output) {
  std::filesystem::path record = output;
  // Appends to the whole name, so "out.csv" gives "out.csv.resume" rather than replacing the
  // extension.
  record += ".resume";
  return record;
}

ResumeRecord::ResumeRecord(std::filesystem::path path, CrawlPlan plan)
    : m_path(std::move(path)), m_plan(std::move(plan)) {}

void ResumeRecord::fail(const std::string& why) const {
  throw RecordError(utf8OfPath(m_path) + ": " + why);
}

ResumeRecord ResumeRecord::create(const std::filesystem::path& path, const CrawlPlan& plan) {
  ResumeRecord record(path, plan);
  // The lock comes before the "wb" open, so the truncation never touches a record another run
  // holds.
  record.m_lock = takeLock(FileLock::createLocked(path), path);
  try {
    record.m_file.reset(openFile(path, "wb"));
    if (!record.m_file) record.fail(std::strerror(errno));
    // Header and plan go out in one write, so a single flush covers both.
    record.appendLine(std::string(kFirstLine) + '\n' + planLine(plan));
    record.sync();
  } catch (const RecordError&) {
    // Half a record would stop the next run as if it were an interrupted one.
    record.m_file.reset();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    throw;
  }
  // The record must be found after a power cut before the output exists.
  syncFolder(path.parent_path());
  return record;
}

ResumeRecord ResumeRecord::open(const std::filesystem::path& path) {
  FileLock lock = takeLock(FileLock::lockExisting(path), path);
  std::string bytes;
  {
    std::unique_ptr<std::FILE, FileCloser> file(openFile(path, "rb"));
    if (!file) throw RecordError(utf8OfPath(path) + ": " + std::strerror(errno));
    char buffer[65536];
    for (;;) {
      const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
      bytes.append(buffer, n);
      // A short read ends the loop, and ferror below tells an error from end of file.
      if (n < sizeof buffer) break;
    }
    if (std::ferror(file.get())) throw RecordError(utf8OfPath(path) + ": " + std::strerror(errno));
  }
  // A line without its LF was torn by a kill or power cut while it was being
  // written: its answer is asked for again.
  const std::size_t whole = bytes.rfind('\n') == std::string::npos ? 0 : bytes.rfind('\n') + 1;
  std::string_view text(bytes.data(), whole);

  // text always ends at an LF, so lineFeed is never npos here and remove_prefix never overruns.
  const auto nextLine = [&text]() {
    const std::size_t lineFeed = text.find('\n');
    const std::string_view line = text.substr(0, lineFeed);
    text.remove_prefix(lineFeed + 1);
    return line;
  };
  const auto damaged = [&path](std::size_t lineNumber) {
    return RecordError(
        i18n::_f("{0}: not a record of quorvane-batch, or damaged at line {1}", utf8OfPath(path), lineNumber));
  };
  if (text.empty() || nextLine() != kFirstLine) throw damaged(1);
  const auto planFields = text.empty() ? std::nullopt : fieldsOf(nextLine());
  const auto plan = planFields ? planOf(*planFields) : std::nullopt;
  if (!plan) throw damaged(2);

  ResumeRecord record(path, *plan);
  record.m_lock = std::move(lock);
  for (std::size_t lineNumber = 3; !text.empty(); ++lineNumber) {
    auto fields = fieldsOf(nextLine());
    // Each answer line needs a tag and a keyword. A words line with nothing after the keyword is
    // an empty answer.
    if (!fields || fields->size() < 2) throw damaged(lineNumber);
    if ((*fields)[0] == kWordsTag) {
      std::vector<std::string> words(std::make_move_iterator(fields->begin() + 2),
                                     std::make_move_iterator(fields->end()));
      // A later line for the same keyword replaces an earlier one.
      record.m_words.insert_or_assign(std::move((*fields)[1]), std::move(words));
    } else if ((*fields)[0] == kVolumesTag && fields->size() == 4) {
      record.m_volumes.insert_or_assign(std::move((*fields)[1]),
                                        Volumes{std::move((*fields)[2]), std::move((*fields)[3])});
    } else {
      throw damaged(lineNumber);
    }
  }

  // The torn tail is cut off before appending, so the next line starts after an LF instead of
  // being glued onto the fragment.
  if (whole < bytes.size()) {
    std::error_code error;
    std::filesystem::resize_file(path, whole, error);
    if (error) record.fail(error.message());
  }
  record.openForAppending();
  return record;
}

void ResumeRecord::openForAppending() {
  m_file.reset(openFile(m_path, "ab"));
  if (!m_file) fail(std::strerror(errno));
  // Counting starts now, so the first append after opening does not sync straight away.
  m_lastSync = std::chrono::steady_clock::now();
}

std::optional<std::vector<std::string>> ResumeRecord::takeWords(const std::string& keyword) {
  const auto found = m_words.find(keyword);
  if (found == m_words.end()) return std::nullopt;
  // The answer is moved out and erased, so a second take for the same keyword gives nothing and
  // recordedAnswers drops by one.
  std::vector<std::string> words = std::move(found->second);
  m_words.erase(found);
  return words;
}

std::optional<Volumes> ResumeRecord::takeVolumes(const std::string& keyword) {
  const auto found = m_volumes.find(keyword);
  if (found == m_volumes.end()) return std::nullopt;
  Volumes volumes = std::move(found->second);
  m_volumes.erase(found);
  return volumes;
}

void ResumeRecord::appendWords(const std::string& keyword, const std::vector<std::string>& words) {
  std::vector<std::string_view> fields = {keyword};
  fields.insert(fields.end(), words.begin(), words.end());
  appendLine(joined(kWordsTag, fields));
}

void ResumeRecord::appendVolumes(const std::string& keyword, const Volumes& volumes) {
  appendLine(joined(kVolumesTag, {keyword, volumes.today, volumes.total}));
}

void ResumeRecord::appendLine(const std::string& line) {
  // Flushed at once: what the system holds survives a kill of the process.
  if (std::fwrite(line.data(), 1, line.size(), m_file.get()) != line.size() || std::fflush(m_file.get()) != 0) {
    fail(std::strerror(errno));
  }
  // Example: after a sync, appends at 0.2 s and 0.7 s skip it, and one at 1.1 s syncs and restarts
  // the count.
  if (std::chrono::steady_clock::now() - m_lastSync >= kSyncInterval) sync();
}

void ResumeRecord::sync() {
  // With no open file there is nothing to sync.
  if (!m_file) return;
  if (!syncFile(m_file.get())) fail(std::strerror(errno));
  m_lastSync = std::chrono::steady_clock::now();
}

void ResumeRecord::remove() {
  // The file is closed before it is deleted, then the folder is synced, as create does after
  // making the record.
  m_file.reset();
  std::error_code error;
  std::filesystem::remove(m_path, error);
  if (error) fail(error.message());
  syncFolder(m_path.parent_path());
}

}  // namespace quorvane::batch
