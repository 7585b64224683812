#pragma once

#include <string_view>

namespace loam {

// The chat settings of the installed game's "options.txt"; fractions from 0 to 1.
struct ChatOptions {
  double text_opacity = 1.0;
  double background_opacity = 0.5;
  double scale = 1.0;
  double width = 1.0;
  double line_spacing = 0.0;
  double height_unfocused = 0.3125;
  double height_focused = 1.0;
  bool visible = true;
};

// Reads the "key:value" lines of "options.txt"; a missing or unusable value keeps its default.
ChatOptions chat_options_from_options_txt(std::string_view text);

}  // namespace loam
