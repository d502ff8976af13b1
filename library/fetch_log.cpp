/*
 * Encodes each fetched answer or day's figures as a record: a header with the payload's length and
 * checksum, then length-prefixed fields. FetchLog appends records to a file of its own beside the
 * library, made on the first append under a random hexadecimal name and locked for as long as it
 * is open; remove() closes and deletes it. fileLeftLogs finds such files by name, skips any whose
 * lock it cannot take, files each one's decoded records in one transaction and then deletes it.
 * Decoding stops at the first record that does not fit, so a torn tail is dropped.
 */
#include "library/fetch_log.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <optional>
#include <random>
#include <system_error>

#include "i18n/translate.h"

namespace quorvane::library {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAnswer = "A";
constexpr std::string_view kVolumes = "V";
constexpr std::size_t kHeaderBytes = 8;  // length, then checksum, 32 bits each, low byte first
// Sixteen hexadecimal digits carry the 64 bits of the random number append() draws, four bits a
// digit.
constexpr std::size_t kNameDigits = 16;

// FNV-1a: enough to tell a record from what a cut or a crash left in its
// place, which is all the log asks of it.
std::uint32_t checksum(std::string_view bytes) {
  // FNV-1a's 32-bit offset basis; the multiplier below is its 32-bit prime, and the product wraps
  // modulo 2^32.
  std::uint32_t hash = 2166136261u;
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 16777619u;
  }
  return hash;
}

void appendUint32(std::string& out, std::uint32_t value) {
  // Low byte first: 0x01020304 is written as the bytes 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::uint32_t readUint32(std::string_view bytes) {
  std::uint32_t value = 0;
  // The reverse of appendUint32: byte 3 is shifted in first, so byte 0 ends in the low bits. The
  // view must hold at least four bytes.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  return value;
}

// A record's fields: each field's length in bytes (seven bits a byte, low
// bits first), then its bytes, so that any byte survives.
void appendField(std::string& record, std::string_view field) {
  std::size_t length = field.size();
  // A do-while, so a length of zero still writes the one byte 0x00. For 300 (0x12C), the low seven
  // bits 0x2C go out with the high bit set as 0xAC, then the 2 that remains as 0x02.
  do {
    const auto low = static_cast<unsigned char>(length & 0x7F);
    length >>= 7;
    record += static_cast<char>(length != 0 ? (low | 0x80) : low);
  } while (length != 0);
  record += field;
}

// The fields appendField() wrote; fields cut short are left out.
std::vector<std::string> fieldsOf(std::string_view packed) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (at < packed.size()) {
    std::size_t length = 0;
    int shift = 0;
    bool more = true;
    while (more) {
      // A length longer than any record could hold is a damaged one.
      if (at == packed.size() || shift > 56) return fields;
      const auto byte = static_cast<unsigned char>(packed[at++]);
      length |= static_cast<std::size_t>(byte & 0x7F) << shift;
      shift += 7;
      more = (byte & 0x80) != 0;
    }
    // Compared with what remains rather than as at + length, so a huge length cannot wrap past the
    // end.
    if (length > packed.size() - at) return fields;
    fields.emplace_back(packed.substr(at, length));
    at += length;
  }
  return fields;
}

bool readNumber(std::string_view text, std::int64_t& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Empty text fails, and so does text with anything after the digits, such as "12x".
  return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

// The fields of one record, or nothing when they are not a record.
std::optional<Fetched> recordOf(std::vector<std::string>&& fields) {
  // An answer needs its kind, keyword and time; every field after those is a word, and there may
  // be none.
  if (fields.size() >= 3 && fields[0] == kAnswer) {
    FetchedAnswer answer;
    if (!readNumber(fields[2], answer.fetchedAt)) return std::nullopt;
    answer.keyword = std::move(fields[1]);
    answer.words.assign(std::make_move_iterator(fields.begin() + 3), std::make_move_iterator(fields.end()));
    return answer;
  }
  // Figures take exactly six fields. Any other count, or an unknown kind, is not a record.
  if (fields.size() == 6 && fields[0] == kVolumes) {
    FetchedVolumes volumes;
    if (!readNumber(fields[2], volumes.fetchedAt) || !readNumber(fields[4], volumes.today) ||
        !readNumber(fields[5], volumes.total)) {
      return std::nullopt;
    }
    volumes.keyword = std::move(fields[1]);
    volumes.day = std::move(fields[3]);
    return volumes;
  }
  return std::nullopt;
}

// For a library named kw.db, the prefix is kw.db-fetched-.
std::u8string logNamePrefix(const fs::path& library) { return library.filename().u8string() + u8"-fetched-"; }

bool isLogOf(const fs::path& candidate, const std::u8string& prefix) {
  const std::u8string name = candidate.filename().u8string();
  // Exactly the prefix plus sixteen lowercase hexadecimal digits; an uppercase digit or another
  // length is not a log.
  if (name.size() != prefix.size() + kNameDigits || !name.starts_with(prefix)) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const char8_t c = name[i];
    if (!((c >= u8'0' && c <= u8'9') || (c >= u8'a' && c <= u8'f'))) return false;
  }
  return true;
}

std::vector<fs::path> logsBeside(const fs::path& library) {
  // A library given by file name alone has an empty parent, so the current folder is searched.
  const fs::path folder = library.parent_path().empty() ? fs::path(".") : library.parent_path();
  const std::u8string prefix = logNamePrefix(library);
  std::vector<fs::path> logs;
  std::error_code error;
  // An error opening or stepping the folder ends the listing with whatever was found so far.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (isLogOf(entry->path(), prefix)) logs.push_back(entry->path());
  }
  return logs;
}

