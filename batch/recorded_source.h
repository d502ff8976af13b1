#pragma once

// The answers the walk asks for: those of the resume record first, the
// keyword service for the rest, each new answer recorded before the walk sees
// it. The service's answers are UTF-8 and are cut with byte stepping at the
// markers the window uses, so a character that GBK lacks stays in the word.

#include <optional>
#include <string>
#include <vector>

#include "batch/crawl.h"
#include "batch/fetch.h"
#include "batch/resume_record.h"

namespace quorvane::batch {

class RecordedSource final : public AnswerSource {
 public:
  // `record` may be null: a run to standard output keeps no record.
  RecordedSource(KeywordFetcher& fetcher, ResumeRecord* record) : m_fetcher(fetcher), m_record(record) {}

  [[nodiscard]] std::optional<std::vector<std::string>> recommendedWords(const std::string& keyword) override;
  [[nodiscard]] std::optional<Volumes> volumes(const std::string& keyword) override;
  [[nodiscard]] bool stopped() const override;

 private:
  KeywordFetcher& m_fetcher;
  ResumeRecord* m_record;
};

}  // namespace quorvane::batch
