// quorvane-library: exports, imports and inspects a keyword library.
// Everything but the entry point lives in the quorvane_library_cli library.

#include "library/cli/run.h"

#ifdef _WIN32
#include <filesystem>
#include <string>
#include <vector>

// Windows hands a narrow main() its arguments in the ANSI code page, which
// loses every keyword outside it; the wide ones become the UTF-8 the program
// works in.
int wmain(int argc, wchar_t** wideArgv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    const std::u8string utf8 = std::filesystem::path(wideArgv[i]).u8string();
    arguments.emplace_back(utf8.begin(), utf8.end());
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return quorvane::library::runLibrary(argc, argv.data());
}
#else
int main(int argc, char** argv) { return quorvane::library::runLibrary(argc, argv); }
#endif
