#include <windows.h>

#include "i18n/language.h"

namespace quorvane::i18n {

Language userLanguage() {
  // Every Chinese interface (PRC, Taiwan, Singapore, Hong Kong) shares the
  // primary language; the one translation is Simplified Chinese.
  return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_CHINESE ? Language::Chinese : Language::English;
}

}  // namespace quorvane::i18n
