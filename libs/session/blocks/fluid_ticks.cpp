#include "session/blocks/fluid_ticks.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "session/blocks/fluid_cells.h"
#include "session/game/fluid_ticks.h"
#include "session/game/loaded_game.h"
#include "session/residency/neighbour_ticks.h"

namespace loam {
namespace {

using Kind = FluidWrite::Kind;
using Form = FluidCell::Form;

bool is_waterlog(Kind kind) { return kind >= Kind::WaterlogSlab; }

// Whether the cell is still the dry target the write was planned for.
bool waterlog_target_unchanged(const FluidWrite& write, const FluidCell& cell) {
  switch (write.kind) {
    case Kind::WaterlogSlab: return cell.form == Form::Slab && !cell.waterlogged && cell.top == write.top;
    case Kind::WaterlogStairs: return cell.form == Form::Stairs && !cell.waterlogged && cell.octants == write.octants;
    case Kind::WaterlogChest: return cell.form == Form::Chest && !cell.waterlogged;
    case Kind::WaterlogFence: return cell.form == Form::DryFence;
    case Kind::WaterlogLadder: return cell.form == Form::Ladder && !cell.waterlogged && cell.wall() == write.wall;
    default: return false;
  }
}

}  // namespace

FluidCell GameFluidContext::cell_at(const IVec3& position) { return game_.fluid_cell_at(position); }

void GameFluidContext::schedule_fluid_tick(const IVec3& position, const FluidState& fluid, std::uint64_t delay) {
  const std::uint64_t bounded = std::min<std::uint64_t>(delay, std::numeric_limits<std::int32_t>::max());
  game_.services.fluids->schedule_fluid_tick(game_, position, fluid, static_cast<std::int32_t>(bounded));
}

bool GameFluidContext::apply_fluid_write(const FluidWrite& write) {
  return game_.apply_fluid_write(write, fluid_kind, env);
}

Lcg48Random& GameFluidContext::world_random() { return game_.randoms.world_random; }

namespace fluid_ticks {

FluidTickOutcome run_tick(LoadedGame& game, const FluidEnvironment& environment, const IVec3& relative) {
  const FluidEnv env{environment.water_source_conversion, environment.lava_source_conversion, environment.fast_lava};
  GameFluidContext context(game, env, environment.fluid.fluid);
  const FluidTickResult result = fluid_sim::tick_fluid_at(context, relative, environment.fluid, env);
  return FluidTickOutcome{result == FluidTickResult::Done, result == FluidTickResult::Done && context.write_failed};
}

}  // namespace fluid_ticks

BlockStateId LoadedGame::fluid_block_state(const FluidState& fluid) {
  const int level = fluid.source ? 0 : (8 - fluid.amount) + (fluid.falling ? 8 : 0);
  const char* name = fluid.fluid == FluidState::Fluid::Lava ? "voxelmoor:lava" : "voxelmoor:water";
  return intern_block_state(BlockState{name, {{"level", std::to_string(level)}}});
}

bool LoadedGame::apply_fluid_write(const FluidWrite& write, FluidState::Fluid ticked, const FluidEnv& env) {
  const IVec3& y = write.position;
  BlockStateId target = blocks.air;
  std::optional<BlockStateId> washed;
  switch (write.kind) {
    case Kind::RemoveFluid: break;
    case Kind::SetFluid: {
      target = fluid_block_state(write.fluid);
      const auto [loaded, id] = full_chunk_block_at(y);
      const BlockState* plant = loaded ? world.world->state(id) : nullptr;
      if (plant && is_washable_plant_name(plant->name) && plant->properties.empty() && installed.washed_away_blocks &&
          (*installed.washed_away_blocks)->contains(plant->name))
        washed = id;
      break;
    }
    case Kind::Solidify: target = mixing_result_state(write.mixing_result); break;
    default: {
      if (!waterlog_target_unchanged(write, fluid_cell_at(y))) return true;
      const auto [loaded, id] = full_chunk_block_at(y);
      const BlockState* dry = loaded ? world.world->state(id) : nullptr;
      if (dry == nullptr) return true;
      BlockState wet = *dry;
      wet.properties["waterlogged"] = "true";
      target = intern_block_state(std::move(wet));
      break;
    }
  }

  const std::optional<IVec3> absolute = neighbour_ticks::checked_sum(world.origin, y);
  if (washed && ticked == FluidState::Fluid::Water) {
    BlockChange plan = plan_block_change(y, target, true, false);
    if (plan.empty()) return false;
    Result<BlockLootRoll> loot = services.blocks->roll_block_loot(*this, *washed, std::nullopt, false);
    if (!loot) return false;
    if (absolute) services.loot_services->drop_block_loot(*this, *absolute, std::nullopt, std::move(loot->stacks));
    commit_block_change(y, target, true, std::move(plan));
  } else if (washed) {
    // The event goes first so the commit's consequences see it; a refused plan takes it back.
    std::optional<std::optional<LavaExtinguishEvent>> pushed;
    if (absolute) pushed = push_lava_extinguish(*absolute);
    BlockChange plan = plan_block_change(y, target, true, false);
    if (plan.empty()) {
      if (pushed) queues.lava_mix.take_back(std::move(*pushed));
      return false;
    }
    commit_block_change(y, target, true, std::move(plan));
  } else {
    BlockChange plan = plan_block_change(y, target, true, false);
    if (plan.empty()) return false;
    commit_block_change(y, target, true, std::move(plan));
  }

  if (ticked == FluidState::Fluid::Lava && write.kind == Kind::Solidify && write.mixing_result == kMixStone && absolute)
    push_lava_extinguish(*absolute);
  if (is_waterlog(write.kind)) {
    if (const std::optional<FluidState> fluid = ticking_fluid(target)) {
      const std::int32_t delay = fluid->fluid != FluidState::Fluid::Lava ? kWaterTickDelay
                                 : env.fast_lava != 0                    ? kFastLavaTickDelay
                                                                         : kLavaTickDelay;
      services.fluids->schedule_fluid_tick(*this, y, *fluid, delay);
    }
  }
  return true;
}

}  // namespace loam
