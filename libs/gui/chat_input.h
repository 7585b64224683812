#pragma once

// Character and word boundaries of an edited line, shared by every text field and the chat line.
// Positions are UTF-8 byte offsets on character boundaries.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gui/canvas.h"
#include "gui/menu_assets.h"
#include "gui/text_field.h"

namespace loam::chat_input {

// Every insertion into the chat line passes this limit, in UTF-16 units.
inline constexpr std::size_t kChatLineLimit = 256;
inline constexpr std::int64_t kCaretBlinkMillis = 300;

// Opens the chat line empty, or with "/" typed; the sent-line history stays.
void open(TextField& field, bool with_slash, TextField::Clock::time_point now = TextField::Clock::now());
// Draws the open chat line along the bottom of a canvas that is the whole GUI at GUI scale.
void draw(const TextField& field, Canvas& canvas, const GuiAssets* assets,
          TextField::Clock::time_point now = TextField::Clock::now());

std::size_t prev_char_boundary(std::string_view text, std::size_t pos);
std::size_t next_char_boundary(std::string_view text, std::size_t pos);
// Only U+0020 separates words; backward skips spaces then the word, forward runs past the word and
// the spaces after it.
std::size_t word_boundary(std::string_view text, std::size_t pos, bool forward);

// Length limits count UTF-16 code units: a character from U+10000 on counts 2.
std::size_t utf16_length(std::string_view text);

}  // namespace loam::chat_input
