#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "session/blocks/changes/block_reads.h"
#include "world/block_state.h"
#include "world/block_traits.h"

namespace loam {

// A cauldron as the use rules read it: its contents and, for water, its level 1 to 3.
struct CauldronState {
  enum class Contents : std::uint8_t { Empty, Water, Lava, PowderSnow };
  Contents contents = Contents::Empty;
  std::uint8_t level = 0;
};

// None for any state outside the four cauldron forms (an extra property, a level outside 1 to 3); the
// traits are those of the state's id.
std::optional<CauldronState> cauldron_state(const BlockState& state, const BlockTraits& traits);

// What a use with a held item does to a cauldron. `Taken` takes the use and changes nothing: lava
// poured into a cauldron under water would only turn to stone.
enum class CauldronAction : std::uint8_t {
  Dye,
  Banner,
  Potion,
  BucketWater,
  BucketLava,
  WaterBucket,
  LavaBucket,
  Bottle,
  Taken,
};
// None when the item does nothing with this cauldron. `dye_washable`: the item is a dyed item water
// washes; `under_water`: the item is a lava bucket and water stands above the cauldron.
std::optional<CauldronAction> cauldron_action(const CauldronState& cauldron, std::string_view item, bool dye_washable,
                                              bool under_water);

namespace cauldrons {

// Whether water washes the dye out of the item: the dyed items the game knows without item tags.
bool can_remove_dye(std::string_view item_id);

}  // namespace cauldrons

// An empty cauldron at level 0, else a water cauldron of that level.
BlockState water_cauldron(std::uint8_t level);

// Whether the block at `base` + `offset` is water in a full chunk; false when the sum leaves 32 bits.
bool water_at(const BlockReads& reads, const IVec3& base, const IVec3& offset);

}  // namespace loam
