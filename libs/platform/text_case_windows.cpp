#include <windows.h>
// windows.h comes before every other Windows header.

#include "platform/native.h"

namespace loam::platform::native {

// The invariant locale's simple lower-case mapping, one character at a time; a character whose
// mapping would change its length keeps its case.
char32_t lower_code_point(char32_t code) {
  wchar_t in[2];
  int length = 1;
  if (code >= 0x10000) {
    in[0] = static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
    in[1] = static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    length = 2;
  } else {
    in[0] = static_cast<wchar_t>(code);
  }
  wchar_t out[4] = {};
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, length, out, 4, nullptr, nullptr, 0) != length)
    return code;
  if (length == 1) return out[0];
  if (out[0] < 0xD800 || out[0] > 0xDBFF || out[1] < 0xDC00 || out[1] > 0xDFFF) return code;
  return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) + (static_cast<char32_t>(out[1]) - 0xDC00);
}

}  // namespace loam::platform::native
