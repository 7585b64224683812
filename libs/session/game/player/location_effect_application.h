#pragma once

#include <array>
#include <concepts>
#include <set>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "gamedata/enchantments/disk_predicate.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/movement/location_effects.h"
#include "session/entities/falling_block.h"
#include "session/entities/player_state.h"
#include "session/residency/residency_state.h"
#include "session/residency/world_tables.h"

namespace loam {

struct LoadedGame;

// The context of one disk application: the blocks and the entities its cells are tested against, and
// the positions chosen so far, in order and as a set.
struct DiskApplication {
  BlockReads reads;
  const PlayerState& player;
  const FallingBlockStore& falling;
  const ResidencyState& residency;
  std::set<IVec3> chosen;
  std::vector<IVec3> order;
  // A cache of the saved entities' verdicts, filled as the predicate and the placement ask.
  mutable replace_disk::DiskVerdicts verdicts;

  // From whatever holds these sub-states under the game's names, as `BlockReads` is built.
  template <class Holder>
  requires requires(const Holder& h) {
    { h.player } -> std::convertible_to<const PlayerState&>;
    { h.falling } -> std::convertible_to<const FallingBlockStore&>;
    { h.residency } -> std::convertible_to<const ResidencyState&>;
  }
  explicit DiskApplication(const Holder& holder)
      : reads(holder), player(holder.player), falling(holder.falling), residency(holder.residency) {}

  // Cells chosen so far read as frosted ice without fluid.
  Result<bool> block_matches(const IVec3& position, const IdTextSet& blocks) const;
  Result<bool> fluid_matches(const IVec3& position, const IdTextSet& fluids) const;
  // No entity stands in the cell, by the disk's own obstruction verdicts.
  Result<bool> unobstructed(const IVec3& position) const;
};

namespace location_effects {

void apply_player_location_effects(LoadedGame& game, LocationEffectMode mode);

// The state at a world position, read in the game's loaded full chunks, and its id, whose traits the
// disk's fluid test reads.
Result<BlockState> disk_block_state_at(const BlockReads& reads, const IVec3& position);
Result<BlockStateId> disk_block_id_at(const BlockReads& reads, const IVec3& position);

}  // namespace location_effects

namespace location_predicates {

// A replace-disk block predicate at `cell`, its cells asked of the application; its errors pass
// through.
Result<bool> eval_disk_predicate(const DiskPredicate& predicate, const DiskApplication& disk, const IVec3& cell);

}  // namespace location_predicates
}  // namespace loam
