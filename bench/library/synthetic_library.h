#pragma once

// Libraries for the timing programs, built as miners would build them:
// keywords of common Chinese characters, each keyword's answer a dozen new
// ones, breadth first, every keyword with figures on two days.

#include <filesystem>
#include <random>
#include <string>

namespace quorvane::bench {

// `length` characters drawn from two hundred common ones, so that a
// negative word drawn the same way is found in some keywords.
[[nodiscard]] std::string randomWord(std::mt19937& random, int length);

// Builds a library of `keywords` keywords in `file` through the miners' own
// filing, many to a transaction.
void buildLibrary(const std::filesystem::path& file, long keywords);

// The same in a child process of its own (program_runs.h): the filing holds
// every keyword it filed, which would show in a measured program's peak. The
// keywords built per second.
[[nodiscard]] double buildInChild(const std::filesystem::path& file, long keywords);

}  // namespace quorvane::bench
