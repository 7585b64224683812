// Interim: the least of the neighbour-scheduling, light-test and tick-helper routines that the world
// phases call, until that work lands and replaces this file.
#include "session/game/loaded_game.h"

namespace loam {
namespace {

// Turns an origin-relative cell into world coordinates, or nothing if an axis leaves 32 bits: x
// 2147483647 with origin x 1 gives no cell, where plain addition would be undefined.
std::optional<IVec3> absolute_cell(const LoadedGame& game, const IVec3& relative) {
  IVec3 out;
  const IVec3& o = game.world.origin;
  if (__builtin_add_overflow(relative.x, o.x, &out.x) || __builtin_add_overflow(relative.y, o.y, &out.y) ||
      __builtin_add_overflow(relative.z, o.z, &out.z))
    return std::nullopt;
  return out;
}

}  // namespace

// An empty answer means the light is not known: changes are still pending, or the cell's chunk is
// absent or unlit. A known level is always returned with the verdict, so level 7 against threshold
// 9 gives `{false, 7}`, distinct from an empty answer.
LightAnswer LoadedGame::light_level_at_least(const IVec3& relative, std::uint8_t threshold) const {
  if (services.light->sky_light_pending(*this) || !services.light->pending_light_changes(*this).empty()) return {};
  const std::optional<IVec3> at = absolute_cell(*this, relative);
  if (!at) return {};
  const auto chunk = world.world->chunks.find(chunk_of(*at));
  if (chunk == world.world->chunks.end() || !chunk->second->light_on) return {};
  const std::optional<std::uint8_t> sky = world.world->light_at(at->x, at->y, at->z, 1);
  if (!sky) return {};
  return LightAnswer{*sky >= threshold, *sky};
}

bool LoadedGame::probe_leaf_decay(std::int32_t, std::int32_t, std::int8_t, std::span<const std::uint64_t>) {
  return false;
}

// Goes by block name as well as by fluid, so another block whose state merely contains water
// returns false. The bound on `id` guards the per-state table, which is indexed directly.
bool LoadedGame::schedule_water_tick_at(const IVec3& relative) {
  const std::optional<IVec3> at = absolute_cell(*this, relative);
  if (!at || !chunk_full_at(at->x, at->z)) return false;
  const BlockStateId id = block_at(*at);
  const BlockState* state = world.world->state(id);
  if (!state || (state->name != "voxelmoor:water" && state->name != "voxelmoor:lava") || id >= states.fluids.size() ||
      states.fluids[id].fluid != FluidState::Fluid::Water)
    return false;
  schedule_fluid_tick(relative, states.fluids[id], 5);
  return true;
}

void LoadedGame::notify_neighbour_ticks(const IVec3&, bool) {}

bool LoadedGame::plan_and_commit_block_change(const IVec3& relative, BlockStateId state, std::uint8_t flags) {
  // `flags` counts only as zero or nonzero. A refused plan leaves the world untouched and returns
  // false.
  const std::optional<BlockChange> plan = services.blocks->plan_block_change(*this, relative, state, flags != 0, false);
  if (!plan) return false;
  services.blocks->commit_block_change(*this, relative, state, flags != 0, *plan);
  return true;
}

void LoadedGame::schedule_fluid_tick(const IVec3& relative, const FluidState& fluid, std::int32_t delay) {
  const std::optional<IVec3> at = absolute_cell(*this, relative);
  if (!at) return;
  TickQueues& q = scheduled.queues;
  // Taken before the duplicate check, so a refused duplicate still uses up an order number.
  const std::int64_t order = q.next_sub_tick++;
  const FluidTickPayload payload{*at, fluid.fluid == FluidState::Fluid::Lava, fluid.source};
  // A payload already pending keeps its first due time. The source flag is part of the payload,
  // along with the cell and the fluid.
  if (!q.fluid.payloads.insert(payload).second) return;
  // With the clock at 100 and a delay of 5 the key is due at 105.
  q.fluid.queue.insert_or_assign(TickKey{tick_clock() + delay, 0, order, q.fluid_insertion_counter++}, payload);
}

void LoadedGame::push_entities_out_of_blocks(const IVec3&) {}

// Judges the state passed in and does not read the cell, so unlike `schedule_water_tick_at` it
// makes no check that the chunk is full.
void LoadedGame::recheck_fluid_source(const IVec3& relative, BlockStateId state) {
  const BlockState* s = world.world->state(state);
  if (!s || (s->name != "voxelmoor:water" && s->name != "voxelmoor:lava") || state >= states.fluids.size() ||
      states.fluids[state].fluid != FluidState::Fluid::Water)
    return;
  schedule_fluid_tick(relative, states.fluids[state], 5);
}

}  // namespace loam
