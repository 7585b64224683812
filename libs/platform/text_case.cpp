/*
 * Lower-cases UTF-8 one code point at a time, through the platform's own mapping.
 */
#include "platform/text_case.h"

#include <cstdint>

#include "core/utf8.h"
#include "platform/native.h"

namespace loam::platform {

std::string to_lower(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto [code, length] = utf8_decode(utf8, i);
    // Stepping one byte here matters: advancing by a zero length would loop for ever.
    if (length == 0) {
      out += utf8[i++];
      continue;
    }
    append_utf8(out, native::lower_code_point(static_cast<char32_t>(code)));
    i += length;
  }
  return out;
}

}  // namespace loam::platform
