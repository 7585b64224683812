#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "testing/world_fixture.h"

namespace loam::testing {

// The fluid and water-column ticks a game holds queued, in the order they were scheduled (a tick
// already queued is not queued again). Positions are world coordinates; the delay counts from now.
struct QueuedFluidTicks {
  struct Scheduled {
    IVec3 position;
    FluidState::Fluid fluid = FluidState::Fluid::Water;
    bool source = false;
    std::int32_t delay = 0;
  };
  std::vector<Scheduled> fluid_ticks;
  std::vector<std::pair<IVec3, std::int32_t>> bubble_column_ticks;  // water and bubble-column ticks alike
};
QueuedFluidTicks queued_fluid_ticks(const LoadedGame& game);

// Vibration tags under which block steps, placements, breaks, splashes and openings vibrate and
// wool occludes and dampens; every block the tables know is a known block.
void install_vibration_tags(WorldTables& tables);
// The same for tables without the fixture's block ids, knowing `known_blocks`.
void install_vibration_tags(WorldTables& tables, IdTextSet known_blocks);
// A sculk sensor listening at `at` (world coordinates), and the vibration it would take next.
void add_vibration_sensor(LoadedGame& game, const IVec3& at, SensorVariant variant = SensorVariant::Plain);
const std::optional<Vibration>& heard_vibration(const LoadedGame& game, const IVec3& at);

// A block loot table of one roll of `item` ("namespace:path").
LootTable single_item_table(const std::string& item);

// The item entities the game holds, each with the block it was spawned in (world coordinates) and
// its item.
std::vector<std::pair<IVec3, std::string>> dropped_items(const LoadedGame& game);

// A table dropping one to three of `item`: every roll draws from its random source.
LootTable counted_table(const std::string& item, std::optional<ResourceId> sequence = std::nullopt);
// Block loot tables by path ("blocks/stone"), in place of those the tables held.
void install_tables(WorldTables& tables, std::vector<std::pair<std::string, LootTable>> loot);

// A game over `world` holding `tables`, with the player at (0.5, 40, 0.5).
LoadedGame game_with_tables(LoadedWorld world, std::int32_t min_y, std::int32_t max_y, WorldTables tables);

// The blocks the fixture's installation knows, and the few tags and loot tables it installs.
struct BlockGameData {
  std::set<std::string, std::less<>> known_block_ids;
  std::set<std::string, std::less<>> leaf_support;  // "voxelmoor:prevents_nearby_leaf_decay"
  std::set<std::string, std::less<>> snowy_blocks;
  std::set<std::string, std::less<>> looted_blocks;       // each drops one item of its own name
  std::map<std::string, std::string, std::less<>> drops;  // blocks whose one dropped item is another
  // The test's own changes to the tables above, made before the game is built.
  std::function<void(WorldTables&)> tables;

  static BlockGameData standard();
  // The standard data with `change` made to its tables.
  static BlockGameData with_tables(std::function<void(WorldTables&)> change);
  // The standard data with the vibration tags of `install_vibration_tags`.
  static BlockGameData with_vibration_tags();
  // The standard data with `loot` (by path) as its block loot tables.
  static BlockGameData with_loot(std::vector<std::pair<std::string, LootTable>> loot);
};

// A `LoadedGame` over a small fixture world (origin 0, so relative positions are world positions)
// with the game's own block rules and loot tables.
class BlockGameFixture {
 public:
  explicit BlockGameFixture(WorldSpec spec = standard_spec(), const std::function<void(WorldFixture&)>& build = {},
                            BlockGameData data = BlockGameData::standard());

  // The standard world with `build` applied before the game starts.
  explicit BlockGameFixture(const std::function<void(WorldFixture&)>& build,
                            BlockGameData data = BlockGameData::standard())
      : BlockGameFixture(standard_spec(), build, std::move(data)) {}
  // The standard world with `data`.
  explicit BlockGameFixture(BlockGameData data) : BlockGameFixture(standard_spec(), {}, std::move(data)) {}

  // The tables the fixture builds from `data`, with the data's own changes made.
  static WorldTables tables_of(const BlockGameData& data);

  // 3 by 3 chunks round chunk 0, build height [0, 64), stone up to y 31.
  static WorldSpec standard_spec();

  LoadedGame& game() { return game_; }
  BlockStateId id(const BlockState& state) { return intern_block_state(StateTables(game_), state); }
  BlockStateId id(std::string_view name) { return id(block(name)); }
  // Through the pipeline with its consequences.
  bool set(const IVec3& position, const BlockState& state) {
    return pipeline::set_with_updates(BlockChangeContext(game_).writes(), position, id(state));
  }
  bool set(const IVec3& position, std::string_view name) { return set(position, block(name)); }
  // The state the game reads at a position (air where nothing is stored).
  BlockState state_at(const IVec3& position) const;

  QueuedFluidTicks fluids() const { return queued_fluid_ticks(game_); }
  std::vector<std::pair<IVec3, std::string>> dropped() const { return dropped_items(game_); }

 private:
  LoadedGame game_;
};

}  // namespace loam::testing
