#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "persistence/nbt_tag.h"

namespace loam {

// How a loot item's durability is decided: 0 by its own patch (or not at all: an unknown item), 1 it
// stacks (`value` the maximum stack size, 0 for an equippable item without durability), 2 it has a
// default durability `value`.
struct DamageProfile {
  std::uint8_t kind = 0;
  std::uint32_t value = 0;
  std::int32_t count = 0;

  friend bool operator==(const DamageProfile&, const DamageProfile&) = default;
};

namespace loot_prototype {

Result<DamageProfile> max_damage_of(std::string_view id, const NbtTag& components, bool resolved, std::int32_t count);

}  // namespace loot_prototype
}  // namespace loam
