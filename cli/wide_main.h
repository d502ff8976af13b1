#pragma once

// The wide entry point of our command-line programs on Windows. Windows hands
// a narrow main() its arguments in the ANSI code page, which loses every
// keyword outside it; the wide ones become the UTF-8 the programs work in.

#ifdef _WIN32
#include <filesystem>
#include <string>
#include <vector>

namespace quorvane::cli {

template <typename Run>
int runWithUtf8Arguments(int argc, wchar_t** wideArgv, Run run) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    const std::u8string utf8 = std::filesystem::path(wideArgv[i]).u8string();
    arguments.emplace_back(utf8.begin(), utf8.end());
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return run(argc, argv.data());
}

}  // namespace quorvane::cli
#endif
