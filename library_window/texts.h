#pragma once

// The library window's captions, for both shells: one table, so that the Qt
// and the Win32 window say the same thing in the same words. Each is written
// in English and shown in the user's language (po/zh_CN.po holds the Chinese,
// in the field's own terms: 关键词 keyword, 搜索量 search volume, 今日 / 总
// today / total, 否定词 negative word, 词根 root, 分组 group, 挖掘 mine).
// The texts made of counts (the status and progress lines, what a job says
// when it ends) are built in shown_texts.h.
//
// A control's caption is also its accessible name, unless a label before it
// names it; kName* texts name controls that have no caption of their own.

#include <array>

#include "i18n/translate.h"
#include "library_window/keyword_rows.h"

namespace quorvane::library_window::texts {

using i18n::Message;
using i18n::N_;

inline constexpr Message kProgram = N_("Quorvane Library");  // the title bar: "<file> - Quorvane Library"

// The table's columns, in Column order.
inline constexpr std::array<Message, kColumnCount> kColumns = {
    N_("Keyword"), N_("Found from"), N_("Volume today"), N_("Total volume"), N_("Volume date"), N_("First found")};

// Menus.
inline constexpr Message kMenuFile = N_("&File");
inline constexpr Message kOpen = N_("&Open library…");
inline constexpr Message kNew = N_("&New library…");
inline constexpr Message kImport = N_("&Import keywords…");
inline constexpr Message kExport = N_("&Export…");
inline constexpr Message kReport = N_("Write a &report…");
inline constexpr Message kQuit = N_("E&xit");

// The filter row above the table.
inline constexpr Message kFilterLabel = N_("&Filter:");
inline constexpr Message kFilterPlaceholder = N_("Type keywords, several separated by spaces");
inline constexpr Message kMinTotalLabel = N_("Least total volume:");
inline constexpr Message kOnlyWithFigures = N_("Only those with volumes");
inline constexpr Message kNameTable = N_("Keyword list");

// The negative words panel.
inline constexpr Message kNegativeTitle = N_("Negative words");
inline constexpr Message kNameNegativeList = N_("Negative word list");
inline constexpr Message kNegativeInputLabel = N_("New negative word:");
inline constexpr Message kAdd = N_("Add");
inline constexpr Message kRemove = N_("Remove");
inline constexpr Message kImportWords = N_("Import from a file…");

// The table's context menu.
inline constexpr Message kAddAsNegative = N_("Make the selected keywords negative words");
inline constexpr Message kAddTypedNegative = N_("Add a negative word…");
inline constexpr Message kMineFromSelection = N_("Mine with the selected keywords as seeds");
inline constexpr Message kCopy = N_("Copy");
// Sorting from the keyboard: the columns again, with Ctrl+1 to Ctrl+6; a
// second time reverses, as a second click on the header does.
inline constexpr Message kSortMenu = N_("&Sort by");

// The mining panel.
inline constexpr Message kMiningTitle = N_("Mining");
inline constexpr Message kSeedsLabel = N_("Seed keywords (one a line):");
inline constexpr Message kSeedsFromFile = N_("Read seeds from a file…");
inline constexpr Message kDepthLabel = N_("Depth:");
inline constexpr Message kWithVolumes = N_("Fetch search volumes too");
inline constexpr Message kPauseLabel = N_("Pause between requests (ms):");
inline constexpr Message kJobsLabel = N_("Requests at once:");
inline constexpr Message kStart = N_("Start mining");
inline constexpr Message kStop = N_("Stop");
inline constexpr Message kNameProgress = N_("Mining progress");
inline constexpr Message kMiningDone = N_("Mining done");
inline constexpr Message kMiningStopped = N_("Mining stopped");

// The roots and groups panel.
inline constexpr Message kGroupsTitle = N_("Groups by root");
inline constexpr Message kNameGroupList = N_("Group list");
inline constexpr std::array<Message, 3> kGroupColumns = {N_("Root"), N_("Keywords"), N_("Total volume")};
inline constexpr Message kWordsFile = N_("Own dictionary…");
inline constexpr Message kStopRootsFile = N_("Stop roots…");
inline constexpr Message kAllGroups = N_("All");
// The group of the keywords that share no root with enough others.
inline constexpr Message kUngrouped = N_("Ungrouped");

// The history panel.
inline constexpr Message kHistoryTitle = N_("Volume history");
inline constexpr Message kNameHistory = N_("Volume history of the selected keyword");
inline constexpr std::array<Message, 3> kHistoryColumns = {N_("Date"), N_("Volume today"), N_("Total volume")};

// Before the status line's counts while the rows are read.
inline constexpr Message kLoading = N_("Reading the library…");

// Dialogs and messages.
inline constexpr Message kLibraryFiles = N_("Keyword libraries (*.db *.sqlite *.qvdb)");
inline constexpr Message kAllFiles = N_("All files (*)");
inline constexpr Message kListFiles = N_("Keyword lists (*.txt *.csv)");
inline constexpr Message kExcelFiles = N_("Excel workbooks (*.xlsx)");
inline constexpr Message kCsvFiles = N_("CSV files (*.csv)");
inline constexpr Message kHtmlFiles = N_("Web pages (*.html)");
inline constexpr Message kCannotOpen = N_("Cannot open the library");
inline constexpr Message kCancel = N_("Cancel");
inline constexpr Message kWorking = N_("Working…");
inline constexpr Message kNoLibrary = N_("No library is open. Open one or make a new one from the File menu.");

// What the long jobs say when they end.
inline constexpr Message kNoSeeds = N_("No seed keywords: type one seed keyword a line");
inline constexpr Message kOutOfMemory = N_("Out of memory");
inline constexpr Message kServiceKeptRefusing =
    N_("The service kept refusing requests, so mining stopped; every keyword fetched is saved");
inline constexpr Message kCancelled = N_("Cancelled");
inline constexpr Message kIsTheLibrary = N_("cannot write to this file: it is the library itself");

}  // namespace quorvane::library_window::texts
