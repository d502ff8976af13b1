#include "tests/support/postgres_server.h"

#include <stdexcept>

// Debian's server programs are Linux ones, which a Windows program under
// Wine cannot start; the server comes from the Linux side instead.

namespace quorvane::testing {

PostgresServer::PostgresServer() {
  throw std::runtime_error(
      std::string("a Windows test program cannot start a PostgreSQL server itself: run it through the Linux "
                  "build's quorvane_postgres_test_server, which starts one and sets ") +
      kServerUriVariable);
}

PostgresServer::~PostgresServer() = default;

void PostgresServer::stop() noexcept {}

}  // namespace quorvane::testing
