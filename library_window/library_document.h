#pragma once

// The library a library window has open: opening or making it (with the
// message a bad file gets), its negative words, what it remembers for the
// window, a keyword's history, and the last library opened.
//
// All of it runs on the window's thread: each call is a few indexed reads or
// one short write transaction. Long work (mining, export, import, report,
// groups) has a job of its own (jobs.h, mining_job.h).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::library_window {

// The file could not be opened as a library: the message names the file and
// says why ("cannot open kw.db: a SQLite database of another program, not a
// keyword library"). The file is left byte for byte as it was.
struct OpenError {
  std::string message;  // UTF-8
};

struct DayFigures {
  std::string day;  // 'YYYY-MM-DD'
  std::int64_t today = 0;
  std::int64_t total = 0;
};

class LibraryDocument {
 public:
  // Opens an existing library, or makes a new one when `create` is set (a
  // new-library dialog's file). Nothing on failure, with `error` set.
  [[nodiscard]] static std::optional<LibraryDocument> open(const std::filesystem::path& file, bool create,
                                                           OpenError& error);
  ~LibraryDocument();
  LibraryDocument(LibraryDocument&&) noexcept;
  LibraryDocument& operator=(LibraryDocument&&) noexcept;

  [[nodiscard]] const std::filesystem::path& file() const;

  // The negative words as typed, in the order they were added. add() is
  // false (and changes nothing) for a word already there or one that
  // normalises to nothing; import() gives the number of new words, or an
  // error message when the file cannot be read (UTF-8 or GBK, one a line).
  [[nodiscard]] std::vector<std::string> negativeWords();
  [[nodiscard]] bool addNegativeWord(const std::string& word);
  void removeNegativeWord(const std::string& word);
  struct ImportResult {
    std::uint64_t added = 0;
    std::string error;  // empty: the file was read
  };
  [[nodiscard]] ImportResult importNegativeWords(const std::filesystem::path& file);

  // What the library remembers for the window (the roots' word files, say).
  [[nodiscard]] std::optional<std::string> setting(const std::string& name);
  void setSetting(const std::string& name, const std::string& value);

  // The keyword's figures, earliest day first.
  [[nodiscard]] std::vector<DayFigures> history(std::int64_t keywordId);

 private:
  struct State;
  explicit LibraryDocument(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

// The last library the window opened, kept in `configFolder` (the shell's
// per-user configuration folder); nothing when none was, or it is gone.
[[nodiscard]] std::optional<std::filesystem::path> lastLibrary(const std::filesystem::path& configFolder);
void rememberLibrary(const std::filesystem::path& configFolder, const std::filesystem::path& library);

}  // namespace quorvane::library_window
