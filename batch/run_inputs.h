#pragma once

// What a run of quorvane-batch is given, read and checked before anything is
// written: the seeds, the negative words, the service host, the fetch
// settings, and whether a recorded run's plan is this one's. Each reader says
// what is wrong on standard error and gives nothing.

#include <optional>
#include <string>
#include <vector>

#include "batch/options.h"
#include "mining/crawl.h"
#include "mining/fetch.h"

namespace quorvane::batch {

struct Seeds {
  std::vector<std::string> seeds;
  bool ok = false;
};

// The SEED arguments, then the --seeds file's.
[[nodiscard]] Seeds collectSeeds(const BatchOptions& options);

// The negative words of --exclude and --exclude-file.
[[nodiscard]] std::optional<std::vector<std::string>> collectNegativeWords(const BatchOptions& options);

// The service host in use: --host, else QUORVANE_SERVICE_HOST, else the demo
// service's.
[[nodiscard]] std::optional<std::string> chooseHost(const BatchOptions& options);

// What differs between the plan of the recorded run and this one; empty when
// nothing does.
[[nodiscard]] std::string planDifference(const mining::CrawlPlan& recorded, const mining::CrawlPlan& now);

[[nodiscard]] mining::FetchSettings fetchSettings(const BatchOptions& options, std::string host);

}  // namespace quorvane::batch
