#pragma once

// The library window's texts, in UTF-8, for both shells: one table, so that
// the Qt and the Win32 window say the same thing in the same words. The terms
// are the field's own: 关键词 (keyword), 搜索量 (search volume), 今日 / 总
// (today / total), 否定词 (negative word), 词根 (root), 分组 (group), 挖掘
// (mine), 导入 / 导出 (import / export).
//
// A control's caption is also its accessible name, unless a label before it
// names it; kName* texts name controls that have no caption of their own.

#include <array>
#include <string_view>

#include "library_window/keyword_rows.h"

namespace quorvane::library_window::texts {

inline constexpr std::string_view kProgram = "Quorvane 词库";  // title bar: "<file> - Quorvane 词库"

// The table's columns, in Column order.
inline constexpr std::array<std::string_view, kColumnCount> kColumns = {
    "关键词", "来源词", "今日搜索量", "总搜索量", "搜索量日期", "首次发现"};

// Menus.
inline constexpr std::string_view kMenuFile = "文件(&F)";
inline constexpr std::string_view kOpen = "打开词库(&O)…";
inline constexpr std::string_view kNew = "新建词库(&N)…";
inline constexpr std::string_view kImport = "导入关键词(&I)…";
inline constexpr std::string_view kExport = "导出(&E)…";
inline constexpr std::string_view kReport = "生成报告(&R)…";
inline constexpr std::string_view kQuit = "退出(&X)";

// The filter row above the table.
inline constexpr std::string_view kFilterLabel = "筛选(&F)：";
inline constexpr std::string_view kFilterPlaceholder = "输入关键词，空格分隔多个词";
inline constexpr std::string_view kMinTotalLabel = "最低总搜索量：";
inline constexpr std::string_view kOnlyWithFigures = "只看有搜索量的";
inline constexpr std::string_view kNameTable = "关键词列表";

// The negative words panel.
inline constexpr std::string_view kNegativeTitle = "否定词";
inline constexpr std::string_view kNameNegativeList = "否定词列表";
inline constexpr std::string_view kNegativeInputLabel = "新否定词：";
inline constexpr std::string_view kAdd = "添加";
inline constexpr std::string_view kRemove = "删除";
inline constexpr std::string_view kImportWords = "从文件导入…";
inline constexpr std::string_view kNegativeNotAdded = "未添加（已在列表中，或不含可比较的文字）：";
// "已导入 12 个否定词"
inline constexpr std::string_view kNegativeImported = "已导入 ";
inline constexpr std::string_view kNegativeImportedEnd = " 个否定词";

// The table's context menu.
inline constexpr std::string_view kAddAsNegative = "将所选关键词设为否定词";
inline constexpr std::string_view kAddTypedNegative = "添加否定词…";
inline constexpr std::string_view kMineFromSelection = "以所选关键词为种子挖掘";
inline constexpr std::string_view kCopy = "复制";
// Sorting from the keyboard: the columns again, with Ctrl+1 to Ctrl+6; a
// second time reverses, as a second click on the header does.
inline constexpr std::string_view kSortMenu = "排序方式(&S)";

// The mining panel.
inline constexpr std::string_view kMiningTitle = "挖掘";
inline constexpr std::string_view kSeedsLabel = "种子词（每行一个）：";
inline constexpr std::string_view kSeedsFromFile = "从文件读取种子…";
inline constexpr std::string_view kDepthLabel = "深度：";
inline constexpr std::string_view kWithVolumes = "同时获取搜索量";
inline constexpr std::string_view kPauseLabel = "请求间隔（毫秒）：";
inline constexpr std::string_view kJobsLabel = "并发请求数：";
inline constexpr std::string_view kStart = "开始挖掘";
inline constexpr std::string_view kStop = "停止";
inline constexpr std::string_view kNameProgress = "挖掘进度";
inline constexpr std::string_view kMiningDone = "挖掘完成";
inline constexpr std::string_view kMiningStopped = "挖掘已停止";
// "关键词 1,234  请求 1,300  失败 0  用时 12.3 秒"
inline constexpr std::string_view kProgressKeywords = "关键词";
inline constexpr std::string_view kProgressRequests = "请求";
inline constexpr std::string_view kProgressFailed = "失败";
inline constexpr std::string_view kProgressElapsed = "用时";
inline constexpr std::string_view kSeconds = "秒";
// "  拒绝 12  已减速至 18.2 次/秒", after the counts while the service pushes back.
inline constexpr std::string_view kProgressRefused = "拒绝";
inline constexpr std::string_view kSlowedTo = "已减速至";
inline constexpr std::string_view kPerSecond = "次/秒";

// The roots and groups panel.
inline constexpr std::string_view kGroupsTitle = "词根分组";
inline constexpr std::string_view kNameGroupList = "分组列表";
inline constexpr std::array<std::string_view, 3> kGroupColumns = {"词根", "关键词数", "总搜索量"};
inline constexpr std::string_view kWordsFile = "自定义词典…";
inline constexpr std::string_view kStopRootsFile = "停用词根…";
inline constexpr std::string_view kAllGroups = "全部";
// The group of the keywords that share no root with enough others.
inline constexpr std::string_view kUngrouped = "未归组";

// The history panel.
inline constexpr std::string_view kHistoryTitle = "历史搜索量";
inline constexpr std::string_view kNameHistory = "所选关键词的历史搜索量";
inline constexpr std::array<std::string_view, 3> kHistoryColumns = {"日期", "今日搜索量", "总搜索量"};

// The status line: "词库共 1,000,000 个关键词，显示 12,345 个（否定词隐藏 678 个）".
inline constexpr std::string_view kStatusInLibrary = "词库共 ";
inline constexpr std::string_view kStatusShown = " 个关键词，显示 ";
inline constexpr std::string_view kStatusHidden = " 个（否定词隐藏 ";
inline constexpr std::string_view kStatusEnd = " 个）";
inline constexpr std::string_view kLoading = "正在读取词库…";

// Dialogs and messages.
inline constexpr std::string_view kLibraryFiles = "关键词词库 (*.db *.sqlite *.qvdb)";
inline constexpr std::string_view kAllFiles = "所有文件 (*)";
inline constexpr std::string_view kListFiles = "关键词列表 (*.txt *.csv)";
inline constexpr std::string_view kExcelFiles = "Excel 工作簿 (*.xlsx)";
inline constexpr std::string_view kCsvFiles = "CSV 文件 (*.csv)";
inline constexpr std::string_view kHtmlFiles = "网页 (*.html)";
inline constexpr std::string_view kCannotOpen = "无法打开词库";
inline constexpr std::string_view kCancel = "取消";
inline constexpr std::string_view kWorking = "正在处理…";
inline constexpr std::string_view kNoLibrary = "未打开词库。请从“文件”菜单打开或新建一个词库。";


// What the long jobs say when they end.
inline constexpr std::string_view kNoSeeds = "没有种子词：请每行输入一个种子词";
inline constexpr std::string_view kBadHost = "无法使用的服务地址：";
inline constexpr std::string_view kOutOfMemory = "内存不足";
inline constexpr std::string_view kServiceKeptRefusing = "服务持续拒绝请求，已停止；已获取的关键词都已保存";
inline constexpr std::string_view kExported = "已导出 ";           // "已导出 1,234 个关键词"
inline constexpr std::string_view kImported = "已导入：新增 ";      // "已导入：新增 12 个关键词，已有 3 个"
inline constexpr std::string_view kImportedKnown = " 个关键词，已有 ";
inline constexpr std::string_view kReportWritten = "报告已生成：";  // "报告已生成：1,234 个关键词"
inline constexpr std::string_view kGrouped = "分组完成：";          // "分组完成：1,234 个关键词，56 组"
inline constexpr std::string_view kKeywordsUnit = " 个关键词";
inline constexpr std::string_view kGroupsUnit = " 组";
inline constexpr std::string_view kCancelled = "已取消";
inline constexpr std::string_view kIsTheLibrary = "不能写入该文件：它就是词库本身";

}  // namespace quorvane::library_window::texts
