/*
 * Inverts an optional mode, except that a clear flag or the End gives false first, even without a
 * value.
 */
#include "render/world/movement_input.h"

namespace loam {

std::optional<bool> dimension_mode_outside_end(bool flag, std::string_view dimension, std::optional<bool> value) {
  if (!flag || dimension == "voxelmoor:the_end") return false;
  if (!value) return std::nullopt;
  return !*value;
}

}  // namespace loam
