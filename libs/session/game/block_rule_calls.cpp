#include "session/game/block_rule_calls.h"

#include <utility>

#include "core/error.h"
#include "session/blocks/block_reads.h"
#include "session/blocks/fluid_cells.h"
#include "session/blocks/leaves.h"
#include "session/blocks/redstone_lamp.h"
#include "session/blocks/redstone_signal.h"
#include "session/blocks/relight.h"
#include "session/blocks/replaceable.h"
#include "session/game/loaded_game.h"

namespace loam {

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
  query.heightmaps = &*game.world.heightmaps;
  query.biomes = game.setup.precipitation_environment ? &**game.setup.precipitation_environment : nullptr;
  query.world = &*game.world.world;
  query.base = base;
  query.surface = game.opening_rules.has_skylight;
  query.weather = weather;
  return query;
}

SignalReads signal_reads(const LoadedGame& game) {
  return SignalReads{BlockReads(game), game.placed_chests, game.open_trapped_chests};
}

// The game's members whose rules live with the blocks: each builds the narrow context its rule takes
// from the game's own sub-states and calls it.

std::pair<bool, BlockStateId> LoadedGame::full_chunk_block_at(const LoadedWorld& world, const IVec3& origin,
                                                              std::int32_t min_y, std::int32_t max_y,
                                                              const IVec3& offset, BlockStateId air) {
  return BlockReads::full_chunk_block_at(world, origin, min_y, max_y, offset, air);
}

std::pair<bool, BlockStateId> LoadedGame::full_chunk_block_at(const IVec3& offset) const {
  return BlockReads(*this).full_chunk_block_at(offset);
}

BlockStateId LoadedGame::block_at(const IVec3& position) const { return BlockReads(*this).block_at(position); }

bool LoadedGame::chunk_full_at(std::int32_t x, std::int32_t z) const { return BlockReads(*this).chunk_full_at(x, z); }

std::optional<IVec3> LoadedGame::absolute_position(const IVec3& relative) const {
  return BlockReads(*this).absolute_position(relative);
}

std::optional<IVec3> LoadedGame::relative_position(const IVec3& absolute) const {
  return BlockReads(*this).relative_position(absolute);
}

bool LoadedGame::is_known_block(std::string_view name) const { return BlockReads(*this).is_known_block(name); }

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
  return fluid_cells::cell_at(*this, fluid_cell_forms, relative);
}

FluidCell LoadedGame::fluid_cell_of(bool loaded, BlockStateId id) const {
  return fluid_cells::cell_of(*this, fluid_cell_forms, loaded, id);
}

FluidCell LoadedGame::classify_fluid_cell(BlockStateId id) const { return fluid_cells::classify(*this, id); }

void LoadedGame::record_block_light(const IVec3& absolute, std::uint8_t kind, std::uint8_t level) {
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

// Interning reaches every per-state table of the game, so it stays with the game.
BlockStateId LoadedGame::intern_block_state(BlockState state) {
  // Looking first keeps a known state from copying a world that a client snapshot shares.
  if (const std::optional<BlockStateId> known = world.world->block_states.find(state)) return *known;
  const std::size_t before = world.world->block_states.size();
  LoadedWorld& w = world_mut();
  const BlockStateId id = w.intern_state(std::move(state));
  if (w.block_states.size() == before) return id;
  if (w.state(id) == nullptr) fatal("new state is interned");
  extend_state_tables();
  return id;
}

}  // namespace loam
