#include "render/world/movement_input.h"

namespace loam {

std::optional<std::uint8_t> hotbar_slot_for_key(platform::KeyCode key) {
  const auto code = static_cast<int>(key);
  const auto first = static_cast<int>(platform::KeyCode::Digit1);
  const auto last = static_cast<int>(platform::KeyCode::Digit9);
  if (code < first || code > last) return std::nullopt;
  return static_cast<std::uint8_t>(code - first);
}

std::optional<bool> dimension_mode_outside_end(bool flag, std::string_view dimension, std::optional<bool> value) {
  if (!flag || dimension == "voxelmoor:the_end") return false;
  if (!value) return std::nullopt;
  return !*value;
}

}  // namespace loam
