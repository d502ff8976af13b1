/*
 * Copies one keyword library into another. A Copy object streams the source's keywords, answers
 * and volume rows in batches, then adds its negative words and settings, and commits the target
 * once at the end. Keywords go first because they fill m_idOf, the map from source ids to target
 * ids through which answers and volumes are rewritten; rows whose keyword is not in it are
 * skipped. When merging, the target's keywords are read into m_existing beforehand, so that a
 * source keyword with the same key takes the target's id. Progress is told after each batch, and
 * the callback can stop the copy by making it throw before the commit.
 */
#include "library/library_copy.h"

#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "i18n/translate.h"
#include "library/copy_ends.h"
#include "library/server_address.h"

namespace quorvane::library {
namespace {

using copying::AnswerRow;
using copying::ExistingKeyword;
using copying::KeywordRow;
using copying::VolumeRow;

// The path's UTF-8 bytes in a std::string, for messages.
std::string fileName(const std::filesystem::path& file) {
  const std::u8string name = file.u8string();
  return {reinterpret_cast<const char*>(name.data()), name.size()};
}

// Two server places match by address without password, so the same database reached with another
// password still counts as the same; two files match only when the filesystem says they are one
// file, and any error (such as a target not yet made) gives false.
bool samePlace(const LibraryPlace& from, const LibraryPlace& to) {
  if (from.onServer() != to.onServer()) return false;
  if (from.onServer()) return withoutPassword(from.address) == withoutPassword(to.address);
  std::error_code error;
  return std::filesystem::equivalent(from.file, to.file, error);
}

// A source keyword's id in the target, and whether its answer goes in.
struct Mapped {
  std::int64_t id = 0;
  // False for a merged keyword whose answer in the target is as new or newer, so the source's
  // answer rows for it are skipped.
  bool answerGoesIn = false;
};

class Copy {
 public:
  Copy(copying::Source& source, copying::Target& target, const CopyOptions& options)
      : m_source(source), m_target(target), m_options(options) {}

  CopyCounts run(const std::string& targetName) {
    const std::int64_t held = m_target.keywordCount();
    if (held > 0 && !m_options.merge) throw TargetNotEmpty(targetName, held);
    m_merging = held > 0;
    m_progress.total = m_source.keywordCount();
    // Each keyword read gets one entry in m_idOf.
    m_idOf.reserve(static_cast<std::size_t>(m_progress.total));
    if (!m_merging) m_target.fillingEmpty();
    if (m_merging) {
      m_target.existingKeywords([this](std::string_view key, const ExistingKeyword& keyword) {
        m_existing.emplace(std::string(key), keyword);
      });
    }
    // Keywords first: answers and volumes are mapped through m_idOf, which only copyKeywords
    // fills.
    copyKeywords();
    copyAnswers();
    copyVolumes();
    m_counts.negativeWords = m_target.insertNegativeWords(m_source.negativeWords());
    m_counts.settings = m_target.insertSettings(m_source.settings());
    m_target.commit();
    return m_counts;
  }

 private:
  // rows counts only the current stage, since copyAnswers and copyVolumes reset it to zero, while
  // keywords grows only in the Keywords stage; the CopyStopped thrown here leaves run before
  // commit.
  void tell(CopyStage stage, std::int64_t rows) {
    m_progress.stage = stage;
    if (stage == CopyStage::Keywords) m_progress.keywords += rows;
    m_progress.rows += rows;
    if (m_options.onProgress && !m_options.onProgress(m_progress)) throw CopyStopped();
  }

