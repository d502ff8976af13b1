/*
 * Opens or creates the library in write mode and wraps every insert in one transaction, begun by
 * the constructor and committed by commit() or else by the destructor; m_open turns a second
 * COMMIT into a no-op. keyword() returns the new row id, which answer() and volume() then take as
 * parent, child or keyword.
 */
#pragma once

// Libraries for tests, written with plain SQL through the library's own
// SQLite owners: keywords with the times given, answers, volume figures.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "library/library_file.h"
#include "library/sqlite.h"
#include "text/keyword_key.h"

namespace quorvane::library::testing {

class LibraryBuilder {
 public:
  explicit LibraryBuilder(const std::filesystem::path& file)
      : m_database(openLibrary(file, OpenMode::CreateIfMissing, "write")) {
    m_database.execute("BEGIN");
  }
  ~LibraryBuilder() { commit(); }
  // Copying is deleted so two builders never commit the same transaction.
  LibraryBuilder(const LibraryBuilder&) = delete;
  LibraryBuilder& operator=(const LibraryBuilder&) = delete;

  // Stores the normalised key next to the text as shown, and sets first and last seen to the same
  // time.
  std::int64_t keyword(std::string_view shown, std::int64_t firstSeen = 1'765'500'000) {
    Statement insert = m_database.prepare(
        "INSERT INTO keyword (key, shown, first_seen, last_seen) VALUES (?1, ?2, ?3, ?3)");
    insert.bind(1, text::normaliseKeyword(shown)).bind(2, shown).bind(3, firstSeen);
    insert.run();
    return m_database.lastInsertId();
  }

  void answer(std::int64_t parent, std::int64_t position, std::int64_t child) {
    Statement insert = m_database.prepare("INSERT INTO answer (parent, position, child) VALUES (?1, ?2, ?3)");
    insert.bind(1, parent).bind(2, position).bind(3, child);
    insert.run();
  }

  void volume(std::int64_t keyword, std::string_view day, std::int64_t today, std::int64_t total) {
    Statement insert =
        m_database.prepare("INSERT INTO volume (keyword, day, today, total) VALUES (?1, ?2, ?3, ?4)");
    insert.bind(1, keyword).bind(2, day).bind(3, today).bind(4, total);
    insert.run();
  }

  void commit() {
    if (m_open) m_database.execute("COMMIT");
    m_open = false;
  }

  // Raw SQL through this handle runs inside the open transaction until commit().
  [[nodiscard]] Database& database() { return m_database; }

 private:
  Database m_database;
  bool m_open = true;
};

}  // namespace quorvane::library::testing
