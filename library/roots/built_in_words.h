#pragma once

// The built-in word dictionary, compiled into the program from Debian's copy
// of the jieba dictionary (MIT licence) in the compact form that
// make_word_data.py describes. Compiled in rather than installed beside the
// program, so that it cannot go missing or be out of step with the code.

#include <string_view>

namespace quorvane::roots {

[[nodiscard]] std::string_view builtInWordData();

}  // namespace quorvane::roots
