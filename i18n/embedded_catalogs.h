#pragma once

// The compiled catalogs built into the program (made from po/ at build time).

#include <string_view>

namespace quorvane::i18n {

[[nodiscard]] std::string_view chineseCatalogBytes();

}  // namespace quorvane::i18n
