#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/position.h"
#include "core/random.h"
#include "core/shared.h"
#include "persistence/nbt_tag.h"
#include "session/blocks/records/pose.h"
#include "session/entities/item_tick.h"
#include "session/entities/orbs.h"
#include "session/items/inventory.h"
#include "session/residency/game_mode.h"

namespace loam {

// The player as the orb tick sees it.
struct OrbTickInputs {
  IVec3 origin;
  DVec3 player_position{};  // relative to the origin
  Pose pose = Pose::Standing;
  GameMode mode = GameMode::Survival;
  bool pickup_allowed = true;  // false while the player is dead
  Shared<PlayerInventory>* inventory = nullptr;
  Lcg48Random* player_random = nullptr;  // mending's draws
  bool fast_lava = false;
};

struct OrbCell {
  std::int64_t x = 0, y = 0, z = 0;
  friend bool operator==(const OrbCell&, const OrbCell&) = default;
};
struct OrbCellHash {
  std::size_t operator()(const OrbCell& c) const;
};
// Orb indices by block cell, built once per tick from 512 orbs on.
using OrbGrid = std::unordered_map<OrbCell, std::vector<std::size_t>, OrbCellHash>;
inline constexpr std::size_t kOrbGridThreshold = 512;

namespace orbs {

// The lists of the 27 cells round floor(position), x outermost, then y, then z.
std::vector<std::size_t> merge_candidates(const OrbGrid& grid, const DVec3& position);
// The byte of a numeric tag: integers their low byte, floats floored to 32 bits first (NaN 0).
std::optional<std::uint8_t> nbt_number_as_byte(const NbtTag& tag);

}  // namespace orbs
}  // namespace loam
