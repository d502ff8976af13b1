#pragma once

// The answers the walk asks for: those of the resume record first, the
// keyword service for the rest, each new answer recorded as it arrives. The record keeps whole answers; the negative words are applied as the walk
// receives them, so a resumed run with other negative words still writes
// what one run with them would.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mining/crawl.h"
#include "mining/fetch.h"
#include "batch/resume_record.h"
#include "text/keyword_key.h"

namespace quorvane::batch {

using mining::AnswerSource;
using mining::KeywordFetcher;
using mining::Volumes;


class RecordedSource final : public AnswerSource {
 public:
  // `record` may be null: a run to standard output keeps no record.
  RecordedSource(KeywordFetcher& fetcher, ResumeRecord* record, const text::NegativeWords& negative)
      : m_fetcher(fetcher), m_record(record), m_negative(negative),
        m_keep([this](std::string_view path, const std::string& keyword, const std::string& answer) {
          keep(path, keyword, answer);
        }) {}

  [[nodiscard]] std::optional<std::vector<std::string>> recommendedWords(const std::string& keyword) override;
  [[nodiscard]] std::optional<Volumes> volumes(const std::string& keyword) override;
  [[nodiscard]] bool stopped() const override;
  [[nodiscard]] bool gaveUp() const override { return m_fetcher.gaveUp(); }
  void expectWords(const std::string& keyword) override;
  void expectVolumes(const std::string& keyword) override;
  [[nodiscard]] std::size_t lookahead() const override;

 private:
  void keep(std::string_view path, const std::string& keyword, const std::string& answer);

  KeywordFetcher& m_fetcher;
  ResumeRecord* m_record;
  const text::NegativeWords& m_negative;
  KeywordFetcher::Keeper m_keep;
};

}  // namespace quorvane::batch
