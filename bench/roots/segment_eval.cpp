// How well each candidate segmenter cuts keyword-like phrases, against the
// hand-cut list tests/roots/segmentation_cases.txt: word-level precision and
// recall (a word counts when both its ends match), the same for roots only
// (root-shaped words, the ones grouping uses), and the share of phrases cut
// exactly right.
//
// Candidates: our dictionary segmenter over the jieba dictionary; friso
// (MMSEG) in its complex and simple modes with the dictionary Debian ships; and
// ICU's dictionary break iterator as a baseline. Every phrase is normalised
// first, as keywords are, and every candidate sees the same text; blanks and
// punctuation in a candidate's output are dropped.
//
//   build/release/bench/roots/segment_eval [--show NAME]
//
// --show NAME lists the phrases the named candidate cuts differently.

// friso's header declares C functions without saying so.
extern "C" {
#include <friso.h>
}
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/roots/dictionary_segmenter.h"
#include "library/roots/segmenter.h"
#include "text/keyword_key.h"

namespace {

using Span = std::pair<std::size_t, std::size_t>;
using Cut = std::function<std::vector<std::string>(const std::string&)>;

struct Case {
  std::string phrase;  // normalised
  std::vector<std::string> words;
};

std::vector<Case> readCases(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<Case> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    Case c;
    c.phrase = quorvane::text::normaliseKeyword(line.substr(0, tab));
    std::string rest = line.substr(tab + 1);
    std::size_t at = 0;
    while (at < rest.size()) {
      const std::size_t end = std::min(rest.find(' ', at), rest.size());
      if (end > at) c.words.push_back(rest.substr(at, end - at));
      at = end + 1;
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

// The words' places in the phrase, each found after the one before; a word
// that is not there ends the list (and is reported).
std::vector<Span> place(const std::string& phrase, const std::vector<std::string>& words, bool* ok) {
  std::vector<Span> spans;
  std::size_t from = 0;
  for (const std::string& word : words) {
    const std::size_t at = phrase.find(word, from);
    if (word.empty() || at == std::string::npos) {
      *ok = false;
      break;
    }
    spans.emplace_back(at, at + word.size());
    from = at + word.size();
  }
  return spans;
}

bool isBlankOrPunctuation(const std::string& word) {
  return quorvane::roots::splitPieces(word).empty();
}

struct Tally {
  double matched = 0, found = 0, expected = 0;
  double rootMatched = 0, rootFound = 0, rootExpected = 0;
  int exact = 0, phrases = 0;
};

Tally evaluate(const std::vector<Case>& cases, const Cut& cut, const char* showName, const char* name) {
  Tally tally;
  for (const Case& c : cases) {
    std::vector<std::string> output;
    for (std::string& w : cut(c.phrase)) {
      if (!isBlankOrPunctuation(w)) output.push_back(std::move(w));
    }
    bool goldOk = true;
    bool outOk = true;
    const std::vector<Span> gold = place(c.phrase, c.words, &goldOk);
    const std::vector<Span> got = place(c.phrase, output, &outOk);
    if (!goldOk) std::fprintf(stderr, "the hand cut of %s does not match the phrase\n", c.phrase.c_str());
    const std::set<Span> goldSet(gold.begin(), gold.end());
    ++tally.phrases;
    tally.expected += static_cast<double>(gold.size());
    tally.found += static_cast<double>(got.size());
    const auto isRoot = [&](const Span& s) {
      return quorvane::roots::isRootShaped(std::string_view(c.phrase).substr(s.first, s.second - s.first));
    };
    for (const Span& s : gold) tally.rootExpected += isRoot(s) ? 1 : 0;
    for (const Span& s : got) {
      const bool hit = goldSet.count(s) > 0;
      tally.matched += hit ? 1 : 0;
      if (isRoot(s)) {
        tally.rootFound += 1;
        tally.rootMatched += hit ? 1 : 0;
      }
    }
    const bool exact = outOk && got == gold;
    tally.exact += exact ? 1 : 0;
    if (!exact && showName != nullptr && std::strcmp(showName, name) == 0) {
      std::string shown;
      for (const std::string& w : output) shown += (shown.empty() ? "" : " ") + w;
      std::string expected;
      for (const std::string& w : c.words) expected += (expected.empty() ? "" : " ") + w;
      std::printf("  %-28s got: %-36s hand: %s\n", c.phrase.c_str(), shown.c_str(), expected.c_str());
    }
  }
  return tally;
}

class Friso {
 public:
  explicit Friso(friso_mode_t mode) : m_friso(friso_new()), m_config(friso_new_config()) {
    char ini[] = "/etc/friso/friso.ini";
    m_ready = friso_init_from_ifile(m_friso, m_config, ini) == 1;
    // Synonyms and the second cut of Latin runs (iphone15 as iphone, 15 and
    // iphone15) would come out as extra words on top of the cut itself.
    m_config->add_syn = 0;
    m_config->en_sseg = 0;
    friso_set_mode(m_config, mode);
  }
  ~Friso() {
    friso_free_config(m_config);
    friso_free(m_friso);
  }
  Friso(const Friso&) = delete;
  Friso& operator=(const Friso&) = delete;

  [[nodiscard]] bool ready() const { return m_ready; }

  std::vector<std::string> cut(const std::string& phrase) const {
    std::vector<std::string> words;
    std::string text = phrase;
    friso_task_t task = friso_new_task();
    friso_set_text(task, text.data());
    while (m_config->next_token(m_friso, m_config, task) != nullptr) words.emplace_back(task->token->word);
    friso_free_task(task);
    return words;
  }

 private:
  friso_t m_friso;
  friso_config_t m_config;
  bool m_ready = false;
};

std::vector<std::string> icuCut(const std::string& phrase) {
  std::vector<std::string> words;
  UErrorCode status = U_ZERO_ERROR;
  UText* text = utext_openUTF8(nullptr, phrase.data(), static_cast<int64_t>(phrase.size()), &status);
  UBreakIterator* breaks = ubrk_open(UBRK_WORD, "zh", nullptr, 0, &status);
  ubrk_setUText(breaks, text, &status);
  if (U_FAILURE(status)) return {phrase};
  int32_t start = ubrk_first(breaks);
  for (int32_t end = ubrk_next(breaks); end != UBRK_DONE; start = end, end = ubrk_next(breaks)) {
    if (ubrk_getRuleStatus(breaks) >= UBRK_WORD_NONE_LIMIT) {
      words.push_back(phrase.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    }
  }
  ubrk_close(breaks);
  utext_close(text);
  return words;
}

}  // namespace

int main(int argc, char** argv) {
  const char* show = argc == 3 && std::strcmp(argv[1], "--show") == 0 ? argv[2] : nullptr;
  const std::vector<Case> cases = readCases(QUORVANE_SEGMENTATION_CASES);
  if (cases.empty()) {
    std::fprintf(stderr, "no cases in %s\n", QUORVANE_SEGMENTATION_CASES);
    return 1;
  }
  const quorvane::roots::DictionarySegmenter ours(quorvane::roots::WordDictionary::builtIn());
  const Friso frisoComplex(__FRISO_COMPLEX_MODE__);
  const Friso frisoSimple(__FRISO_SIMPLE_MODE__);

  std::vector<std::pair<const char*, Cut>> candidates;
  candidates.emplace_back("ours", [&](const std::string& p) {
    std::vector<std::string> words;
    for (const std::string_view w : ours.segment(p)) words.emplace_back(w);
    return words;
  });
  if (frisoComplex.ready()) {
    candidates.emplace_back("friso-complex", [&](const std::string& p) { return frisoComplex.cut(p); });
    candidates.emplace_back("friso-simple", [&](const std::string& p) { return frisoSimple.cut(p); });
  } else {
    std::fprintf(stderr, "friso could not load /etc/friso/friso.ini: left out\n");
  }
  candidates.emplace_back("icu", icuCut);

  std::printf("%zu phrases, hand-cut words\n\n", cases.size());
  std::printf("%-14s %9s %9s %9s   %9s %9s %9s   %7s\n", "segmenter", "word P", "word R", "word F1", "root P",
              "root R", "root F1", "exact");
  for (const auto& [name, cut] : candidates) {
    const Tally t = evaluate(cases, cut, show, name);
    const auto f1 = [](double p, double r) { return p + r > 0 ? 2 * p * r / (p + r) : 0.0; };
    const double p = t.matched / t.found, r = t.matched / t.expected;
    const double rp = t.rootMatched / t.rootFound, rr = t.rootMatched / t.rootExpected;
    std::printf("%-14s %8.1f%% %8.1f%% %8.1f%%   %8.1f%% %8.1f%% %8.1f%%   %6.1f%%\n", name, 100 * p, 100 * r,
                100 * f1(p, r), 100 * rp, 100 * rr, 100 * f1(rp, rr), 100.0 * t.exact / t.phrases);
  }
  return 0;
}
