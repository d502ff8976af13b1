#include "library/exchange/negative_word_file.h"

#include "cli/platform.h"
#include "cli/word_list_file.h"

namespace quorvane::library {

NegativeWordFileImport importNegativeWordFile(Database& database, const std::filesystem::path& file) {
  const cli::SeedsReading reading = cli::readSeedsFile(cli::utf8OfPath(file));
  if (!reading.error.empty()) return {{}, reading.error};
  return {addNegativeWords(database, reading.seeds), {}};
}

}  // namespace quorvane::library
