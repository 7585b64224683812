/*
 * Connects the whole game object with block rules that know only narrow contexts. Builder
 * functions gather pieces of the game's sub-states into a read context or a write context, and the
 * LoadedGame members build the one their rule takes, call the rule and hand back its answer.
 * Questions run on a const game; changes go through BlockWrites together with a loot check and
 * hooks that live on the caller's stack. The hooks lead from a running change back into the game,
 * for new block states, scheduled ticks and the queue of consequences. A change can be planned
 * first and committed later, or set in one call.
 */
#include "session/game/block_rule_calls.h"

#include <utility>

#include "core/error.h"
#include "session/blocks/attached_support.h"
#include "session/blocks/block_reads.h"
#include "session/blocks/bubble_columns.h"
#include "session/blocks/farmland.h"
#include "session/blocks/fluid_cells.h"
#include "session/blocks/leaves.h"
#include "session/blocks/redstone_lamp.h"
#include "session/blocks/redstone_signal.h"
#include "session/blocks/relight.h"
#include "session/blocks/replaceable.h"
#include "session/game/cascade.h"
#include "session/game/loaded_game.h"
#include "session/game/spawn_chunks.h"

namespace loam {

// The values are passed by position, so their order here has to follow the declaration of
// IceReads. A new field there needs its value at the same place in this list.
IceReads ice_reads(const LoadedGame& game) {
  return IceReads{BlockReads(game),
                  game.changes,
                  game.opening_rules.sky_light_configured,
                  game.opening_rules.has_skylight,
                  game.setup.water_evaporation,
                  game.restores.world_clocks};
}

RainQuery rain_query(const LoadedGame& game, const IVec3& base, std::uint8_t weather) {
  RainQuery query;
  query.precipitation_selector = static_cast<std::uint8_t>(game.setup.precipitation_first);
  query.dimension_parameter = game.setup.precipitation_second;
  // The query borrows the heightmaps, biomes and world by raw pointer. Use it at once and build a
  // new one after a change: a write to a world shared with a snapshot copies it, and an older
  // query would still point at the earlier copy.
  query.heightmaps = &*game.world.heightmaps;
  // Null biomes mean that the setup has no precipitation environment, so a user of the query has
  // to expect null here, unlike the heightmaps and the world, which are dereferenced without a
  // test.
  query.biomes = game.setup.precipitation_environment ? &**game.setup.precipitation_environment : nullptr;
  query.world = &*game.world.world;
  query.base = base;
  query.surface = game.opening_rules.has_skylight;
  query.weather = weather;
  return query;
}

// Starts from 2, unknown, and settles on dry or raining only when the restored data decides it.
// Participation 0 is dry whatever the levels say, and participation 2 stays unknown. Any other
// value reads the rain level, and without levels the answer stays unknown too. The comparison is
// strict: with participation 1, a level of 0.25 gives 1, while exactly 0.2 gives 0.
FarmlandReads farmland_reads(const LoadedGame& game) {
  std::uint8_t weather = 2;
  if (game.restores.weather_participation == 0) {
    weather = 0;
  } else if (game.restores.weather_participation != 2 && game.restores.weather_levels) {
    weather = game.restores.weather_levels->rain > 0.2f ? 1 : 0;
  }
  return FarmlandReads{BlockReads(game), rain_query(game, IVec3{}, weather)};
}

SignalReads signal_reads(const LoadedGame& game) {
  // The placed chests and the open trapped ones go beside the blocks because whether a trapped
  // chest is open is kept in the game's chest state, and the signal rules need it to answer for
  // such a chest.
  return SignalReads{BlockReads(game), game.chests.placed, game.chests.open_trapped};
}

bool GameLootCheck::check_block_loot(std::string_view block_name, const NbtTag& components) const {
  // Only the presence of a result counts for the plan; what the loot services found is dropped
  // here.
  return game_.services.loot_services->check_block_loot(game_, block_name, components).has_value();
}

void GameChangeHooks::schedule_frosted_ice_tick(const IVec3& relative, std::int32_t delay) {
  game_.schedule_frosted_ice_tick(relative, delay);
}

BlockStateId GameChangeHooks::intern_block_state(BlockState state) {
  return game_.intern_block_state(std::move(state));
}

void GameChangeHooks::schedule_redstone_lamp_tick(const IVec3& relative) {
  game_.schedule_redstone_lamp_tick(relative);
}

// The qualification is needed: inside the class the plain name finds this member, which takes no
// argument, and hides the free function.
void GameChangeHooks::drain_block_changes() { loam::drain_block_changes(game_); }

BlockPlanReads block_plan_reads(const LoadedGame& game, const BannerLootCheck& loot_check) {
  // Keeps to a const game, so a plan can look at the pending changes and the random state but
  // cannot alter them through this context.
  return BlockPlanReads{BlockReads(game), game.changes, game.setup.random_sequences, game.randoms.world_random,
                        loot_check};
}

// Lists the sub-states a change may touch instead of handing over the game. What lies outside the
// list, such as interning a state or scheduling a tick, has to go through the hooks. The loot
// check must stay alive as long as the context, just like the hooks.
BlockWrites block_writes(LoadedGame& game, const BannerLootCheck& loot_check, BlockChangeHooks& hooks) {
  return BlockWrites{game.world,
                     game.blocks,
                     game.states,
                     game.installed,
                     game.changes,
                     game.residency.sculk,
                     game.heightmap,
                     game.rule_caches.light_change_memo,
                     game.randoms.world_random,
                     game.setup.random_sequences,
                     game.messages.warnings,
                     loot_check,
                     hooks};
}

// The game's members whose rules live with the blocks: each builds the narrow context its rule takes
// from the game's own sub-states and calls it.

std::pair<bool, BlockStateId> LoadedGame::full_chunk_block_at(const LoadedWorld& world, const IVec3& origin,
                                                              std::int32_t min_y, std::int32_t max_y,
                                                              const IVec3& offset, BlockStateId air) {
  // This form takes the world, origin and height range from its caller, so it can be asked about a
  // world that is not installed in a game; the member form below uses the game's own.
  return BlockReads::full_chunk_block_at(world, origin, min_y, max_y, offset, air);
}

std::pair<bool, BlockStateId> LoadedGame::full_chunk_block_at(const IVec3& offset) const {
  return BlockReads(*this).full_chunk_block_at(offset);
}

BlockStateId LoadedGame::block_at(const IVec3& position) const { return BlockReads(*this).block_at(position); }

bool LoadedGame::chunk_full_at(std::int32_t x, std::int32_t z) const { return BlockReads(*this).chunk_full_at(x, z); }

std::optional<IVec3> LoadedGame::relative_position(const IVec3& absolute) const {
  return BlockReads(*this).relative_position(absolute);
}

std::optional<std::uint8_t> LoadedGame::known_stairs_octants(BlockStateId id) const {
  return BlockReads(*this).known_stairs_octants(id);
}

std::optional<FluidState> LoadedGame::ticking_fluid(BlockStateId id) const {
  return BlockReads(*this).ticking_fluid(id);
}

std::uint8_t LoadedGame::falling_block_can_enter(const IVec3& relative) const {
  return replaceable::falling_block_can_enter(*this, relative);
}

FluidCell LoadedGame::fluid_cell_at(const IVec3& relative) const {
  return fluid_cells::cell_at(*this, rule_caches.fluid_cell_forms, relative);
}

void LoadedGame::record_block_light(const IVec3& absolute, std::uint8_t kind, std::uint8_t level) {
  // The light rules get the world and the change record alone, so they can neither schedule ticks
  // nor run block consequences through the game.
  relight::record_block_light(world, changes, absolute, kind, level);
}

void LoadedGame::relight_captured_range(const IVec3& absolute) {
  relight::relight_captured_range(world, changes, absolute);
}

void LoadedGame::relight_pending_block_light() { relight::relight_pending_block_light(world, changes); }

BlockSignal LoadedGame::block_signal_at(const IVec3& position, const IVec3& d) const {
  return redstone_signal::block_signal_at(signal_reads(*this), position, d);
}

SignalReading LoadedGame::redstone_signal_at(const IVec3& position, const IVec3& d) const {
  return redstone_signal::signal_at(signal_reads(*this), position, d);
}

std::optional<std::uint8_t> LoadedGame::leaves_distance_value(BlockStateId id) const {
  return leaves::distance_value(*this, id);
}

std::uint8_t LoadedGame::lamp_has_power(const IVec3& position) const {
  return redstone_lamp::has_power(signal_reads(*this), position);
}

BlockChange LoadedGame::plan_block_change(const IVec3& position, BlockStateId new_id, bool with_updates,
                                          bool replace_banner) const {
  // A named local, because the read context refers to it for the whole planning call. Nothing is
  // written here: the caller can look at the returned change, drop it if it is empty, or pass it
  // to commit_block_change.
  const GameLootCheck loot_check(*this);
  return pipeline::plan(block_plan_reads(*this, loot_check), position, new_id, with_updates, replace_banner);
}

void LoadedGame::commit_block_change(const IVec3& position, BlockStateId new_id, bool with_updates,
                                     BlockChange change) {
  // The loot check and the hooks are declared before the context that uses them, so they are
  // destroyed after it. Keep this order in the other members that build a BlockWrites.
  const GameLootCheck loot_check(*this);
  GameChangeHooks hooks(*this);
  BlockWrites writes = block_writes(*this, loot_check, hooks);
  // The plan is moved in and spent by this call. Position, state and the update flag are passed
  // again beside it, so the caller has to repeat the values it planned with.
  pipeline::commit(writes, position, new_id, with_updates, std::move(change));
}

bool LoadedGame::set_block_with_updates(const IVec3& position, BlockStateId new_id) {
  const GameLootCheck loot_check(*this);
  GameChangeHooks hooks(*this);
  BlockWrites writes = block_writes(*this, loot_check, hooks);
  return pipeline::set_with_updates(writes, position, new_id);
}

bool LoadedGame::place_block_with_event(const IVec3& position, BlockStateId new_id) {
  // The place event follows only a change that took effect. On false nothing is emitted, and a
  // caller such as use_item_on_block keeps the item in the hand.
  if (!set_block_with_updates(position, new_id)) return false;
  services.blocks->emit_block_place_event(*this, position, new_id);
  return true;
}

bool LoadedGame::ladder_chain_removable(const IVec3& position) const {
  const GameLootCheck loot_check(*this);
  return attached_support::ladder_chain_removable(block_plan_reads(*this, loot_check), position);
}

FarmlandStep LoadedGame::farmland_moisture_step(const IVec3& position) const {
  return farmland::moisture_step(farmland_reads(*this), position);
}

bool LoadedGame::farmland_needs_tick(std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                                     std::span<const std::uint64_t> cells) const {
  // The reads are built once for the whole span, so the cells of one section are judged under the
  // same weather.
  return farmland::needs_tick(farmland_reads(*this), chunk_x, chunk_z, section_y, cells);
}

bool LoadedGame::recompute_leaves_distance(const IVec3& position) {
  const GameLootCheck loot_check(*this);
  GameChangeHooks hooks(*this);
  BlockWrites writes = block_writes(*this, loot_check, hooks);
  return leaves::recompute_distance(writes, position);
}

void LoadedGame::update_redstone_lamp(const IVec3& position) {
  const GameLootCheck loot_check(*this);
  GameChangeHooks hooks(*this);
  BlockWrites writes = block_writes(*this, loot_check, hooks);
  // The lamp rule needs both sides: the signal reads to decide whether there is power, and the
  // writes to change the lamp.
  redstone_lamp::update(writes, signal_reads(*this), position);
}

void bubble_column_neighbour_update(LoadedGame& game, const IVec3& position, BlockStateId state) {
  if (bubble_columns::source_water_needs_tick(game, position, state))
    game.services.fluids->schedule_bubble_column_tick(game, position, kWaterColumnTick, kSourceWaterDelay);
}

// Interning reaches every per-state table of the game, so it stays with the game.
BlockStateId LoadedGame::intern_block_state(BlockState state) {
  // Looking first keeps a known state from copying a world that a client snapshot shares.
  if (const std::optional<BlockStateId> known = world.world->block_states.find(state)) return *known;
  // Interning can still return an existing id, so the table size before and after tells whether a
  // state was added. With 500 states before, a size of 501 means the tables must grow, while 500
  // means the id is already covered and is returned as it is.
  const std::size_t before = world.world->block_states.size();
  LoadedWorld& w = world_mut();
  const BlockStateId id = w.intern_state(std::move(state));
  if (w.block_states.size() == before) return id;
  // A new id that cannot be looked up would leave the tables out of step with the world, so this
  // stops the program rather than going on.
  if (w.state(id) == nullptr) fatal("new state is interned");
  // Must happen before the id leaves this function, since callers go straight on to place the
  // block and the rules index the per-state tables by it.
  spawn_chunks::extend_state_tables(*this);
  return id;
}

}  // namespace loam
