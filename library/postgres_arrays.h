#pragma once

// Arrays in PostgreSQL's text form, to pass many rows as a few parameters
// ($1::bytea[], $2::bigint[] ...) and unnest them on the server: one
// statement writes thousands of rows, where a statement a row would cost a
// round trip each.
//
//   server.query("INSERT INTO t (key, n) SELECT * FROM unnest($1::bytea[], $2::bigint[])",
//                postgres::Parameters().text(byteaArray(keys)).text(bigintArray(numbers)));

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::library::postgres {

// Adds elements to one array's text; the array ends with text().
class ArrayText {
 public:
  ArrayText() : m_text("{") {}
  // Bytes as a bytea element in hex ("\\x6162"): whatever the bytes, the
  // server's parser sees only hex digits.
  void addBytes(std::string_view bytes);
  void addInteger(std::int64_t value);
  void addNull();
  // UTF-8 text, quoted; the server refuses bytes that are not UTF-8.
  void addText(std::string_view text);

  [[nodiscard]] std::string text() const { return m_text + "}"; }

 private:
  void separate();
  std::string m_text;
};

template <typename Rows, typename Field>
[[nodiscard]] std::string byteaArray(const Rows& rows, Field field) {
  ArrayText array;
  for (const auto& row : rows) array.addBytes(field(row));
  return array.text();
}

template <typename Rows, typename Field>
[[nodiscard]] std::string bigintArray(const Rows& rows, Field field) {
  ArrayText array;
  for (const auto& row : rows) {
    const std::optional<std::int64_t> value = field(row);
    if (value) {
      array.addInteger(*value);
    } else {
      array.addNull();
    }
  }
  return array.text();
}

template <typename Rows, typename Field>
[[nodiscard]] std::string textArray(const Rows& rows, Field field) {
  ArrayText array;
  for (const auto& row : rows) array.addText(field(row));
  return array.text();
}

}  // namespace quorvane::library::postgres
