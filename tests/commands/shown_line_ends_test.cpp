// How the boxes of both front ends show the commands' line ends, and back.

#include "text/shown_line_ends.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(ShownLineEnds, LonePartsShowAsSymbolsAndComeBackAsTheirBytes) {
  const struct {
    const char* name;
    std::string command;
    std::string shownLf;    // a box that breaks at LF (Qt)
    std::string shownCrLf;  // a box that breaks at CR LF (Win32)
  } rows[] = {
      {"empty", "", "", ""},
      {"CR LF lines", "a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
      {"lone CR", "A\rB", "A\xE2\x90\x8D" "B", "A\xE2\x90\x8D" "B"},
      {"lone LF", "C\nD", "C\xE2\x90\x8A" "D", "C\xE2\x90\x8A" "D"},
      {"LF CR is no pair", "\n\r", "\xE2\x90\x8A\xE2\x90\x8D", "\xE2\x90\x8A\xE2\x90\x8D"},
      {"CR before a pair", "\r\r\n", "\xE2\x90\x8D\n", "\xE2\x90\x8D\r\n"},
      {"CR at the very end", "x\r", "x\xE2\x90\x8D", "x\xE2\x90\x8D"},
      {"other characters untouched", "\xE4\xB8\xAD\t ", "\xE4\xB8\xAD\t ", "\xE4\xB8\xAD\t "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(toShownLineEnds(row.command, BoxLineBreak::Lf), row.shownLf);
    EXPECT_EQ(toShownLineEnds(row.command, BoxLineBreak::CrLf), row.shownCrLf);
    EXPECT_EQ(fromShownLineEnds(row.shownLf, BoxLineBreak::Lf), row.command);
    EXPECT_EQ(fromShownLineEnds(row.shownCrLf, BoxLineBreak::CrLf), row.command);
  }
}

TEST(ShownLineEnds, WhatTheUserTypedKeepsItsLineEnds) {
  // A box that breaks at LF gives every line end as LF: the commands see CR LF.
  EXPECT_EQ(fromShownLineEnds("a\nb", BoxLineBreak::Lf), "a\r\nb");
  // An edit control gives its own CR LF as it is.
  EXPECT_EQ(fromShownLineEnds("a\r\nb", BoxLineBreak::CrLf), "a\r\nb");
}

}  // namespace
}  // namespace quorvane
