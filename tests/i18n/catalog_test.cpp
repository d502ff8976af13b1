#include "i18n/catalog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "i18n/embedded_catalogs.h"

namespace quorvane::i18n {
namespace {

// A .mo file of the entries given, little-endian, as msgfmt lays it out.
std::string moFile(const std::vector<std::pair<std::string, std::string>>& entries) {
  const auto word = [](std::string& out, std::uint32_t value) {
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    out.append(bytes, 4);
  };
  const auto count = static_cast<std::uint32_t>(entries.size());
  const std::uint32_t originals = 28;
  const std::uint32_t translations = originals + 8 * count;
  std::uint32_t offset = translations + 8 * count;
  std::string tables;
  std::string strings;
  for (int side = 0; side < 2; ++side) {
    for (const auto& entry : entries) {
      const std::string& text = side == 0 ? entry.first : entry.second;
      word(tables, static_cast<std::uint32_t>(text.size()));
      word(tables, offset);
      strings += text;
      strings += '\0';
      offset += static_cast<std::uint32_t>(text.size()) + 1;
    }
  }
  std::string file;
  word(file, 0x950412de);
  word(file, 0);
  word(file, count);
  word(file, originals);
  word(file, translations);
  word(file, 0);
  word(file, 0);
  return file + tables + strings;
}

TEST(Catalog, FindsMessagesAndPluralForms) {
  const std::string bytes = moFile({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                    {"stopped", "已停止"},
                                    {"empty", ""},
                                    {std::string("{0} keyword\0{0} keywords", 24), "{0} 个关键词"}});
  const auto catalog = Catalog::parse(bytes);
  ASSERT_TRUE(catalog);
  EXPECT_EQ(catalog->size(), 3u);
  EXPECT_EQ(catalog->find("stopped"), "已停止");
  EXPECT_EQ(catalog->find("missing"), std::nullopt);
  EXPECT_EQ(catalog->find("empty"), std::nullopt) << "an empty translation is no translation";
  EXPECT_EQ(catalog->find(""), std::nullopt) << "the header is no message";
  EXPECT_EQ(catalog->findPlural("{0} keyword", 1), "{0} 个关键词");
  EXPECT_EQ(catalog->findPlural("{0} keyword", 5), "{0} 个关键词");
}

TEST(Catalog, RefusesBytesThatAreNoCatalog) {
  const std::string good = moFile({{"a", "b"}});
  EXPECT_FALSE(Catalog::parse(""));
  EXPECT_FALSE(Catalog::parse("not a catalog at all, nothing like one"));
  EXPECT_FALSE(Catalog::parse(good.substr(0, 20))) << "cut in its header";
  EXPECT_FALSE(Catalog::parse(good.substr(0, good.size() - 2))) << "cut in its strings";
  std::string huge = good;
  huge[8] = '\xff';
  huge[11] = '\x7f';
  EXPECT_FALSE(Catalog::parse(huge)) << "a count past its bytes";
}

// The catalog the programs carry: it reads, and every translation keeps the
// placeholders of its message, so no value is lost or made up in Chinese.
TEST(Catalog, BuiltInChineseKeepsEveryPlaceholder) {
  const auto catalog = Catalog::parse(chineseCatalogBytes());
  ASSERT_TRUE(catalog);
  const auto placeholders = [](std::string_view text) {
    std::multiset<std::string> found;
    for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
      const std::size_t close = text.find('}', at);
      if (close != std::string_view::npos) found.insert(std::string(text.substr(at, close - at + 1)));
    }
    return std::set<std::string>(found.begin(), found.end());
  };
  for (const Catalog::Entry& entry : catalog->entries()) {
    SCOPED_TRACE(std::string(entry.message));
    const auto expected = placeholders(entry.plural.empty() ? entry.message : entry.plural);
    for (const std::string_view form : entry.forms) {
      EXPECT_FALSE(form.empty());
      EXPECT_EQ(placeholders(form), expected);
    }
  }
}

}  // namespace
}  // namespace quorvane::i18n
