#include <gtest/gtest.h>

#include <string>

#include "library/libpq_library.h"
#include "library/postgres.h"

// A program that cannot load libpq, as on a system without it: a program of
// its own, since a process loads libpq once and keeps what came of it.

namespace quorvane::library::postgres {
namespace {

// A file no system has, in libpq's place.
#ifdef _WIN32
constexpr char kMissingFile[] = "quorvane-test-no-libpq.dll";
#else
constexpr char kMissingFile[] = "libquorvane-test-no-pq.so.5";
#endif

TEST(MissingLibpq, OpeningALibraryOnAServerFailsNamingWhatIsMissingButNoPassword) {
  setLibpqFileForTesting(kMissingFile);
  struct Row {
    const char* name;
    const char* address;
    const char* place;
  };
  // Twice the same address: the first failure is kept and told again.
  const Row rows[] = {
      {"a URI", "postgresql://reader:Sekrit-pw@127.0.0.1:5432/team", "postgresql://reader@127.0.0.1:5432/team"},
      {"the same URI again", "postgresql://reader:Sekrit-pw@127.0.0.1:5432/team",
       "postgresql://reader@127.0.0.1:5432/team"},
      {"key=value pairs", "host=127.0.0.1 user=reader password=Sekrit-pw dbname=team", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      const Connection connection(row.address, "open");
      ADD_FAILURE() << "connected without libpq";
    } catch (const ServerError& error) {
      const std::string message = error.what();
      if (row.place != nullptr) {
        EXPECT_TRUE(message.starts_with("cannot open " + std::string(row.place) + ": ")) << message;
      }
      EXPECT_NE(message.find("127.0.0.1"), std::string::npos) << message;
      EXPECT_NE(message.find(kMissingFile), std::string::npos) << message;
#ifndef _WIN32
      EXPECT_NE(message.find("libpq5"), std::string::npos) << message;  // the Debian package to install
#endif
      EXPECT_EQ(message.find("Sekrit"), std::string::npos) << message;
      EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;  // one line, as other messages
      EXPECT_TRUE(error.sqlState().empty());
      EXPECT_FALSE(error.connectionLost());
    }
  }
  EXPECT_EQ(libpqLibrary(), nullptr);
}

}  // namespace
}  // namespace quorvane::library::postgres
