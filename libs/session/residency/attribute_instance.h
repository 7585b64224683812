#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "core/error.h"
#include "gamedata/documents/attribute_modifier.h"
#include "resources/resource_id.h"

namespace loam {

// An attribute of the player: a base value and its modifiers, each stored under its own id. A plain
// value; copies are independent.
struct AttributeInstance {
  double base = 0.0;
  // Map order (namespace, then path, byte-wise) is the order every pass of `value` adds in, so the
  // same modifiers always give the same bits.
  std::map<ResourceId, AttributeModifier> modifiers;

  // Replaces a modifier stored under the same id.
  void insert_modifier(AttributeModifier modifier);
  void remove_modifier(const ResourceId& id);
  // The final value clamped to [minimum, maximum]; the bounds are each caller's constants, so bounds
  // out of order or NaN stop the program.
  Result<double> value(double minimum, double maximum) const;

  friend bool operator==(const AttributeInstance&, const AttributeInstance&) = default;
};

namespace attribute_instance {

inline constexpr double kMovementSpeedMin = 0.0;
inline constexpr double kMovementSpeedMax = 1024.0;

// The movement speed with the speed and slowness effects (given by their amplifiers when present)
// and sprinting applied to a copy of `speed`.
Result<float> movement_speed_with_effects(const AttributeInstance& speed, std::optional<std::uint8_t> speed_effect,
                                          std::optional<std::uint8_t> slowness_effect, bool sprinting);

}  // namespace attribute_instance
}  // namespace loam
