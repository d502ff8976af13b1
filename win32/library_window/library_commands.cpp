// The library window's commands: what its menus, buttons and the core's
// messages do. Long work goes to the core's jobs; these functions only start
// it, and show what it reports.

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "files/file_access.h"
#include "files/word_list_file.h"
#include "library_window/shown_texts.h"
#include "library_window/texts.h"
#include "library_window/window_rules.h"
#include "win32/library_window/library_window.h"
#include "win32/library_window/messages.h"
#include "win32/library_window/shown_text.h"
#include "win32/widget_text.h"

namespace quorvane {
namespace {

namespace texts = library_window::texts;
using library_window::Column;

// A number box's value, by the rules both windows read it with.
int numberIn(const Control& box, const library_window::NumberRange& range) {
  return library_window::numberIn(wideToUtf8(box.text()), range);
}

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

}  // namespace

bool LibraryWindow::mining() const {
  return m_mining != nullptr && !m_mining->progress().finished;
}

std::optional<library_window::MiningProgress> LibraryWindow::miningProgress() const {
  if (!m_mining) return std::nullopt;
  return m_mining->progress();
}

// ---- The library and its table.

bool LibraryWindow::openLibrary(const std::filesystem::path& file, bool create) {
  library_window::OpenError error;
  auto document = library_window::LibraryDocument::open(file, create, error);
  if (!document) {
    if (!m_closing) {
      MessageBoxW(m_hwnd, wide(error.message).c_str(), wide(texts::kCannotOpen).c_str(), MB_OK | MB_ICONERROR);
    }
    return false;
  }
  closeLibrary();
  m_document = std::move(document);
  m_rows = std::make_unique<library_window::KeywordRows>(m_document->file(), poster(kRowsMessage));
  table.setRows(m_rows.get());
  table.showOrder(m_rows->order());
  m_viewFromTop = true;
  m_followId.reset();
  m_groupsWanted = true;
  applyFilter();
  library_window::rememberLibrary(m_configFolder, m_document->file());
  showTitle();
  fillNegativeWords();
  showStatus();
  return true;
}

void LibraryWindow::closeLibrary() {
  KillTimer(m_hwnd, kRefreshTimer);
  KillTimer(m_hwnd, kGroupsTimer);
  // Each ends its work and waits for its thread: a run after the request in
  // flight, keeping all it fetched; an export without leaving a file.
  m_mining.reset();
  m_job.reset();
  m_jobKind = JobKind::None;
  m_groups.reset();
  m_cancelledGroups.clear();
  table.setRows(nullptr);
  m_rows.reset();
  m_document.reset();
  m_groupRows.clear();
  if (m_closing || m_hwnd == nullptr) return;
  fillRows(groups.hwnd(), {});
  fillRows(history.hwnd(), {});
  SendMessageW(negativeList.hwnd(), LB_RESETCONTENT, 0, 0);
  EnableWindow(start.hwnd(), TRUE);
  EnableWindow(stop.hwnd(), FALSE);
  showJobRow(false);
  showTitle();
  showStatus();
}

void LibraryWindow::showTitle() {
  const std::optional<std::string> name =
      m_document ? std::optional(wideToUtf8(m_document->file().filename().wstring())) : std::nullopt;
  SetWindowTextW(m_hwnd, wide(library_window::windowTitle(name)).c_str());
}

void LibraryWindow::showStatus() {
  const std::wstring line = wide(library_window::statusLine(m_rows ? std::optional(m_rows->counts()) : std::nullopt));
  SendMessageW(status.hwnd(), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void LibraryWindow::applyFilter() {
  if (!m_rows) return;
  library_window::RowFilter wanted;
  wanted.words = wideToUtf8(filter.text());
  wanted.minTotal = library_window::leastTotal(wideToUtf8(minTotal.text()));
  wanted.onlyWithFigures = SendMessageW(onlyWithFigures.hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED;
  // The groups are those of the rows the other filters leave: a new filter
  // has groups of its own, and the group chosen among the old ones goes.
  if (m_rows->filter() == wanted) return;
  m_rows->setFilter(std::move(wanted));
  m_viewFromTop = true;
  m_followId.reset();
  m_groupsWanted = true;
}

void LibraryWindow::sortBy(int column) {
  if (!m_rows || column < 0 || column >= library_window::kColumnCount) return;
  const library_window::RowOrder order = library_window::nextOrder(m_rows->order(), static_cast<Column>(column));
  // The current keyword stays selected and in view, found again in the first
  // result, which is in the new order.
  const std::optional<std::uint64_t> current = table.currentRow();
  m_followId.reset();
  if (current && *current < m_rows->counts().shown) m_followId = m_rows->row(*current).id;
  m_viewFromTop = !m_followId;
  m_rows->setOrder(order);
  table.showOrder(order);
}

void LibraryWindow::onRowsChanged() {
  if (!m_rows || !m_rows->takeResult()) return;
  std::optional<std::uint64_t> followed;
  if (m_followId) {
    followed = m_rows->rowOf(*m_followId);
    m_followId.reset();
    if (!followed) m_viewFromTop = true;
  }
  table.rowsChanged(m_viewFromTop);
  if (followed) table.selectRow(*followed);
  m_viewFromTop = false;
  showStatus();
  showHistory();
  // While a run mines, its new keywords change the groups too.
  if (mining()) m_groupsWanted = true;
  const library_window::RowCounts shown = m_rows->counts();
  if (m_groupsWanted && !shown.loading && !m_rows->filter().group) {
    m_groupsWanted = false;
    // A new filter puts the count off until the typing stops; a run's rows,
    // which change all the time, do not put off the count already waiting.
    if (!mining() || !m_groupsTimerSet) {
      const auto delay = mining() ? library_window::kGroupsDelayWhileMining : library_window::kGroupsDelay;
      SetTimer(m_hwnd, kGroupsTimer, static_cast<UINT>(delay.count()), nullptr);
      m_groupsTimerSet = true;
    }
  }
}

void LibraryWindow::showHistory() {
  std::vector<std::array<std::wstring, 3>> rows;
  const auto current = table.currentRow();
  if (m_document && m_rows && current && *current < m_rows->counts().shown) {
    for (const library_window::DayFigures& day : m_document->history(m_rows->row(*current).id)) {
      rows.push_back({wide(day.day), wide(library_window::grouped(day.today)), wide(library_window::grouped(day.total))});
    }
  }
  fillRows(history.hwnd(), rows);
}

// ---- Negative words.

void LibraryWindow::fillNegativeWords() {
  SendMessageW(negativeList.hwnd(), LB_RESETCONTENT, 0, 0);
  if (!m_document) return;
  for (const std::string& word : m_document->negativeWords()) {
    SendMessageW(negativeList.hwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(word).c_str()));
  }
}

void LibraryWindow::afterNegativeWordsChanged() {
  fillNegativeWords();
  if (!m_rows) return;
  m_rows->refresh();
  m_groupsWanted = true;
}

void LibraryWindow::addNegativeWord() {
  if (!m_document) return message(wide(texts::kNoLibrary));
  const std::vector<std::string> words = library_window::seedLines(wideToUtf8(negativeInput.text()));
  if (words.empty()) return;
  if (!m_document->addNegativeWord(words.front())) {
    // Already there, or nothing once normalised: the box keeps it to mend.
    MessageBeep(MB_OK);
    return;
  }
  negativeInput.setText(L"");
  afterNegativeWordsChanged();
}

void LibraryWindow::removeNegativeWord() {
  if (!m_document) return;
  const auto selected = static_cast<int>(SendMessageW(negativeList.hwnd(), LB_GETCURSEL, 0, 0));
  if (selected < 0) return;
  const std::vector<std::string> words = m_document->negativeWords();
  if (static_cast<std::size_t>(selected) >= words.size()) return;
  m_document->removeNegativeWord(words[static_cast<std::size_t>(selected)]);
  afterNegativeWordsChanged();
  const auto left = static_cast<int>(SendMessageW(negativeList.hwnd(), LB_GETCOUNT, 0, 0));
  if (left > 0) SendMessageW(negativeList.hwnd(), LB_SETCURSEL, static_cast<WPARAM>(std::min(selected, left - 1)), 0);
}

void LibraryWindow::importNegativeWords() {
  if (!m_document) return message(wide(texts::kNoLibrary));
  const auto file = askFileToOpen({texts::kListFiles, texts::kAllFiles});
  if (!file) return;
  const auto result = m_document->importNegativeWords(*file);
  if (!result.error.empty()) return message(wide(result.error), MB_ICONERROR);
  afterNegativeWordsChanged();
}

std::vector<std::string> LibraryWindow::selectedKeywords() {
  std::vector<std::string> keywords;
  if (!m_rows) return keywords;
  const std::uint64_t shown = m_rows->counts().shown;
  const std::vector<std::uint64_t> selected = table.selectedRows();
  if (!selected.empty()) m_rows->prepareRows(selected.front(), std::min(selected.back(), shown - 1));
  for (const std::uint64_t row : selected) {
    if (row < shown) keywords.push_back(m_rows->row(row).keyword);
  }
  return keywords;
}

void LibraryWindow::addSelectedAsNegative() {
  if (!m_document) return;
  bool added = false;
  for (const std::string& keyword : selectedKeywords()) added = m_document->addNegativeWord(keyword) || added;
  if (added) afterNegativeWordsChanged();
}

void LibraryWindow::addTypedNegative() {
  // The word goes in the panel's box to be cut down to the part meant (the
  // selected keyword to start from), and 添加 or Enter adds it.
  const std::vector<std::string> keywords = selectedKeywords();
  if (!keywords.empty()) negativeInput.setText(wide(keywords.front()));
  SetFocus(negativeInput.hwnd());
  SendMessageW(negativeInput.hwnd(), EM_SETSEL, 0, -1);
}

void LibraryWindow::copySelection() {
  std::wstring text;
  for (const std::string& keyword : selectedKeywords()) text += wide(keyword) + L"\r\n";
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

// ---- Mining.

void LibraryWindow::loadSeedsFromFile() {
  const auto file = askFileToOpen({texts::kListFiles, texts::kAllFiles});
  if (!file) return;
  const files::SeedsReading reading = files::readSeedsFile(files::utf8OfPath(*file));
  if (!reading.error.empty()) return message(wide(reading.error), MB_ICONERROR);
  std::wstring lines;
  for (const std::string& seed : reading.seeds) lines += wide(seed) + L"\r\n";
  seeds.setText(lines);
}

void LibraryWindow::mineFromSelection() {
  const std::vector<std::string> keywords = selectedKeywords();
  if (keywords.empty() || mining()) return;
  std::wstring lines;
  for (const std::string& keyword : keywords) lines += wide(keyword) + L"\r\n";
  seeds.setText(lines);
  startMining();
}

void LibraryWindow::startMining() {
  if (!m_document) return message(wide(texts::kNoLibrary));
  if (mining()) return;
  library_window::MiningSettings settings;
  settings.seeds = library_window::seedLines(wideToUtf8(seeds.text()));
  if (settings.seeds.empty()) {
    SetFocus(seeds.hwnd());
    MessageBeep(MB_OK);
    return;
  }
  settings.depth = numberIn(depth, library_window::kDepthRange);
  settings.volumes = SendMessageW(volumes.hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED;
  settings.pauseMs = numberIn(pause, library_window::kPauseRange);
  settings.jobs = numberIn(jobs, library_window::kJobsRange);
  settings.host = serviceHost;
  depth.setText(std::to_wstring(settings.depth));
  pause.setText(std::to_wstring(settings.pauseMs));
  jobs.setText(std::to_wstring(settings.jobs));

  m_mining.reset();
  SendMessageW(progress.hwnd(), PBM_SETRANGE32, 0, 1);
  SendMessageW(progress.hwnd(), PBM_SETPOS, 0, 0);
  m_mining = std::make_unique<library_window::MiningJob>(m_document->file(), std::move(settings),
                                                         poster(kMiningMessage));
  EnableWindow(stop.hwnd(), TRUE);
  // Focus off the button about to be disabled, onto the one that ends it.
  if (GetFocus() == start.hwnd()) SetFocus(stop.hwnd());
  EnableWindow(start.hwnd(), FALSE);
  SetTimer(m_hwnd, kRefreshTimer, static_cast<UINT>(library_window::kMiningRefresh.count()), nullptr);
  onMiningProgress();
}

void LibraryWindow::stopMining() {
  if (m_mining) m_mining->stop();
  EnableWindow(stop.hwnd(), FALSE);
}

void LibraryWindow::onRefreshTick() {
  if (m_rows) m_rows->refresh();
}

void LibraryWindow::onMiningProgress() {
  if (!m_mining) return;
  const library_window::MiningProgress now = m_mining->progress();
  counts.setText(wide(library_window::progressLine(now)));
  if (now.atDepth > 0) {
    SendMessageW(progress.hwnd(), PBM_SETRANGE32, 0, static_cast<LPARAM>(std::min<std::uint64_t>(now.atDepth, INT_MAX)));
    SendMessageW(progress.hwnd(), PBM_SETPOS,
                 static_cast<WPARAM>(std::min<std::uint64_t>(now.atDepth - std::min(now.leftAtDepth, now.atDepth), INT_MAX)),
                 0);
  }
  if (!now.finished) return;
  KillTimer(m_hwnd, kRefreshTimer);
  if (!now.stopped && now.message.empty()) {
    SendMessageW(progress.hwnd(), PBM_SETRANGE32, 0, 1);
    SendMessageW(progress.hwnd(), PBM_SETPOS, 1, 0);
  }
  if (GetFocus() == stop.hwnd()) SetFocus(start.hwnd());
  EnableWindow(start.hwnd(), TRUE);
  EnableWindow(stop.hwnd(), FALSE);
  if (m_rows) m_rows->refresh();
  m_groupsWanted = true;
  const std::wstring ended = wide(library_window::miningEnded(now));
  SendMessageW(status.hwnd(), SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(ended.c_str()));
  if (!now.message.empty()) message(wide(now.message), MB_ICONWARNING);
}

// ---- Groups.

void LibraryWindow::chooseRootsFile(const char* setting) {
  if (!m_document) return message(wide(texts::kNoLibrary));
  const auto file = askFileToOpen({texts::kListFiles, texts::kAllFiles});
  if (!file) return;
  m_document->setSetting(setting, files::utf8OfPath(*file));
  if (m_rows && !m_rows->filter().group) startGroups();
}

void LibraryWindow::startGroups() {
  if (!m_rows || !m_document) return;
  if (m_groups) {
    m_groups->cancel();
    m_cancelledGroups.push_back(std::move(m_groups));
  }
  m_groups = library_window::startGroups(m_document->file(), m_rows->shownIds(), poster(kGroupsMessage));
}

void LibraryWindow::onGroupsChanged() {
  std::erase_if(m_cancelledGroups, [](const auto& job) { return job->state().finished; });
  if (!m_groups) return;
  const library_window::JobState state = m_groups->state();
  if (!state.finished) return;
  if (!state.error.empty() || state.cancelled) {
    m_groups.reset();
    return;
  }
  m_groupRows = m_groups->groups();
  m_groups.reset();
  std::vector<std::array<std::wstring, 3>> rows;
  for (const library_window::GroupLine& line : library_window::groupLines(m_groupRows)) {
    rows.push_back({wide(line.name), wide(line.keywords), wide(line.total)});
  }
  m_fillingGroups = true;
  fillRows(groups.hwnd(), rows);
  LVITEMW all{};
  all.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  all.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(groups.hwnd(), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&all));
  m_fillingGroups = false;
}

void LibraryWindow::onGroupChosen() {
  if (!m_rows) return;
  const auto chosen = static_cast<int>(
      SendMessageW(groups.hwnd(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0)));
  if (chosen < 0) return;
  library_window::RowFilter wanted = m_rows->filter();
  if (chosen == 0) {
    wanted.group.reset();
  } else if (static_cast<std::size_t>(chosen - 1) < m_groupRows.size()) {
    wanted.group = m_groupRows[static_cast<std::size_t>(chosen - 1)].root;
  }
  if (wanted == m_rows->filter()) return;
  m_rows->setFilter(std::move(wanted));
  m_viewFromTop = true;
  m_followId.reset();
}

// ---- Opening, and the jobs of the File menu.

void LibraryWindow::newLibrary() {
  const auto file = askFileToSave({texts::kLibraryFiles}, {L"db"});
  if (file) (void)openLibrary(*file, true);
}

void LibraryWindow::chooseLibrary() {
  const auto file = askFileToOpen({texts::kLibraryFiles, texts::kAllFiles});
  if (file) (void)openLibrary(*file);
}

void LibraryWindow::importKeywords() {
  if (!m_document) return message(wide(texts::kNoLibrary));
  if (m_job) {
    MessageBeep(MB_OK);
    return;
  }
  const auto file = askFileToOpen({texts::kListFiles, texts::kAllFiles});
  if (!file) return;
  startJob(JobKind::Import, library_window::startImport(m_document->file(), *file, poster(kJobMessage)), *file);
}

void LibraryWindow::exportShown() {
  if (!m_rows) return message(wide(texts::kNoLibrary));
  if (m_job) {
    MessageBeep(MB_OK);
    return;
  }
  const auto file = askFileToSave({texts::kExcelFiles, texts::kCsvFiles}, {L"xlsx", L"csv"});
  if (!file) return;
  const bool csv = _wcsicmp(file->extension().c_str(), L".csv") == 0;
  const auto format = csv ? library_window::ExportFormat::Csv : library_window::ExportFormat::Xlsx;
  startJob(JobKind::Export,
           library_window::startExport(m_document->file(), m_rows->shownIds(), *file, format, poster(kJobMessage)),
           *file);
}

void LibraryWindow::writeReport() {
  if (!m_document) return message(wide(texts::kNoLibrary));
  if (m_job) {
    MessageBeep(MB_OK);
    return;
  }
  const auto file = askFileToSave({texts::kHtmlFiles}, {L"html"});
  if (!file) return;
  startJob(JobKind::Report,
           library_window::startReport(m_document->file(), *file, library_window::ReportLanguage::Chinese,
                                       poster(kJobMessage)),
           *file);
}

void LibraryWindow::startJob(JobKind kind, std::unique_ptr<library_window::Job> job, std::filesystem::path target) {
  m_job = std::move(job);
  m_jobKind = kind;
  m_jobTarget = std::move(target);
  const i18n::Message caption = kind == JobKind::Export   ? texts::kExport
                                : kind == JobKind::Import ? texts::kImport
                                                          : texts::kReport;
  jobLabel.setText(wide(library_window::plainCaption(caption)) + L"  " + m_jobTarget.filename().wstring());
  SendMessageW(jobProgress.hwnd(), PBM_SETRANGE32, 0, 0);
  SendMessageW(jobProgress.hwnd(), PBM_SETPOS, 0, 0);
  showJobRow(true);
  onJobChanged();
}

void LibraryWindow::showJobRow(bool shown) {
  for (Control* control : {static_cast<Control*>(&jobLabel), static_cast<Control*>(&jobProgress),
                           static_cast<Control*>(&jobCancel)}) {
    if (!shown && GetFocus() == control->hwnd()) SetFocus(table.hwnd());
    ShowWindow(control->hwnd(), shown ? SW_SHOW : SW_HIDE);
  }
}

void LibraryWindow::onJobChanged() {
  if (!m_job) return;
  const library_window::JobState state = m_job->state();
  if (state.total > 0) {
    SendMessageW(jobProgress.hwnd(), PBM_SETRANGE32, 0, static_cast<LPARAM>(std::min<std::uint64_t>(state.total, INT_MAX)));
    SendMessageW(jobProgress.hwnd(), PBM_SETPOS, static_cast<WPARAM>(std::min<std::uint64_t>(state.done, INT_MAX)), 0);
  }
  if (!state.finished) return;
  const JobKind kind = m_jobKind;
  const std::filesystem::path target = m_jobTarget;
  m_job.reset();
  m_jobKind = JobKind::None;
  showJobRow(false);
  const std::wstring summary = wide(state.summary);
  SendMessageW(status.hwnd(), SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(summary.c_str()));
  if (!state.error.empty()) return message(wide(state.error), MB_ICONERROR);
  if (state.cancelled) return;
  if (kind == JobKind::Import && m_rows) {
    m_rows->refresh();
    m_groupsWanted = true;
  }
  if (kind == JobKind::Report) openInBrowser(target);
}

}  // namespace quorvane
