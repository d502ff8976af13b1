/*
 * Opens a library through the core and keeps its path and database connection in a State behind a
 * pointer, so the document can be moved without moving the connection. Each member passes one call
 * to that connection and turns the core's results into the window's strings. Open failures come
 * back as an OpenError message, not an exception. The two free functions keep the last library's
 * path in a text file in the configuration folder.
 */
#include "library_window/library_document.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "library/exchange/library_info.h"
#include "library/exchange/negative_word_file.h"
#include "library/library_file.h"
#include "library/negative_words.h"
#include "library/sqlite.h"
#include "library_window/remembered.h"

namespace quorvane::library_window {
namespace {

namespace fs = std::filesystem;

// The file in the configuration folder naming the last library opened.
constexpr const char* kLastLibraryFile = "last-library.txt";

// The path's UTF-8 text is copied byte for byte into a std::string, because u8string holds char8_t
// and does not convert to std::string directly.
std::string utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// The reverse of utf8Of: the bytes are read as UTF-8, so a name with non-ASCII characters comes
// back as the same path.
fs::path pathOf(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

}  // namespace

struct LibraryDocument::State {
  fs::path file;
  library::Database database;
};

// Only LibraryError and bad_alloc are caught here; any other exception leaves open().
std::optional<LibraryDocument> LibraryDocument::open(const fs::path& file, bool create, OpenError& error) {
  try {
    // The library's own checks: a file that is not ours is refused before
    // anything is written to it.
    library::Database database =
        library::openLibrary(file, create ? library::OpenMode::CreateIfMissing : library::OpenMode::ExistingOnly, "open");
    return LibraryDocument(std::make_unique<State>(State{file, std::move(database)}));
  } catch (const library::LibraryError& failure) {
    error.message = failure.what();
  } catch (const std::bad_alloc&) {
    error.message = "cannot open " + utf8Of(file) + ": out of memory";
  }
  return std::nullopt;
}

LibraryDocument::LibraryDocument(std::unique_ptr<State> state) : m_state(std::move(state)) {}
LibraryDocument::~LibraryDocument() = default;
LibraryDocument::LibraryDocument(LibraryDocument&&) noexcept = default;
LibraryDocument& LibraryDocument::operator=(LibraryDocument&&) noexcept = default;

const fs::path& LibraryDocument::file() const { return m_state->file; }

std::vector<std::string> LibraryDocument::negativeWords() { return negativeWordTexts(m_state->database); }

bool LibraryDocument::addNegativeWord(const std::string& word) {
  return library::addNegativeWord(m_state->database, word);
}

// The core's result is dropped, so removing a word that is not in the list makes no sound.
void LibraryDocument::removeNegativeWord(const std::string& word) {
  (void)library::removeNegativeWord(m_state->database, word);
}

LibraryDocument::ImportResult LibraryDocument::importNegativeWords(const fs::path& file) {
  ImportResult result;
  // As quorvane-library negative import reads it.
  const library::NegativeWordFileImport import = library::importNegativeWordFile(m_state->database, file);
  // When the error is non-empty, added stays 0 and the message names the file.
  if (!import.error.empty()) {
    result.error = "cannot read " + utf8Of(file) + ": " + import.error;
    return result;
  }
  result.added = import.counts.added;
  return result;
}

std::optional<std::string> LibraryDocument::setting(const std::string& name) {
  return rememberedSetting(m_state->database, name);
}

void LibraryDocument::setSetting(const std::string& name, const std::string& value) {
  library::setLibrarySetting(m_state->database, name, value);
}

std::vector<DayFigures> LibraryDocument::history(std::int64_t keywordId) {
  std::vector<DayFigures> days;
  library::forEachDay(m_state->database, keywordId, [&](const library::DayFigures& figures) {
    days.push_back(DayFigures{std::string(figures.day), figures.today, figures.total});
  });
  return days;
}

std::optional<fs::path> lastLibrary(const fs::path& configFolder) {
  std::ifstream in(configFolder / kLastLibraryFile, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) return std::nullopt;
  fs::path library = pathOf(text);
  std::error_code error;
  // Because the error_code overload is used, a path that cannot be checked gives nothing instead
  // of throwing.
  if (!fs::is_regular_file(library, error)) return std::nullopt;
  return library;
}

// Every failure here is silent: errors go into the error_code, and the function returns with the
// earlier remembered name left in place.
void rememberLibrary(const fs::path& configFolder, const fs::path& library) {
  std::error_code error;
  fs::create_directories(configFolder, error);
  const fs::path absolute = fs::absolute(library, error);
  // Written beside and put in place whole: a crash never leaves half a name.
  const fs::path target = configFolder / kLastLibraryFile;
  fs::path partial = target;
  partial += ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) return;
    // If fs::absolute failed, the path is written as it was given.
    out << utf8Of(error ? library : absolute) << '\n';
    if (!out.flush()) {
      out.close();
      fs::remove(partial, error);
      return;
    }
  }
  // rename replaces any earlier file; if it fails, the .part file is removed so that none is left
  // behind.
  fs::rename(partial, target, error);
  if (error) fs::remove(partial, error);
}

}  // namespace quorvane::library_window
