#pragma once

// A keyword service on 127.0.0.1 for the window tests of either front end,
// scripted per test, recording the keywords it was asked for.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scripted_server.h"

namespace quorvane::testing {

// "%E4%B8%AD" and the like back to bytes.
[[nodiscard]] std::string percentDecode(std::string_view text);

// The UTF-8 body of a recommended-word answer holding `words`.
[[nodiscard]] std::string wordsAnswer(const std::vector<std::string>& words);

// A keyword service on 127.0.0.1. By default a keyword K (UTF-8) is
// recommended "K甲" and "K乙", and its volumes are 12 today and 345 in total;
// tests override either. Every request's decoded keyword is recorded per
// endpoint, in order.
class KeywordServer {
 public:
  KeywordServer();

  void setWords(std::function<std::vector<std::string>(const std::string& keyword)> words);
  void setWordsBody(std::function<std::string(const std::string& keyword, int requestNumber)> body);
  void setVolumeBody(std::function<std::string(int requestNumber)> body);

  [[nodiscard]] std::vector<std::string> wordRequests() const;
  [[nodiscard]] std::vector<std::string> volumeRequests() const;
  ScriptedServer& server() { return m_server; }

 private:
  Reply answer(const ReceivedRequest& request);

  mutable std::mutex m_mutex;
  std::function<std::string(const std::string&, int)> m_wordsBody;
  std::function<std::string(int)> m_volumeBody;
  std::vector<std::string> m_wordRequests;
  std::vector<std::string> m_volumeRequests;
  ScriptedServer m_server;
};

}  // namespace quorvane::testing