std::string readWhole(const fs::path& file) {
  // A file that cannot be opened reads as empty, which decodes to no records.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string systemReason() {
  // Callers clear errno first, so zero here means the stream failed without the system giving a
  // reason.
  return errno != 0 ? std::strerror(errno) : "the file cannot be written";
}

}  // namespace

std::string encodeRecord(const Fetched& fetched) {
  // Room for the header, filled in once the payload is complete.
  std::string record(kHeaderBytes, '\0');
  if (const auto* answer = std::get_if<FetchedAnswer>(&fetched)) {
    appendField(record, kAnswer);
    appendField(record, answer->keyword);
    appendField(record, std::to_string(answer->fetchedAt));
    for (const std::string& word : answer->words) appendField(record, word);
  } else {
    const auto& volumes = std::get<FetchedVolumes>(fetched);
    appendField(record, kVolumes);
    appendField(record, volumes.keyword);
    appendField(record, std::to_string(volumes.fetchedAt));
    appendField(record, volumes.day);
    appendField(record, std::to_string(volumes.today));
    appendField(record, std::to_string(volumes.total));
  }
  // The length and checksum cover the payload only, not the header itself.
  const std::string_view payload = std::string_view(record).substr(kHeaderBytes);
  std::string header;
  appendUint32(header, static_cast<std::uint32_t>(payload.size()));
  appendUint32(header, checksum(payload));
  record.replace(0, kHeaderBytes, header);
  return record;
}

std::vector<Fetched> decodeRecords(std::string_view log) {
  std::vector<Fetched> records;
  while (log.size() >= kHeaderBytes) {
    const std::uint32_t length = readUint32(log.substr(0, 4));
    // A length reaching past the bytes that remain marks a record cut short, and it ends the
    // decoding there.
    if (length > log.size() - kHeaderBytes) break;
    const std::string_view payload = log.substr(kHeaderBytes, length);
    if (checksum(payload) != readUint32(log.substr(4, 4))) break;
    std::optional<Fetched> record = recordOf(fieldsOf(payload));
    // A payload whose checksum matches but whose fields are not a record also ends the decoding,
    // and nothing after it is read.
    if (!record) break;
    records.push_back(std::move(*record));
    log.remove_prefix(kHeaderBytes + length);
  }
  return records;
}

FetchLog::FetchLog(fs::path library, std::string libraryName)
    : m_library(std::move(library)), m_libraryName(std::move(libraryName)) {}

void FetchLog::append(const Fetched& fetched) {
  if (!m_out.is_open()) {
    std::random_device device;
    // Two 32-bit draws make a 64-bit seed.
    std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
    for (int attempt = 0; !m_out.is_open(); ++attempt) {
      std::u8string name = logNamePrefix(m_library);
      const std::uint64_t number = random();
      for (int shift = 60; shift >= 0; shift -= 4) name += u8"0123456789abcdef"[(number >> shift) & 0xF];
      const fs::path path = m_library.parent_path() / name;
      os::FileLock lock = os::FileLock::createLocked(path);
      // A name that is already taken is retried with a fresh number on attempts 0 through 7; on
      // attempt 8 it falls through and is reported as an error.
      if (lock.result() == os::FileLock::Result::Exists && attempt < 8) continue;
      if (lock.result() != os::FileLock::Result::Locked) {
        const std::u8string made = path.filename().u8string();
        throw LibraryError("write", m_libraryName,
                           i18n::_f("cannot make {0}: {1}", std::string(made.begin(), made.end()), lock.error()));
      }
      errno = 0;
      m_out.open(path, std::ios::binary | std::ios::app);
      if (!m_out.is_open()) throw LibraryError("write", m_libraryName, systemReason());
      // The path, lock and size are set only after the stream is open, which also ends the loop.
      m_path = path;
      m_lock = std::move(lock);
      m_size = 0;
    }
  }
  const std::string record = encodeRecord(fetched);
  errno = 0;
  m_out.write(record.data(), static_cast<std::streamsize>(record.size()));
  // The flush after each record hands it to the system before the caller goes on.
  m_out.flush();
  if (!m_out) throw LibraryError("write", m_libraryName, systemReason());
  // Counts the bytes since this file was made; remove() sets it back to zero.
  m_size += record.size();
}

void FetchLog::remove() {
  if (!m_out.is_open()) return;
  // The lock stays until the file is gone: nobody takes a log that is being
  // removed for one that was left.
  m_out.close();
  std::error_code ignored;
  fs::remove(m_path, ignored);
  m_lock = os::FileLock();
  m_path.clear();
  m_size = 0;
}

void fileLeftLogs(Database& database, const fs::path& library) {
  for (const fs::path& log : logsBeside(library)) {
    // A log whose lock another process holds belongs to a live run and is left alone.
    const os::FileLock lock = os::FileLock::lockExisting(log);
    if (lock.result() != os::FileLock::Result::Locked) continue;
    const std::vector<Fetched> records = decodeRecords(readWhole(log));
    // An empty or wholly damaged log opens no transaction but is removed all the same.
    if (!records.empty()) {
      Transaction transaction(database);
      Filer filer(database);
      for (const Fetched& record : records) filer.file(record);
      // The commit comes before the removal: if the process dies in between, the log is filed
      // again next time.
      transaction.commit();
    }
    std::error_code ignored;
    fs::remove(log, ignored);
  }
}

bool anyFetchLog(const fs::path& library) { return !logsBeside(library).empty(); }

}  // namespace quorvane::library
