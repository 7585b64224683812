#pragma once

#include <cstdint>

#include "core/position.h"
#include "session/blocks/block_writes.h"
#include "session/blocks/farmland_reads.h"
#include "session/blocks/frosted_ice.h"
#include "session/blocks/redstone_signal.h"
#include "session/blocks/state_caches.h"
#include "world/block_state.h"

namespace loam {

struct LoadedGame;

// The contexts the game hands its block rules, each built from the game's own sub-states.
IceReads ice_reads(const LoadedGame& game);
SignalReads signal_reads(const LoadedGame& game);
// The saved game's rain query at `base` (world coordinates) under `weather` (0 dry, 1 raining, 2 unknown).
RainQuery rain_query(const LoadedGame& game, const IVec3& base, std::uint8_t weather);
// The blocks and the rain query under the restored weather; each block sets the query's base.
FarmlandReads farmland_reads(const LoadedGame& game);

// The game's answer to a plan's banner loot check, through its loot services.
class GameLootCheck final : public BannerLootCheck {
 public:
  explicit GameLootCheck(const LoadedGame& game) : game_(game) {}
  bool check_block_loot(std::string_view block_name, const NbtTag& components) const override;

 private:
  const LoadedGame& game_;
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

BlockPlanReads block_plan_reads(const LoadedGame& game, const BannerLootCheck& loot_check);
// The hooks must outlive the context; a loop of changes builds both once.
BlockWrites block_writes(LoadedGame& game, const BannerLootCheck& loot_check, BlockChangeHooks& hooks);

// After a change at `position` (relative to the origin) to `state`: a new water source on a column
// source gets a water tick.
void bubble_column_neighbour_update(LoadedGame& game, const IVec3& position, BlockStateId state);

}  // namespace loam
