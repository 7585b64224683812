#pragma once

// Character and word boundaries of an edited line, shared by every text field and the chat line.
// Positions are UTF-8 byte offsets on character boundaries.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace loam::chat_input {

std::size_t prev_char_boundary(std::string_view text, std::size_t pos);
std::size_t next_char_boundary(std::string_view text, std::size_t pos);
// Only U+0020 separates words; backward skips spaces then the word, forward runs past the word and
// the spaces after it.
std::size_t word_boundary(std::string_view text, std::size_t pos, bool forward);

// Length limits count UTF-16 code units: a character from U+10000 on counts 2.
std::size_t utf16_length(std::string_view text);

}  // namespace loam::chat_input
