/*
 * Builds LibraryError's message "cannot <operation> <place>: <reason>", translating the operation
 * words it knows and passing any other operation through as given.
 */
#include "library/library_error.h"

#include "i18n/translate.h"

namespace quorvane::library {
namespace {

// What was being done, in the current language: the operations the library's
// callers name.
std::string operationText(std::string_view operation) {
  // Each known operation is written out as its own literal so the translation catalogue holds it;
  // "report" reads as "report on".
  if (operation == "read") return i18n::_("read");
  if (operation == "write") return i18n::_("write");
  if (operation == "export") return i18n::_("export");
  if (operation == "import into") return i18n::_("import into");
  if (operation == "report") return i18n::_("report on");
  if (operation == "make") return i18n::_("make");
  if (operation == "open") return i18n::_("open");
  return std::string(operation);
}

std::string messageOf(std::string_view operation, std::string_view place, std::string_view reason) {
  return i18n::_f("cannot {0} {1}: {2}", operationText(operation), place, reason);
}

}  // namespace

LibraryError::LibraryError(std::string_view operation, std::string_view place, std::string_view reason)
    : std::runtime_error(messageOf(operation, place, reason)) {}

}  // namespace quorvane::library
