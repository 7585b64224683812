#include "hud/chat_hud.h"

#include <variant>

#include "gui/text_component.h"

namespace loam::chat_hud {

MarkedFill fill_marked(std::string_view templ, std::string_view argument) {
  const auto segments = text_component::parse_template(templ);
  if (!segments) return {std::string(templ), {}};
  MarkedFill result;
  for (const text_component::TemplateSegment& segment : *segments) {
    if (const auto* text = std::get_if<std::string>(&segment)) {
      result.text += *text;
    } else if (std::get<std::size_t>(segment) == 0) {
      const std::size_t start = result.text.size();
      result.text += argument;
      if (!argument.empty()) result.ranges.emplace_back(start, result.text.size());
    } else {
      return {std::string(templ), {}};
    }
  }
  return result;
}

}  // namespace loam::chat_hud