  // New keywords get the target's next ids in the source's order, so that
  // the recorded order stays, after the target's own keywords when merging.
  void copyKeywords() {
    std::vector<KeywordRow> added;
    std::vector<KeywordRow> merged;
    std::vector<std::int64_t> replaced;
    m_source.keywords([&](std::vector<KeywordRow>& rows) {
      added.clear();
      merged.clear();
      replaced.clear();
      for (KeywordRow& row : rows) {
        // Without merging m_existing stays empty, so every row is added.
        const auto found = m_merging ? m_existing.find(row.key) : m_existing.end();
        if (found == m_existing.end()) {
          added.push_back(std::move(row));
          continue;
        }
        const ExistingKeyword& there = found->second;
        // Source fetched at 200 against target 150 is newer, so the target's answers are deleted
        // and the source's go in; a source never fetched is never newer; a target never fetched
        // loses to any fetched source.
        const bool newer = row.fetchedAt && (!there.fetchedAt || *row.fetchedAt > *there.fetchedAt);
        m_idOf.emplace(row.id, Mapped{there.id, newer});
        if (newer) replaced.push_back(there.id);
        row.id = there.id;
        merged.push_back(std::move(row));
      }
      if (!added.empty()) {
        // ids[i] pairs with added[i], so new keywords take the target's next ids in the source's
        // order.
        const std::vector<std::int64_t> ids = m_target.newKeywordIds(added.size());
        for (std::size_t i = 0; i < added.size(); ++i) {
          m_idOf.emplace(added[i].id, Mapped{ids[i], true});
          added[i].id = ids[i];
        }
        m_target.insertKeywords(added);
      }
      if (!merged.empty()) m_target.mergeKeywords(merged);
      // The newer answer replaces the older one whole.
      if (!replaced.empty()) m_target.deleteAnswers(replaced);
      m_counts.keywordsAdded += static_cast<std::int64_t>(added.size());
      m_counts.keywordsMerged += static_cast<std::int64_t>(merged.size());
      m_counts.answersReplaced += static_cast<std::int64_t>(replaced.size());
      tell(CopyStage::Keywords, static_cast<std::int64_t>(rows.size()));
    });
  }

  void copyAnswers() {
    std::vector<AnswerRow> kept;
    // Restarts the count for this stage.
    m_progress.rows = 0;
    m_source.answers([&](std::vector<AnswerRow>& rows) {
      kept.clear();
      for (const AnswerRow& row : rows) {
        const auto parent = m_idOf.find(row.parent);
        const auto child = m_idOf.find(row.child);
        // Every row's keywords were read in the same snapshot.
        if (parent == m_idOf.end() || child == m_idOf.end() || !parent->second.answerGoesIn) continue;
        // Both ends are rewritten to target ids; position stays.
        kept.push_back(AnswerRow{parent->second.id, row.position, child->second.id});
      }
      if (!kept.empty()) m_target.insertAnswers(kept);
      m_counts.answerRows += static_cast<std::int64_t>(kept.size());
      tell(CopyStage::Answers, static_cast<std::int64_t>(rows.size()));
    });
  }

  void copyVolumes() {
    m_progress.rows = 0;
    std::vector<VolumeRow> kept;
    m_source.volumes([&](std::vector<VolumeRow>& rows) {
      kept.clear();
      for (VolumeRow& row : rows) {
        const auto keyword = m_idOf.find(row.keyword);
        // Figures of a keyword not read are skipped.
        if (keyword == m_idOf.end()) continue;
        row.keyword = keyword->second.id;
        kept.push_back(std::move(row));
      }
      // Counts the days insertVolumes reports written, not the rows offered.
      if (!kept.empty()) m_counts.volumeDays += m_target.insertVolumes(kept);
      tell(CopyStage::Volumes, static_cast<std::int64_t>(rows.size()));
    });
  }

  copying::Source& m_source;
  copying::Target& m_target;
  const CopyOptions& m_options;
  bool m_merging = false;
  // The target's keywords by key, filled only when merging.
  std::unordered_map<std::string, ExistingKeyword> m_existing;
  // Source keyword id to target id and answer choice, for every keyword read.
  std::unordered_map<std::int64_t, Mapped> m_idOf;
  CopyProgress m_progress;
  CopyCounts m_counts;
};

}  // namespace

TargetNotEmpty::TargetNotEmpty(std::string_view place, std::int64_t keywords)
    : LibraryError("copy into", place,
                   i18n::_f("it already holds {0} keywords; a copy goes into a new or empty library", keywords)),
      m_keywords(keywords) {}

CopyStopped::CopyStopped() : LibraryError(i18n::_("the copy was stopped")) {}

std::string placeName(const LibraryPlace& place) {
  return place.onServer() ? withoutPassword(place.address) : fileName(place.file);
}

CopyCounts copyLibrary(const LibraryPlace& from, const LibraryPlace& to, const CopyOptions& options) {
  // Checked before either place is opened.
  if (samePlace(from, to)) {
    throw LibraryError("copy", placeName(from), i18n::_("the source and the target are the same library"));
  }
  const std::unique_ptr<copying::Source> source =
      from.onServer() ? copying::openServerSource(from.address) : copying::openFileSource(from.file);
  const std::unique_ptr<copying::Target> target =
      to.onServer() ? copying::openServerTarget(to.address) : copying::openFileTarget(to.file);
  // Copy keeps references to source, target and options, which all outlive run.
  return Copy(*source, *target, options).run(placeName(to));
}

}  // namespace quorvane::library
