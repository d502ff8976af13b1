#include "library/libpq_library.h"

#include <mutex>
#include <optional>
#include <utility>

#include "i18n/translate.h"
#include "os/program_library.h"

namespace quorvane::library {
namespace {

#ifdef _WIN32
// From the program's folder, where the zip and the installer put it.
constexpr const char* kLibpqFile = "libpq.dll";
#else
// The run-time name of libpq's ABI 5, which every libpq since PostgreSQL 8.0
// keeps.
constexpr const char* kLibpqFile = "libpq.so.5";
#endif

std::string cannotLoad(const std::string& file, const std::string& reason) {
#ifdef _WIN32
  return i18n::_f(
      "PostgreSQL's client library {0} cannot be loaded from the program's folder ({1}): unpack or install "
      "Quorvane again",
      file, reason);
#else
  return i18n::_f("PostgreSQL's client library {0} cannot be loaded ({1}): install Debian's package {2}", file,
                  reason, "libpq5");
#endif
}

// The file setLibpqFileForTesting() names; libpq's own when empty.
std::string& testFile() {
  static std::string file;
  return file;
}

struct Loaded {
  std::optional<LibpqLibrary> library;
  std::string failure;
};

template <typename Function>
bool bind(void* library, const char* name, Function& function, std::string& missing) {
  function = reinterpret_cast<Function>(os::programLibraryFunction(library, name));
  if (function == nullptr && missing.empty()) missing = name;
  return function != nullptr;
}

Loaded load() {
  const std::string file = testFile().empty() ? kLibpqFile : testFile();
  Loaded loaded;
  // Never closed: libpq keeps global state (its SSL and Kerberos
  // initialisation) until the process ends.
  std::string reason;
  void* library = os::loadProgramLibrary(file, reason);
  if (library == nullptr) {
    loaded.failure = cannotLoad(file, reason);
    return loaded;
  }
  LibpqLibrary pq{};
  std::string missing;
  // Each bound even after one is missing, so that the message names the first.
  bind(library, "PQclear", pq.clear, missing);
  bind(library, "PQcmdStatus", pq.cmdStatus, missing);
  bind(library, "PQcmdTuples", pq.cmdTuples, missing);
  bind(library, "PQconnectdbParams", pq.connectdbParams, missing);
  bind(library, "PQconninfo", pq.conninfo, missing);
  bind(library, "PQconninfoFree", pq.conninfoFree, missing);
  bind(library, "PQconninfoParse", pq.conninfoParse, missing);
  bind(library, "PQdb", pq.db, missing);
  bind(library, "PQerrorMessage", pq.errorMessage, missing);
  bind(library, "PQexec", pq.exec, missing);
  bind(library, "PQexecParams", pq.execParams, missing);
  bind(library, "PQfformat", pq.fformat, missing);
  bind(library, "PQfinish", pq.finish, missing);
  bind(library, "PQfreemem", pq.freemem, missing);
  bind(library, "PQftype", pq.ftype, missing);
  bind(library, "PQgetisnull", pq.getisnull, missing);
  bind(library, "PQgetlength", pq.getlength, missing);
  bind(library, "PQgetvalue", pq.getvalue, missing);
  bind(library, "PQhost", pq.host, missing);
  bind(library, "PQnfields", pq.nfields, missing);
  bind(library, "PQntuples", pq.ntuples, missing);
  bind(library, "PQpass", pq.pass, missing);
  bind(library, "PQport", pq.port, missing);
  bind(library, "PQresultErrorField", pq.resultErrorField, missing);
  bind(library, "PQresultErrorMessage", pq.resultErrorMessage, missing);
  bind(library, "PQresultStatus", pq.resultStatus, missing);
  bind(library, "PQsetNoticeProcessor", pq.setNoticeProcessor, missing);
  bind(library, "PQsslAttribute", pq.sslAttribute, missing);
  bind(library, "PQstatus", pq.status, missing);
  bind(library, "PQuser", pq.user, missing);
  if (!missing.empty()) {
    // An older libpq than this program was built for.
    loaded.failure = i18n::_f("PostgreSQL's client library {0} is too old: it has no {1}", file, missing);
    return loaded;
  }
  loaded.library = pq;
  return loaded;
}

// Made once, by whichever thread asks first (a static's initialisation is
// thread-safe), and never changed after.
const Loaded& loaded() {
  static const Loaded once = load();
  return once;
}

}  // namespace

const LibpqLibrary* libpqLibrary() {
  const Loaded& once = loaded();
  return once.library ? &*once.library : nullptr;
}

const std::string& libpqFailure() { return loaded().failure; }

void setLibpqFileForTesting(std::string fileName) { testFile() = std::move(fileName); }

}  // namespace quorvane::library
