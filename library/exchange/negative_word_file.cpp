/*
 * Reads the file with the shared word-list reader and, only when that succeeds, adds its words to
 * the library; a read error comes back with zero counts and nothing added.
 */
#include "library/exchange/negative_word_file.h"

#include "files/file_access.h"
#include "files/word_list_file.h"

namespace quorvane::library {

NegativeWordFileImport importNegativeWordFile(Database& database, const std::filesystem::path& file) {
  const files::SeedsReading reading = files::readSeedsFile(files::utf8OfPath(file));
  if (!reading.error.empty()) return {{}, reading.error};
  return {addNegativeWords(database, reading.seeds), {}};
}

}  // namespace quorvane::library
