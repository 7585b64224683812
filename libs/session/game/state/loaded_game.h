#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/random.h"
#include "core/shared.h"
#include "gamedata/loot/block_loot.h"
#include "persistence/nbt_tag.h"
#include "session/blocks/changes/pipeline.h"
#include "session/blocks/changes/rule_caches.h"
#include "session/blocks/changes/rule_records.h"
#include "session/blocks/containers/chest_state.h"
#include "session/blocks/movement/location_effects.h"
#include "session/entities/falling_block.h"
#include "session/entities/items.h"
#include "session/entities/orbs.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/player_state.h"
#include "session/entities/published_view.h"
#include "session/entities/world_spawn.h"
#include "session/game/state/frame_driver.h"
#include "session/game/state/game_messages.h"
#include "session/game/state/restore.h"
#include "session/game/state/tick_state.h"
#include "session/game/state/world_phase_state.h"
#include "session/items/event_queues.h"
#include "session/items/inventory.h"
#include "session/items/item_stack.h"
#include "session/items/item_use.h"
#include "session/residency/deferred_updates.h"
#include "session/residency/game_world.h"
#include "session/residency/residency_state.h"
#include "session/residency/scheduled_ticks.h"
#include "session/residency/spawn_heightmaps.h"
#include "session/residency/state_caches.h"
#include "session/residency/world_tables.h"
#include "world/loaded.h"

namespace loam {

struct BlockLootContext;
struct LoadedGame;

// The rolls a broken block's loot takes after its preflight. Left empty, the game's own tables answer
// as the preflight did; a test installs its own to script the failure that only a changed table could give.
struct BlockLootRolls {
  std::function<Result<BlockLootRoll>(const BlockLootContext&, BlockStateId, const std::optional<ItemStack>&, bool)>
      block;
  std::function<Result<std::vector<ItemStack>>(const LoadedWorld&, std::string_view, BlockStateId,
                                               const std::optional<ItemStack>&, bool, const NbtTag&,
                                               const BlockLootTables&, RandomSource&)>
      block_entity;
};

// The running state of one opened saved world.
struct LoadedGame {
  // Defined in loaded_game.cpp: a game's members are many and large, and implicit special members would
  // be compiled again in every file that creates, moves or drops a game.
  LoadedGame();
  explicit LoadedGame(WorldTables tables);
  ~LoadedGame();
  LoadedGame(LoadedGame&&) noexcept;
  LoadedGame& operator=(LoadedGame&&) noexcept;

  // Fields are declared in construction order; each record belongs to the sub-folder that defines it.
  GameWorld world;
  DefaultBlocks blocks;
  StateCaches states;
  PlayerState player;
  SurvivalState survival;
  DriverState driver;
  EventQueues queues;
  TickOutputs outputs;
  RestoreSlots restores;
  SetupState setup;
  OpeningValues opening;
  // Built before the game and handed to its construction; nothing replaces a table afterwards.
  const WorldTables installed;
  ResidencyState residency;
  ScheduledTicks scheduled;
  TickState ticks;
  GameRandoms randoms;
  BlockLootRolls loot_rolls;
  Shared<PlayerInventory> inventory;
  ChestState chests;
  ItemStore items;
  OrbStore orbs;
  FallingBlockStore falling;
  GameMessages messages;
  ItemUseOutputs item_use;
  WorldPhaseState phases;
  DeferredUpdates deferred;
  HeightmapState heightmap;
  // Positions are relative to the world origin unless a name says absolute.
  BlockChangeState changes;
  OpeningRules opening_rules;
  PlayerPhaseState player_phases;
  // World spawn and respawn: the border and settings they read, the search and the availability
  // update's caches.
  SpawnRespawnState spawn_respawn;
  // The applied location-effect state and the evaluation cache.
  PlayerLocationEffects location_effects;
  // The fluid cells, fluid states and light changes worked out once.
  BlockRuleCaches rule_caches;

  // The game plays on `tables` as they are handed over; a game without them runs without every rule
  // that reads one.
  static Result<LoadedGame> create(LoadedWorld world, IVec3 origin, std::int32_t min_y, std::int32_t top,
                                   const PlayerPlacement& placement, WorldTables tables = {});
  // As `create`, with a ready world random generator instead of a clock-seeded one.
  static Result<LoadedGame> make(LoadedWorld world, IVec3 origin, std::int32_t min_y, std::int32_t top,
                                 const PlayerPlacement& placement, std::optional<Lcg48Random> world_random,
                                 WorldTables tables = {});

  // The frame step: whole ticks for the elapsed time, the player's input, the view the client draws.
  void advance_frame(FrameDuration elapsed);
  float partial_tick() const;
  void push_input(PlayerInput input);
  const Shared<PublishedView>& published_view() const { return driver.published_view; }
  // One tick, every phase in the game's order.
  void tick();

  // Copy-on-write access to the shared parts.
  LoadedWorld& world_mut() { return world.world.make_mut(); }
  HeightmapMap& heightmaps_mut() { return world.heightmaps.make_mut(); }
  PublishedView& published_view_mut() { return driver.published_view.make_mut(); }
};

}  // namespace loam
