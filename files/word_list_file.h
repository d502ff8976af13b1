#pragma once

// The seeds file: one keyword per line, in UTF-8 or GBK by the one rule of
// service/text_file_encoding.h. Lines end with LF or CR LF; blank
// lines and lines whose first non-blank character is '#' are skipped; blanks
// around a keyword are dropped, since nobody means to search for them.

#include <string>
#include <string_view>
#include <vector>

#include "service/text_file_encoding.h"

namespace quorvane::files {

struct SeedsReading {
  std::vector<std::string> seeds;  // UTF-8, in file order
  std::string error;               // why the file is unusable; empty when it is fine
};

[[nodiscard]] SeedsReading decodeSeeds(std::string_view fileBytes);

// Reads the file ("-" is standard input) and decodes it; a file that cannot be
// read gives the system's reason as the error.
[[nodiscard]] SeedsReading readSeedsFile(const std::string& path);

using code_page::isValidUtf8;

}  // namespace quorvane::files
