// main() of the Win32 window tests: the controls' classes made ready once for
// all tests. The scenarios that check the real exit run in a child process
// of this same program ("--child=NAME --facts=FILE").

#include <gtest/gtest.h>

#include <string_view>

#include "tests/win32/child_scenarios.h"
#include "win32/program.h"

int wmain(int argc, wchar_t* argv[]) {
  quorvane::initialiseWindowing();
  constexpr std::wstring_view kChild = L"--child=";
  constexpr std::wstring_view kFacts = L"--facts=";
  if (argc >= 3 && std::wstring_view(argv[1]).starts_with(kChild) && std::wstring_view(argv[2]).starts_with(kFacts)) {
    return quorvane::testing::runChildScenario(std::wstring_view(argv[1]).substr(kChild.size()),
                                               std::wstring_view(argv[2]).substr(kFacts.size()));
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
