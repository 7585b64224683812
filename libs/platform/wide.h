#pragma once

// Text as the Windows API takes it (wchar_t is a UTF-16 unit there). Only the Windows branch uses this.

#include <string>
#include <string_view>

#include "platform/utf16.h"

namespace loam::platform {

inline std::wstring wide(std::string_view text) {
  const std::u16string units = os_text::utf16_from_utf8(text);
  return {units.begin(), units.end()};
}

inline std::string narrow(std::wstring_view text) {
  return os_text::utf8_from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

// One argument of a command line, quoted the way CommandLineToArgvW and the C runtime read it back:
// backslashes are literal except before a quote, where they and the quote are escaped.
std::wstring quoted_argument(const std::wstring& argument);

}  // namespace loam::platform
