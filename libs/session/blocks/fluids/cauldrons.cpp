/*
 * Reads a block state as cauldron contents and picks what a held item does with them. The state
 * from cauldron_state feeds cauldron_action, while its two flags come from the caller, for whom
 * can_remove_dye and water_at give matching answers. Nothing here changes a block; water_cauldron
 * only builds a state.
 */
#include "session/blocks/fluids/cauldrons.h"

#include <array>
#include <string>
#include <string_view>

#include "core/checked_position.h"
#include "session/items/item_ids.h"
#include "world/block_traits.h"

namespace loam {
namespace {

// Accepts one digit as the sole property: "3" gives 3, while "0", "4", "12" or a second property
// give none.
std::optional<std::uint8_t> level_of(const BlockState& state) {
  if (state.properties.size() != 1) return std::nullopt;
  const auto it = state.properties.find("level");
  if (it == state.properties.end() || it->second.size() != 1) return std::nullopt;
  const char c = it->second[0];
  if (c < '1' || c > '3') return std::nullopt;
  return static_cast<std::uint8_t>(c - '0');
}

// Without item tags the game knows these dyed items.
constexpr std::array<std::string_view, 6> kDyeWashable = {
    "voxelmoor:wolf_armor",       "voxelmoor:leather_boots",      "voxelmoor:leather_helmet",
    "voxelmoor:leather_leggings", "voxelmoor:leather_chestplate", "voxelmoor:leather_horse_armor",
};

}  // namespace

std::optional<CauldronState> cauldron_state(const BlockState& state, const BlockTraits& traits) {
  using C = CauldronState::Contents;
  if (!traits.is(BlockGroup::Cauldron)) return std::nullopt;
  if (traits.is(NamedBlock::Cauldron) && state.properties.empty()) return CauldronState{C::Empty, 0};
  if (traits.is(NamedBlock::LavaCauldron) && state.properties.empty()) return CauldronState{C::Lava, 0};
  if (traits.is(NamedBlock::WaterCauldron)) {
    if (const std::optional<std::uint8_t> level = level_of(state)) return CauldronState{C::Water, *level};
  }
  // Powder snow must carry a valid level, but the number is dropped: only water reports one.
  if (traits.is(NamedBlock::PowderSnowCauldron) && level_of(state)) return CauldronState{C::PowderSnow, 0};
  return std::nullopt;
}

BlockState water_cauldron(std::uint8_t level) {
  // Level 0 has no water form, so it becomes the plain cauldron. Other levels are written as one
  // character, so callers must stay within 1 to 3 for cauldron_state to read the result back.
  if (level == 0) return BlockState{"voxelmoor:cauldron", {}};
  return BlockState{"voxelmoor:water_cauldron", {{"level", std::string(1, static_cast<char>('0' + level))}}};
}

bool water_at(const BlockReads& reads, const IVec3& base, const IVec3& offset) {
  const std::optional<IVec3> at = checked_add(base, offset);
  if (!at) return false;
  const auto [loaded, id] = reads.full_chunk_block_at(*at);
  return loaded && id < reads.states.fluids.size() && reads.states.fluids[id].fluid == FluidState::Fluid::Water;
}

std::optional<CauldronAction> cauldron_action(const CauldronState& cauldron, std::string_view item, bool dye_washable,
                                              bool under_water) {
  using C = CauldronState::Contents;
  const bool water = cauldron.contents == C::Water;
  // The order matters: dye washing wins over the water above, and the under-water test has to
  // precede the lava bucket test, or lava would be poured.
  if (water && dye_washable) return CauldronAction::Dye;
  if (under_water) return CauldronAction::Taken;
  if (water && item_ids::is_banner_id(item)) return CauldronAction::Banner;
  // A potion adds to an empty cauldron or to water at level 1 or 2; at level 3 it does nothing.
  if (item == "voxelmoor:potion" && (cauldron.contents == C::Empty || (water && cauldron.level < 3)))
    return CauldronAction::Potion;
  // A bucket takes water only from a full cauldron; at level 2 the result is none.
  if (item == "voxelmoor:bucket" && water && cauldron.level == 3) return CauldronAction::BucketWater;
  if (item == "voxelmoor:bucket" && cauldron.contents == C::Lava) return CauldronAction::BucketLava;
  // Filled buckets act whatever the cauldron holds, powder snow included.
  if (item == "voxelmoor:water_bucket") return CauldronAction::WaterBucket;
  if (item == "voxelmoor:lava_bucket") return CauldronAction::LavaBucket;
  if (item == "voxelmoor:glass_bottle" && water) return CauldronAction::Bottle;
  return std::nullopt;
}

namespace cauldrons {

bool can_remove_dye(std::string_view item_id) {
  for (std::string_view id : kDyeWashable) {
    if (id == item_id) return true;
  }
  return false;
}

}  // namespace cauldrons

}  // namespace loam
