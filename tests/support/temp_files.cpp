/*
 * Creates a uniquely named folder under the system temporary directory, removes it with its
 * contents on destruction, and reads or writes whole files in binary.
 */
#include "tests/support/temp_files.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace quorvane::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::random_device device;
  std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
  // Two 32-bit draws from random_device fill the 64-bit seed; create_directory returns false when
  // the name already exists, so a taken name only costs an attempt, up to 100.
  for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
    const fs::path path = fs::temp_directory_path() / ("quorvane-test-" + std::to_string(random()));
    if (fs::create_directory(path)) m_path = path;
  }
  if (m_path.empty()) throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(m_path, ignored);
}

fs::path TempFolder::operator/(std::string_view name) const {
  return m_path / fs::path(std::u8string(name.begin(), name.end()));
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace quorvane::testing
