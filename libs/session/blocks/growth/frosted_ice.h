#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/random.h"
#include "core/shared.h"
#include "gamedata/environment/environment.h"
#include "persistence/world_clocks.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/pipeline.h"
#include "session/blocks/records/world_tick_types.h"
#include "world/block_state.h"

namespace loam {

// One staged step of a frosted ice tick; its `type` is a `FrostedIceEntry::Type`: SetAge (value: the
// new age), Melt (value 1: evaporates), FrostedIceTick (delay), WaterTick (the water's fluid tick),
// NeighbourReaction (value 1: the block became water), WaterColumnTick (a water block tick in 20).
using IceChange = FrostedIceEntry;

inline constexpr std::size_t kIceStagingLimit = kFrostedIceCascadeLimit;

// What a frosted ice tick reads of the game besides its blocks: whether light is settled, whether the
// dimension has a sky, and the evaporation rule with the clocks it is evaluated at.
struct IceReads : BlockReads {
  const BlockChangeState& changes;
  bool sky_light_configured = false;
  bool has_skylight = false;
  const std::optional<Shared<BooleanAttribute>>& water_evaporation;
  const std::optional<ClockStates>& world_clocks;
};

// What one frosted ice tick has staged over the running game, which it only reads. Every read sees
// the positions staged earlier in the tick first: a melted block is no longer ice, and melted water
// counts as a source.
struct IceStaging {
  struct Staged {
    bool frosted_ice = false;
    std::uint8_t age = 0;
  };

  std::vector<IceChange> changes;
  IceReads game;
  std::map<IVec3, Staged> overlay;
  std::set<IVec3> melted_water;
  std::uint8_t ticked_age = 0;

  IceStaging(const IceReads& game, std::uint8_t ticked_age) : game(game), ticked_age(ticked_age) {}

  Result<void> push(IceChange change);
  // Whether the block is frosted ice, with its age.
  Result<Staged> frosted_ice_at(const IVec3& position) const;
  Result<std::string> block_name_at(const IVec3& position) const;
  Result<bool> is_water_source_at(const IVec3& position) const;
  // Whether the block below is a column source, where columns may occupy water.
  Result<bool> support_is_column_source(const IVec3& position) const;
  // Whether a water source above `position` needs a water tick now that `block_name` stands below it.
  Result<bool> water_above_needs_column_tick(const IVec3& position, std::string_view block_name) const;
  // Fails when a neighbour is a block whose reaction this tick cannot stage.
  Result<void> check_neighbours(const IVec3& position) const;
  Result<void> melt_at(const IVec3& position, bool evaporates);
  Result<void> set_frosted_ice_age(const IVec3& position, std::uint8_t age, Lcg48Random& random);
};

namespace frosted_ice {

// Plain blocks that never react to a neighbour's change.
bool is_inert_block(const BlockState& state, const BlockTraits& traits);

// The block light at `position`; fails while it could be stale or the sky would decide the melting.
Result<std::uint8_t> ice_light_check(const IceStaging& staging, const IVec3& position);
// Melts the block into water (or air where water evaporates), and weakly held ice round it with it.
Result<void> melt_ice_or_evaporate(IceStaging& staging, const IVec3& position);
// One due tick of frosted ice of `age` at `position`, drawing from `random`.
Result<void> frosted_ice_tick(IceStaging& staging, const IVec3& position, std::uint8_t age, Lcg48Random& random);

}  // namespace frosted_ice
}  // namespace loam
