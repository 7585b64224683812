/*
 * Schedules follow-up ticks for the blocks round a changed cell, commits planned block changes and
 * builds the start record of a new falling block. Positions arrive relative to the world origin:
 * the tick methods add the origin to read the block, then hand the relative position to the
 * schedulers. A cell whose position overflows or whose block cannot be read is passed over without
 * an error.
 */
#include "session/residency/neighbour_ticks.h"

#include <span>
#include <utility>

#include "core/checked_position.h"
#include "platform/fs.h"
#include "session/game/loaded_game.h"
#include "world/block_traits.h"

namespace loam {
namespace {

// The block at a world position as the tick runner reads it: none when its chunk is not resident and
// full, or when the stored id is unknown; air outside the build height or where nothing is stored.
std::optional<BlockStateId> runnable_block(const LoadedGame& game, const IVec3& at) {
  if (!game.chunk_full_at(at.x, at.z)) return std::nullopt;
  const BlockStateId id = game.block_at(at);
  // Callers use the id to look up the block's state and traits without testing it again, so this
  // range test has to come first.
  if (id >= game.world.world->block_states.size()) return std::nullopt;
  return id;
}

FluidState fluid_of(const LoadedGame& game, BlockStateId id) {
  return id < game.states.fluids.size() ? game.states.fluids[id] : FluidState{};
}

}  // namespace

bool LoadedGame::schedule_water_tick_at(const IVec3& relative) {
  const std::optional<IVec3> at = checked_add(world.origin, relative);
  if (!at) return false;
  const std::optional<BlockStateId> id = runnable_block(*this, *at);
  if (!id) return false;
  const FluidState fluid = fluid_of(*this, *id);
  // Both tests must pass, so a block that holds water in its fluid state but lacks the FluidBlock
  // flag gets no tick.
  if (!world.world->traits(*id).has(BlockFlag::FluidBlock) || fluid.fluid != FluidState::Fluid::Water) return false;
  schedule_fluid_tick(relative, fluid, 5);
  return true;
}

void LoadedGame::notify_neighbour_ticks(const IVec3& relative, bool admit_flowing) {
  for (const IVec3& step : kNeighbourOffsets) {
    const std::optional<IVec3> neighbour = checked_add(relative, step);
    if (!neighbour) continue;
    const std::optional<IVec3> at = checked_add(world.origin, *neighbour);
    if (!at) continue;
    const std::optional<BlockStateId> id = runnable_block(*this, *at);
    if (!id) continue;
    const std::string& name = world.world->state(*id)->name;
    if (const std::optional<std::uint8_t> kind = neighbour_ticks::falling_kind(name))
      services.blocks->schedule_block_tick_of_kind(*this, *neighbour, *kind);
    const FluidState fluid = fluid_of(*this, *id);
    // This test does not depend on the falling test above, so one neighbour may get both ticks.
    // Without admit_flowing, flowing water is left alone and source water is still scheduled.
    if (world.world->traits(*id).has(BlockFlag::FluidBlock) && fluid.fluid == FluidState::Fluid::Water &&
        (admit_flowing || fluid.source))
      schedule_fluid_tick(*neighbour, fluid, 5);
  }
}

bool LoadedGame::plan_and_commit_block_change(const IVec3& relative, BlockStateId state, std::uint8_t flags) {
  std::optional<BlockChange> plan = services.blocks->plan_block_change(*this, relative, state, flags != 0, false);
  if (!plan) return false;
  // The plan is moved into the commit and must not be read afterwards.
  services.blocks->commit_block_change(*this, relative, state, flags != 0, std::move(*plan));
  return true;
}

FallingBlockStart FallingBlock::new_spawn(const IVec3& origin, const DVec3& position) {
  EntityUuid bytes{};
  platform::random_bytes(std::span<std::uint8_t>(bytes));
  // Marks the random bytes as a version 4 UUID: the high half of byte 6 becomes 4 and the top two
  // bits of byte 8 become binary 10. A byte of 0xFF turns into 0x4F in the first case and 0xBF in
  // the second.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  FallingBlockStart start;
  start.position = position;
  start.chunks = {chunk_of(origin)};
  start.origin = origin;
  start.identity = bytes;
  return start;
}

}  // namespace loam
