#pragma once

// What both keyword stores share of their claims (keyword_store.h): the
// run's name in the claims, how a request is named there, and the pace of
// renewing them.

#include <chrono>
#include <string>
#include <string_view>

#include "library/keyword_store.h"

namespace quorvane::library {

// How long a claim lives unless its run renews it, where the program sets
// nothing (quorvane-batch --lease).
inline constexpr std::chrono::seconds kDefaultLease{60};

// A name for this run's claims: 32 random hex digits, new for each store.
[[nodiscard]] std::string newRunName();

// A request as the claims name it: "" for the words, the day for volumes.
[[nodiscard]] inline std::string_view requestName(Request request, std::string_view day) {
  return request == Request::Words ? std::string_view{} : day;
}

// When claims are due for renewal: at a third of the lease, so that two
// renewals may fail before a claim lapses.
class RenewalPace {
 public:
  explicit RenewalPace(std::chrono::seconds lease) : m_lease(lease), m_last(std::chrono::steady_clock::now()) {}

  [[nodiscard]] std::chrono::seconds lease() const { return m_lease; }
  // True at most once a third of the lease; the caller renews then.
  [[nodiscard]] bool due() {
    const auto now = std::chrono::steady_clock::now();
    if (now - m_last < m_lease / 3) return false;
    m_last = now;
    return true;
  }

 private:
  std::chrono::seconds m_lease;
  std::chrono::steady_clock::time_point m_last;
};

}  // namespace quorvane::library
