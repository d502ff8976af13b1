// quorvane-batch: mines long-tail keywords from the keyword service into a
// CSV file. Everything but the entry point lives in the quorvane_batch library.

#include "batch/run.h"

int main(int argc, char** argv) { return quorvane::batch::runBatch(argc, argv); }
