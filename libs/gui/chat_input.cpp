#include "gui/chat_input.h"

namespace loam::chat_input {
namespace {

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u; }

}  // namespace

std::size_t prev_char_boundary(std::string_view text, std::size_t pos) {
  if (pos == 0) return 0;
  std::size_t i = pos - 1;
  while (i > 0 && is_continuation(text[i])) --i;
  return i;
}

std::size_t next_char_boundary(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return text.size();
  std::size_t i = pos + 1;
  while (i < text.size() && is_continuation(text[i])) ++i;
  return i;
}

std::size_t word_boundary(std::string_view text, std::size_t pos, bool forward) {
  if (forward) {
    const std::size_t space = text.find(' ', pos);
    if (space == std::string_view::npos) return text.size();
    const std::size_t word = text.find_first_not_of(' ', space);
    return word == std::string_view::npos ? text.size() : word;
  }
  std::size_t i = pos;
  while (i > 0 && text[i - 1] == ' ') --i;
  if (i == 0) return 0;
  while (i > 0 && text[i - 1] != ' ') --i;
  return i;
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 || (byte >= 0xC0 && byte < 0xF0)) {
      units += 1;
    } else if (byte >= 0xF0) {
      units += 2;
    }
  }
  return units;
}

void append_utf8(std::string& out, char32_t ch) {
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

}  // namespace loam::chat_input
