// quorvane-library: exports, imports, inspects and groups a keyword library,
// and writes its report. Everything but the entry point lives in the
// quorvane_library_cli library.

#include "cli/wide_main.h"
#include "library_tool/run.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** wideArgv) {
  return quorvane::cli::runWithUtf8Arguments(argc, wideArgv, quorvane::library::runLibrary);
}
#else
int main(int argc, char** argv) { return quorvane::library::runLibrary(argc, argv); }
#endif
