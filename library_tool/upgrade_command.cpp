// quorvane-library upgrade: a library on a server brought to this program's
// format. A file needs no command, as opening it brings it up to date; this
// opens it for writing, which does so.

#include "library_tool/subcommands.h"

#include <array>
#include <cstdint>
#include <fstream>

#include "files/file_access.h"
#include "i18n/translate.h"
#include "library/library_file.h"
#include "library/server_address.h"
#include "library/server_library.h"

namespace quorvane::library {
namespace {

using i18n::_f;

// The format a SQLite file's header records (user_version); 0 for what is
// not one, which opening it then refuses with the reason.
std::int64_t headerFormat(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 64> header{};
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return 0;
  return (std::int64_t{header[60]} << 24) | (header[61] << 16) | (header[62] << 8) | header[63];
}

int upgradeFile(const LibraryOptions& options) {
  const std::filesystem::path file = files::pathFromUtf8(options.library);
  const std::int64_t before = headerFormat(file);
  Database database = openLibrary(file, OpenMode::ExistingOnly, "upgrade");
  const std::int64_t after = database.queryInteger("PRAGMA user_version");
  if (before > 0 && before < after) {
    say(_f("a file is brought up to date whenever it is opened: {0} went from format {1} to format {2}",
           options.library, before, after));
  } else {
    say(_f("a file is brought up to date whenever it is opened: {0} is at format {1}, up to date", options.library,
           after));
  }
  return kExitDone;
}

}  // namespace

int runUpgrade(const LibraryOptions& options) {
  if (!isServerAddress(options.library)) return upgradeFile(options);
  const std::int32_t before = upgradeServerLibrary(options.library);
  const std::string place = withoutPassword(options.library);
  if (before == kLibraryFormat) {
    say(_f("{0} is up to date (format {1})", place, kLibraryFormat));
  } else {
    say(_f("upgraded {0} from format {1} to format {2}", place, before, kLibraryFormat));
  }
  return kExitDone;
}

}  // namespace quorvane::library
