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

}  // namespace loam::chat_input
