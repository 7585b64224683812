#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace loam {

// One decoded character: its code point and its length in bytes, length 0 when the bytes at the
// offset do not begin a well-formed sequence (overlong forms, surrogates and code points above
// U+10FFFF are not well formed).
struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 0;
};

constexpr Utf8Char utf8_decode(std::string_view text, std::size_t i) {
  constexpr std::array<std::uint32_t, 5> kSmallest{0, 0, 0x80, 0x800, 0x10000};
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  std::uint32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07u;
  } else {
    return {};
  }
  if (text.size() - i < length) return {};
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return {};
    code = code << 6 | (next & 0x3Fu);
  }
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {static_cast<char32_t>(code), length};
}

// The offset of the first byte that does not begin a well-formed UTF-8 sequence, none when the whole
// text is well formed.
constexpr std::optional<std::size_t> utf8_error_offset(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char ch = utf8_decode(text, i);
    if (ch.length == 0) return i;
    i += ch.length;
  }
  return std::nullopt;
}

constexpr bool is_valid_utf8(std::string_view text) { return !utf8_error_offset(text).has_value(); }

// Appends the UTF-8 bytes of a code point below U+110000.
inline void append_utf8(std::string& out, char32_t ch) {
  const auto code = static_cast<std::uint32_t>(ch);
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace loam
