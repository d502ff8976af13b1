// quorvane-batch: mines long-tail keywords from the keyword service into a
// CSV file. Everything but the entry point lives in the quorvane_batch library.

#include "batch/run.h"
#include "cli/wide_main.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** wideArgv) {
  return quorvane::cli::runWithUtf8Arguments(argc, wideArgv, quorvane::batch::runBatch);
}
#else
int main(int argc, char** argv) { return quorvane::batch::runBatch(argc, argv); }
#endif
