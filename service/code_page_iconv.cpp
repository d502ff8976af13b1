#include "service/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <utility>

#include "service/code_page_rules.h"

namespace quorvane {
namespace {

// glibc names GBK with the euro sign at 0x80 "CP936", as the Windows code page.
constexpr const char* kGbk = "CP936";
constexpr const char* kUtf8 = "UTF-8";

class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : m_handle(::iconv_open(to, from)) {}
  ~IconvHandle() {
    if (valid()) ::iconv_close(m_handle);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  IconvHandle(IconvHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, invalid())) {}
  IconvHandle& operator=(IconvHandle&& other) noexcept {
    if (this != &other) {
      if (valid()) ::iconv_close(m_handle);
      m_handle = std::exchange(other.m_handle, invalid());
    }
    return *this;
  }

  [[nodiscard]] bool valid() const { return m_handle != invalid(); }
  [[nodiscard]] iconv_t get() const { return m_handle; }

 private:
  static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
  iconv_t m_handle;
};

using FirstSequence = code_page::Sequence (*)(std::string_view);

std::string convert(IconvHandle& converter, std::string_view input, FirstSequence firstSequence) {
  if (input.empty() || !converter.valid()) return {};
  // Back to the initial state, whatever an earlier conversion left.
  ::iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);

  std::string output;
  output.resize(input.size() * 2 + 16);
  std::size_t produced = 0;

  // Runs one iconv call on `in` (nullptr: flush) into the free end of
  // `output`, growing it while the converter reports that it is full.
  const auto run = [&](char** in, std::size_t* inLeft) {
    for (;;) {
      char* out = output.data() + produced;
      std::size_t outLeft = output.size() - produced;
      const auto result = ::iconv(converter.get(), in, inLeft, &out, &outLeft);
      const int error = errno;
      produced = output.size() - outLeft;
      if (result != static_cast<std::size_t>(-1)) return 0;
      if (error != E2BIG) return error;
      output.resize(output.size() * 2);
    }
  };

  char* in = const_cast<char*>(input.data());  // iconv's signature; it never writes here
  std::size_t inLeft = input.size();
  while (inLeft > 0) {
    const int error = run(&in, &inLeft);
    if (error == 0) break;
    if (error != EILSEQ && error != EINVAL) return {};
    // A character the target lacks or a malformed (or, at the end, cut off)
    // sequence: one '?' in its place, then go on after it.
    const std::size_t skip = firstSequence(std::string_view(in, inLeft)).length;
    in += skip;
    inLeft -= skip;
    if (produced == output.size()) output.resize(output.size() * 2);
    output[produced++] = '?';
  }
  if (run(nullptr, nullptr) != 0) return {};
  output.resize(produced);
  return output;
}

}  // namespace

// glibc loads a converter's module at iconv_open and unloads it soon after the
// last close, so opening one per conversion costs a dlopen each time; and the
// window converts every control text it touches. One converter per direction
// and thread, kept for the program's life.
std::string gbkToUtf8(std::string_view gbk) {
  if (code_page::isAscii(gbk)) return std::string(gbk);
  thread_local IconvHandle converter(kUtf8, kGbk);
  return convert(converter, gbk, code_page::gbkSequence);
}

std::string utf8ToGbk(std::string_view utf8) {
  if (code_page::isAscii(utf8)) return std::string(utf8);
  thread_local IconvHandle converter(kGbk, kUtf8);
  return convert(converter, utf8, code_page::utf8Sequence);
}

}  // namespace quorvane
