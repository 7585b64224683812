#include "platform/text_case.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

#include "core/utf8.h"

namespace loam::platform {
namespace {

// One C.UTF-8 locale for the process; never freed, as the C library keeps it usable by any thread.
locale_t utf8_locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

std::string to_lower(std::string_view utf8) {
  const locale_t locale = utf8_locale();
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto [code, length] = utf8_decode(utf8, i);
    if (length == 0) {
      out += utf8[i++];
      continue;
    }
    auto lower = static_cast<std::uint32_t>(code);
    if (locale != static_cast<locale_t>(0)) {
      lower = static_cast<std::uint32_t>(towlower_l(static_cast<wint_t>(code), locale));
    } else if (code >= 'A' && code <= 'Z') {
      lower = code + ('a' - 'A');
    }
    append_utf8(out, static_cast<char32_t>(lower));
    i += length;
  }
  return out;
}

}  // namespace loam::platform
