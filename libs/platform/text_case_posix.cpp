#include <locale.h>
#include <wctype.h>

#include "platform/native.h"

namespace loam::platform::native {
namespace {

// One C.UTF-8 locale for the process; never freed, as the C library keeps it usable by any thread.
locale_t utf8_locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

char32_t lower_code_point(char32_t code) {
  const locale_t locale = utf8_locale();
  if (locale != static_cast<locale_t>(0)) return static_cast<char32_t>(towlower_l(static_cast<wint_t>(code), locale));
  if (code >= 'A' && code <= 'Z') return code + ('a' - 'A');
  return code;
}

}  // namespace loam::platform::native
