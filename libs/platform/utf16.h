#pragma once

#include <string>
#include <string_view>

namespace loam::os_text {

// UTF-16 as the Windows API takes it: invalid UTF-8 sequences become U+FFFD.
std::u16string utf16_from_utf8(std::string_view text);
// UTF-8 from UTF-16 with surrogate pairs joined and every unpaired surrogate replaced by U+FFFD.
std::string utf8_from_utf16(std::u16string_view units);

}  // namespace loam::os_text
