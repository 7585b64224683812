/*
 * Converts between UTF-8 and UTF-16 by hand-written bit arithmetic, one code point at a time.
 * Neither direction reports an error: malformed input is replaced and the conversion carries on.
 */
#include "platform/utf16.h"

#include <cstdint>

#include "platform/os_text.h"

namespace loam::os_text {

std::u16string utf16_from_utf8(std::string_view text) {
  // The loop below takes each length from the lead byte and reads the continuation bytes without a
  // bounds check, so it relies on this text being well formed.
  const std::string valid = lossy_utf8(text);
  std::u16string out;
  out.reserve(valid.size());
  std::size_t at = 0;
  while (at < valid.size()) {
    const auto lead = static_cast<std::uint8_t>(valid[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
    for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<std::uint8_t>(valid[at + i]) & 0x3Fu);
    // Above U+FFFF a code point needs two units: U+1F600 less 0x10000 is 0xF600, which splits into
    // 0xD83D and 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    at += length;
  }
  return out;
}

std::string utf8_from_utf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  const auto append = [&](std::uint32_t code) {
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  };
  for (std::size_t at = 0; at < units.size(); ++at) {
    const std::uint32_t unit = units[at];
    // The length test comes before the look at the next unit, so a high surrogate ending the text
    // falls through to the replacement branch.
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < units.size() && units[at + 1] >= 0xDC00 &&
        units[at + 1] <= 0xDFFF) {
      append(0x10000 + ((unit - 0xD800) << 10) + (units[at + 1] - 0xDC00u));
      // The low half is used up here; otherwise the next pass would see it as unpaired.
      ++at;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      append(0xFFFD);
    } else {
      append(unit);
    }
  }
  return out;
}

}  // namespace loam::os_text
