#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace loam::chat_hud {

// A one-argument fill together with the byte ranges [start, end) where the argument landed.
struct MarkedFill {
  std::string text;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
};

// Fills a template that may only use argument 0; anything else gives the template back unmarked.
MarkedFill fill_marked(std::string_view templ, std::string_view argument);

}  // namespace loam::chat_hud
