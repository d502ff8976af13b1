#pragma once

// The program-wide values the commands share, with the window they work on.
// One Program lives as long as the main window; every command gets it.

#include <cstdint>
#include <filesystem>
#include <new>
#include <string_view>
#include <vector>

#include "commands/command_window.h"
#include "os/program_places.h"
#include "text/byte_text.h"

namespace quorvane {

// One keyword read back from the scratch file; never empty.
struct KeywordEntry {
  Text keyword;
};

struct Program {
  Program(CommandWindow& commandWindow, ProgramPlaces places)
      : window(commandWindow),
        dataDirectory(std::move(places.dataDirectory)),
        pageDirectory(std::move(places.pageDirectory)) {}
  // Everything in the one folder `directory`, as beside the program.
  Program(CommandWindow& commandWindow, const std::filesystem::path& directory)
      : Program(commandWindow, ProgramPlaces{directory, directory}) {}

  CommandWindow& window;
  // Where a.txt and b.txt live.
  const std::filesystem::path dataDirectory;
  // Where about.html lives.
  const std::filesystem::path pageDirectory;
  std::vector<KeywordEntry> keywordTable;
  // The list row the next long-tail step fetches.
  std::int32_t crawlCursor = 0;
  // How many keyword-table fills have begun: a fill that sees the count move
  // on knows a newer one, nested in its event processing, has replaced the
  // table, and stops.
  std::uint64_t tableFillsBegun = 0;
};

// Shows a message box captioned "提示" and returns when the user presses OK.
void showNotice(Program& program, std::string_view text);

// Shows the out-of-memory box and ends the program with exit code 1.
[[noreturn]] void endForLackOfMemory(Program& program);

// Runs a command from a control event. Running out of memory inside it ends
// the program with a word to the user rather than silently.
template <typename Command>
void runGuarded(Program& program, Command&& command) {
  try {
    command(program);
  } catch (const std::bad_alloc&) {
    endForLackOfMemory(program);
  }
}

}  // namespace quorvane
