// The library window's commands: what its menus and buttons ask of the
// controller, and what the controller asks of the window. The behaviour is
// the controller's; these functions read the controls and show its results.

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "files/file_access.h"
#include "library_window/shown_texts.h"
#include "library_window/texts.h"
#include "win32/library_window/library_window.h"
#include "win32/library_window/messages.h"
#include "win32/library_window/shown_text.h"
#include "win32/widget_text.h"

namespace quorvane {
namespace {

namespace texts = library_window::texts;

void fillRows(HWND list, const std::vector<std::array<std::wstring, 3>>& rows) {
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  int index = 0;
  for (const auto& row : rows) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = const_cast<wchar_t*>(row[0].c_str());
    index = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (index < 0) break;
    for (int column = 1; column < 3; ++column) {
      LVITEMW cell{};
      cell.iSubItem = column;
      cell.pszText = const_cast<wchar_t*>(row[static_cast<std::size_t>(column)].c_str());
      SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&cell));
    }
    ++index;
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void setBar(const Control& bar, int most, int position) {
  SendMessageW(bar.hwnd(), PBM_SETRANGE32, 0, most);
  SendMessageW(bar.hwnd(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

std::wstring lines(const std::vector<std::string>& texts) {
  std::wstring text;
  for (const std::string& line : texts) text += wide(line) + L"\r\n";
  return text;
}

UINT_PTR timerId(library_window::Timer timer) {
  return timer == library_window::Timer::Refresh ? kRefreshTimer : kGroupsTimer;
}

}  // namespace

// ---- What the user asks for.

void LibraryWindow::newLibrary() {
  const auto file = askFileToSave({texts::kLibraryFiles}, {L"db"});
  if (file) (void)m_controller.open(*file, true);
}

void LibraryWindow::chooseLibrary() {
  const auto file = askFileToOpen({texts::kLibraryFiles, texts::kAllFiles});
  if (file) (void)m_controller.open(*file);
}

void LibraryWindow::importKeywords() {
  if (!m_controller.fileJobAllowed()) {
    MessageBeep(MB_OK);
    return;
  }
  const auto file = askFileToOpen({texts::kListFiles, texts::kAllFiles});
  if (file) m_controller.importKeywords(*file);
}

void LibraryWindow::exportShown() {
  if (!m_controller.fileJobAllowed()) {
    MessageBeep(MB_OK);
    return;
  }
  const auto file = askFileToSave({texts::kExcelFiles, texts::kCsvFiles}, {L"xlsx", L"csv"});
  if (!file) return;
  const bool csv = _wcsicmp(file->extension().c_str(), L".csv") == 0;
  m_controller.exportRows(*file, csv ? library_window::ExportFormat::Csv : library_window::ExportFormat::Xlsx);
}

void LibraryWindow::writeReport() {
  if (!m_controller.fileJobAllowed()) {
    MessageBeep(MB_OK);
    return;
  }
  const auto file = askFileToSave({texts::kHtmlFiles}, {L"html"});
  if (file) m_controller.writeReport(*file);
}

void LibraryWindow::addNegativeWord() {
  // A word the library refuses stays in the box to be mended.
  if (m_controller.addTypedNegativeWords(wideToUtf8(negativeInput.text()))) negativeInput.setText(L"");
}

void LibraryWindow::removeNegativeWord() {
  const auto selected = static_cast<int>(SendMessageW(negativeList.hwnd(), LB_GETCURSEL, 0, 0));
  if (selected < 0) return;
  m_controller.removeNegativeWords({static_cast<std::size_t>(selected)});
  const auto left = static_cast<int>(SendMessageW(negativeList.hwnd(), LB_GETCOUNT, 0, 0));
  if (left > 0) SendMessageW(negativeList.hwnd(), LB_SETCURSEL, static_cast<WPARAM>(std::min(selected, left - 1)), 0);
}

void LibraryWindow::importNegativeWords() {
  if (!m_commands.libraryOpen) return message(std::string(texts::kNoLibrary.text()));
  const auto file = askFileToOpen({texts::kListFiles, texts::kAllFiles});
  if (file) m_controller.importNegativeWords(*file);
}

void LibraryWindow::addTypedNegative() {
  // The word goes in the panel's box to be cut down to the part meant (the
  // selected keyword to start from), and 添加 or Enter adds it.
  const std::vector<std::string> keywords = m_controller.selectedKeywords();
  if (!keywords.empty()) negativeInput.setText(wide(keywords.front()));
  SetFocus(negativeInput.hwnd());
  SendMessageW(negativeInput.hwnd(), EM_SETSEL, 0, -1);
}

void LibraryWindow::copySelection() {
  const std::wstring text = lines(m_controller.selectedKeywords());
  if (text.empty() || !OpenClipboard(m_hwnd)) return;
  EmptyClipboard();
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* at = GlobalLock(memory)) {
      std::memcpy(at, text.c_str(), bytes);
      GlobalUnlock(memory);
      if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
    } else {
      GlobalFree(memory);
    }
  }
  CloseClipboard();
}

void LibraryWindow::chooseRootsFile(library_window::RootsFile which) {
  if (!m_commands.libraryOpen) return message(std::string(texts::kNoLibrary.text()));
  const auto file = askFileToOpen({texts::kListFiles, texts::kAllFiles});
  if (file) m_controller.chooseRootsFile(which, *file);
}

void LibraryWindow::loadSeedsFromFile() {
  const auto file = askFileToOpen({texts::kListFiles, texts::kAllFiles});
  if (file) m_controller.seedsFromFile(*file);
}

void LibraryWindow::onGroupChosen() {
  const auto chosen = static_cast<int>(
      SendMessageW(groups.hwnd(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0)));
  if (chosen >= 0) m_controller.groupChosen(static_cast<std::size_t>(chosen));
}

void LibraryWindow::showJobRow(bool shown) {
  for (Control* control : {static_cast<Control*>(&jobLabel), static_cast<Control*>(&jobProgress),
                           static_cast<Control*>(&jobCancel)}) {
    if (!shown && GetFocus() == control->hwnd()) SetFocus(table.hwnd());
    ShowWindow(control->hwnd(), shown ? SW_SHOW : SW_HIDE);
  }
}

void LibraryWindow::message(const std::string& text, UINT icon) {
  if (m_closing) return;
  MessageBoxW(m_hwnd, wide(text).c_str(), wide(texts::kProgram).c_str(), MB_OK | icon);
}

// ---- What the controller asks of the window.

void LibraryWindow::post(library_window::Event event) {
  // Called on the core's threads; a window gone meanwhile takes no message.
  if (const HWND target = m_postTarget.load()) PostMessageW(target, kCoreMessage, static_cast<WPARAM>(event), 0);
}

void LibraryWindow::setTimer(library_window::Timer timer, std::chrono::milliseconds interval) {
  if (m_hwnd != nullptr) SetTimer(m_hwnd, timerId(timer), static_cast<UINT>(interval.count()), nullptr);
}

void LibraryWindow::stopTimer(library_window::Timer timer) {
  if (m_hwnd != nullptr) KillTimer(m_hwnd, timerId(timer));
}

library_window::FilterForm LibraryWindow::filterForm() {
  return {.words = wideToUtf8(filter.text()),
          .leastTotal = wideToUtf8(minTotal.text()),
          .onlyWithFigures = SendMessageW(onlyWithFigures.hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED};
}

library_window::MiningForm LibraryWindow::miningForm() {
  return {.seeds = wideToUtf8(seeds.text()),
          .depth = wideToUtf8(depth.text()),
          .pauseMs = wideToUtf8(pause.text()),
          .jobs = wideToUtf8(jobs.text()),
          .volumes = SendMessageW(volumes.hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED};
}

std::optional<std::uint64_t> LibraryWindow::currentRow() { return table.currentRow(); }

std::vector<std::uint64_t> LibraryWindow::selectedRows() { return table.selectedRows(); }

void LibraryWindow::setRows(library_window::KeywordRows* rows) { table.setRows(rows); }

void LibraryWindow::rowsChanged(const library_window::RowsShown& shown) {
  table.rowsChanged(shown.fromTop);
  if (shown.select) table.selectRow(*shown.select);
}

void LibraryWindow::showOrder(const library_window::RowOrder& order) { table.showOrder(order); }

void LibraryWindow::showTitle(const std::string& title) {
  if (m_hwnd != nullptr) SetWindowTextW(m_hwnd, wide(title).c_str());
}

void LibraryWindow::showStatus(const std::string& countsLine) {
  const std::wstring line = wide(countsLine);
  SendMessageW(status.hwnd(), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void LibraryWindow::showNote(const std::string& note) {
  const std::wstring line = wide(note);
  SendMessageW(status.hwnd(), SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(line.c_str()));
}

void LibraryWindow::showError(const std::string& title, const std::string& text) {
  if (m_closing) return;
  MessageBoxW(m_hwnd, wide(text).c_str(), wide(title).c_str(), MB_OK | MB_ICONWARNING);
}

void LibraryWindow::showHistory(const std::vector<library_window::HistoryLine>& days) {
  std::vector<std::array<std::wstring, 3>> rows;
  rows.reserve(days.size());
  for (const library_window::HistoryLine& day : days) rows.push_back({wide(day.day), wide(day.today), wide(day.total)});
  fillRows(history.hwnd(), rows);
}

void LibraryWindow::showNegativeWords(const std::vector<std::string>& words) {
  SendMessageW(negativeList.hwnd(), LB_RESETCONTENT, 0, 0);
  for (const std::string& word : words) {
    SendMessageW(negativeList.hwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(word).c_str()));
  }
}

void LibraryWindow::showGroups(const std::vector<library_window::GroupLine>& lines, std::size_t current) {
  std::vector<std::array<std::wstring, 3>> rows;
  rows.reserve(lines.size());
  for (const library_window::GroupLine& line : lines) {
    rows.push_back({wide(line.name), wide(line.keywords), wide(line.total)});
  }
  // Filling the list is not the user choosing a group.
  m_fillingGroups = true;
  fillRows(groups.hwnd(), rows);
  if (current < rows.size()) {
    LVITEMW chosen{};
    chosen.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    chosen.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(groups.hwnd(), LVM_SETITEMSTATE, static_cast<WPARAM>(current), reinterpret_cast<LPARAM>(&chosen));
  }
  m_fillingGroups = false;
}

void LibraryWindow::showSeeds(const std::vector<std::string>& seedLines) { seeds.setText(lines(seedLines)); }

void LibraryWindow::showMiningSettings(int depthValue, int pauseMs, int jobsValue) {
  depth.setText(std::to_wstring(depthValue));
  pause.setText(std::to_wstring(pauseMs));
  jobs.setText(std::to_wstring(jobsValue));
}

void LibraryWindow::showMining(const library_window::MiningShown& shown) {
  counts.setText(wide(shown.line));
  setBar(progress, 1000, shown.permille);
}

void LibraryWindow::showJob(const std::optional<library_window::JobShown>& job) {
  if (!job) {
    showJobRow(false);
    return;
  }
  jobLabel.setText(wide(job->label));
  if (job->permille) {
    setBar(jobProgress, 1000, *job->permille);
  } else {
    setBar(jobProgress, 0, 0);
  }
  showJobRow(true);
}

void LibraryWindow::enable(const library_window::Commands& commands) {
  m_commands = commands;
  if (m_hwnd == nullptr) return;
  // Focus leaves a button about to be disabled for the one that takes over.
  const HWND focused = GetFocus();
  EnableWindow(start.hwnd(), commands.mining ? FALSE : TRUE);
  EnableWindow(stop.hwnd(), commands.mining && !commands.stopping ? TRUE : FALSE);
  EnableWindow(jobCancel.hwnd(), commands.jobCancelling ? FALSE : TRUE);
  if (focused == start.hwnd() && commands.mining) SetFocus(stop.hwnd());
  if (focused == stop.hwnd() && !commands.mining) SetFocus(start.hwnd());
}

}  // namespace quorvane
