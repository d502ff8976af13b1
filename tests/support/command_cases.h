#pragma once

// Tables of cases whose assertions are the commands' own, run through the real
// window of either front end: one table, both builds. Texts are UTF-8.

#include <string>
#include <vector>

namespace quorvane::testing {

// A recommended-word answer and the results box it leaves (CR LF lines).
struct WordAnswerCase {
  const char* name;
  std::string body;
  std::string results;
};

inline const std::vector<WordAnswerCase>& wordAnswerCases() {
  static const std::vector<WordAnswerCase> cases{
      {"no answer at all", "", ""},
      {"text before the first marker only", "{\"status\":1,\"data\":[]}", ""},
      {"a piece without the end marker gives an empty line", "{\"word\":\"A\",\"total\":1}{\"word\":\"B", "A\r\n\r\n"},
      {"an answer that begins with the marker", "{\"word\":\"A\",\"total\":1}", "A\r\n"},
  };
  return cases;
}

// A volume answer (both requests get it) and the label's caption it makes.
struct CaptionCase {
  const char* name;
  std::string answer;
  std::string caption;
};

inline const std::vector<CaptionCase>& captionCases() {
  const std::string today = "当前关键词今日搜索量  ";
  const std::string total = "总搜索量  ";
  static const std::vector<CaptionCase> cases{
      {"both figures", R"({"biznum":"12","totalnum":"345"},"success":"true")", today + "12" + total + "345"},
      {"no today marker", R"({"x":"12","totalnum":"345"},"success":"true")", today + total + "345"},
      {"empty today value", R"({"biznum":"","totalnum":"345"},"success":"")", today + total + "345"},
      {"no success marker", R"({"biznum":"12","totalnum":"345"})", today + "12" + total},
      {"failed request", "", today + total},
      {"figures copied byte for byte", R"({"biznum":"1,234","totalnum":"-约5万"},"success":"1")",
       today + "1,234" + total + "-约5万"},
  };
  return cases;
}

}  // namespace quorvane::testing
