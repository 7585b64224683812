#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "core/error.h"
#include "core/position.h"
#include "gamedata/blocks/block_transformer.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/block_writes.h"
#include "session/blocks/changes/pipeline.h"
#include "session/blocks/changes/rule_records.h"
#include "session/blocks/growth/farmland.h"
#include "session/blocks/growth/farmland_reads.h"
#include "session/blocks/growth/frosted_ice.h"
#include "session/blocks/growth/rain.h"
#include "session/blocks/placement/placement.h"
#include "session/blocks/records/block_uses.h"
#include "session/blocks/redstone/redstone_signal.h"
#include "session/game/state/game_reads.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/game_event_emission.h"
#include "session/items/block_transformations.h"
#include "session/items/raycast.h"
#include "session/residency/game_world.h"
#include "session/residency/spawn_heightmaps.h"
#include "session/residency/state_caches.h"
#include "world/block_state.h"
#include "world/collision.h"
#include "world/fluid_cell.h"
#include "world/loaded.h"

namespace loam {

struct FallingBlockStore;
struct LoadedGame;
struct TickSchedule;

// A tool transformation table's answer for the clicked state and face at `position` (origin-relative).
Result<std::optional<TransformOutcome>> transform_block(const BlockReads& reads, const BlockTransformer& table,
                                                        const BlockState& clicked, std::string_view face,
                                                        const IVec3& position);

// The game's answer to a plan's banner loot check, from its installed loot tables.
class GameLootCheck final : public BannerLootCheck {
 public:
  explicit GameLootCheck(const WorldTables& installed) : installed_(installed) {}
  bool check_block_loot(std::string_view block_name, const NbtTag& components) const override;

 private:
  const WorldTables& installed_;
};

// The game's side of committed changes: the frosted ice tick and the consequence queue.
class GameChangeHooks final : public BlockChangeHooks {
 public:
  explicit GameChangeHooks(LoadedGame& game) : game_(game) {}
  BlockStateId intern_block_state(BlockState state) override;
  void schedule_frosted_ice_tick(const IVec3& relative, std::int32_t delay) override;
  void schedule_redstone_lamp_tick(const IVec3& relative) override;
  void drain_block_changes() override;

 private:
  LoadedGame& game_;
};

// What a run of block changes writes through, with the loot check and the hooks the writes refer to
// kept beside them, so the record never moves; a loop of changes builds one.
class BlockChangeContext {
 public:
  explicit BlockChangeContext(LoadedGame& game);
  BlockChangeContext(const BlockChangeContext&) = delete;
  BlockChangeContext& operator=(const BlockChangeContext&) = delete;

  BlockWrites& writes() { return writes_; }

 private:
  GameLootCheck loot_check_;
  GameChangeHooks hooks_;
  BlockWrites writes_;
};

// What planning block changes reads, with the loot check the plan refers to kept beside it, as
// `BlockChangeContext` keeps its own; a loop of plans builds one.
class BlockPlanContext {
 public:
  explicit BlockPlanContext(const LoadedGame& game);
  BlockPlanContext(const BlockPlanContext&) = delete;
  BlockPlanContext& operator=(const BlockPlanContext&) = delete;

  const BlockPlanReads& reads() const { return reads_; }

 private:
  GameLootCheck loot_check_;
  BlockPlanReads reads_;
};

// After a change at `position` (relative to the origin) to `state`: a new water source on a column
// source gets a water tick.
void bubble_column_neighbour_update(const BlockReads& reads, const TickSchedule& schedule, const IVec3& position,
                                    BlockStateId state);

// What interning a state extends: the world's registry and the per-state tables built over it.
struct StateTables {
  GameWorld& world;
  StateCaches& states;
  HeightmapState& heightmap;

  // From whatever holds these sub-states under these names, as `BlockReads` is built.
  template <class Holder>
  requires requires(Holder& h) {
    { h.world } -> std::convertible_to<GameWorld&>;
    { h.states } -> std::convertible_to<StateCaches&>;
    { h.heightmap } -> std::convertible_to<HeightmapState&>;
  }
  explicit StateTables(Holder& holder) : world(holder.world), states(holder.states), heightmap(holder.heightmap) {}
};

// The id of `state`, interned with its per-state table entries when the registry lacks it.
BlockStateId intern_block_state(const StateTables& tables, BlockState state);
// Sets the block at `position` (origin-relative) with its updates and emits its placement event; false
// when nothing was placed.
bool place_block_with_event(BlockWrites& writes, const GameEventContext& events, const IVec3& position,
                            BlockStateId new_id);

// Whether no block collision box intersects the box (world coordinates, min then max).
bool scan_blocks(const BlockReads& reads, const std::array<double, 6>& box);

// The view ray over the saved world from the eye (local coordinates); the use ray also stops at the
// surface of fluid sources.
RayHit target_block(const BlockReads& reads, const std::array<double, 3>& eye, const std::array<float, 3>& direction,
                    double reach);
RayHit target_block_for_use(const BlockReads& reads, const std::array<double, 3>& eye,
                            const std::array<float, 3>& direction, double reach);

// How a use on the block acts; unclassified also for a state the registry does not hold, so that no
// placement goes into or beside it.
PlaceKind interaction_kind(const BlockReads& reads, BlockStateId state);
// `interaction_kind` with the replacement rules deciding the blocks it leaves unclassified.
PlaceKind placement_interaction_kind(const BlockReads& reads, BlockStateId state);
// Interns `state` and places it at `position` (world coordinates) with its placement event; false
// when nothing was placed.
bool place_block_at_world(const StateTables& tables, BlockWrites& writes, const GameEventContext& events,
                          const IVec3& position, BlockState state);
// Stages the change of the block at `relative` (origin-relative) to `state`; none when it cannot be
// set now.
std::optional<BlockChange> plan_block_change_if_any(const BlockPlanReads& plan, const IVec3& relative,
                                                    BlockStateId state, bool with_updates, bool replace_banner);
// Whether no entity box stands in a block of height `box_top` at `position` (world coordinates).
bool placement_unobstructed_at(const BlockReads& reads, const FallingBlockStore& falling, const IVec3& position,
                               double box_top);
// Player phases, origin-relative: undecided where the chunk or the block cannot be read.
OptionalBool climbable_code_at(const BlockReads& reads, const IVec3& position);

}  // namespace loam
