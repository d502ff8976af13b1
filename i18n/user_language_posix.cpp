/*
 * Reads LANGUAGE, LC_ALL, LC_MESSAGES and LANG from the environment, an unset one as empty, for
 * languageOfVariables to decide.
 */
#include <cstdlib>

#include "i18n/language.h"

namespace quorvane::i18n {
namespace {

std::string_view variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

Language userLanguage() {
  return languageOfVariables({variable("LANGUAGE"), variable("LC_ALL"), variable("LC_MESSAGES"), variable("LANG")});
}

}  // namespace quorvane::i18n
