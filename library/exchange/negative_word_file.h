#pragma once

// Negative words from a file into a library's stored ones: one word a line,
// in UTF-8 or GBK, read as quorvane-batch and quorvane-library read
// --exclude-file (blank lines and lines starting with # skipped).

#include <filesystem>
#include <string>

#include "library/negative_words.h"
#include "library/sqlite.h"

namespace quorvane::library {

struct NegativeWordFileImport {
  NegativeWordsAdded counts;
  std::string error;  // why the file cannot be read; nothing is added then
};

// Adds the file's words in one transaction. Throws LibraryError for the
// library; a file that cannot be read is an error in the result.
[[nodiscard]] NegativeWordFileImport importNegativeWordFile(Database& database, const std::filesystem::path& file);

}  // namespace quorvane::library
