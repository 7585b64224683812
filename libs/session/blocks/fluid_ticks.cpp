#include "session/blocks/fluid_ticks.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>

#include "core/checked_position.h"
#include "session/blocks/fluid_cells.h"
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

GameFluidContext::GameFluidContext(LoadedGame& game, FluidEnv env, FluidState::Fluid fluid_kind)
    : FluidSimContext(env, fluid_kind), game_(game), reads_(game.full_chunk_reader()) {
  check_forms();
}

void GameFluidContext::check_forms() {
  const FluidCellForms& forms = game_.fluid_cell_forms;
  const auto& asset_ids = game_.installed.blockstate_asset_ids;
  const auto& washed = game_.installed.washed_away_blocks;
  forms_current_ =
      forms.asset_ids == (asset_ids ? asset_ids->get() : nullptr) && forms.washed == (washed ? washed->get() : nullptr);
}

FluidCell GameFluidContext::cell_at(const IVec3& position) {
  const auto [loaded, id] = reads_.block_at(position);
  if (!loaded) return FluidCell::blocked();
  // The classified states first, without `fluid_cell_of`'s checks of the installed tables, which
  // `check_forms` made.
  const FluidCellForms& forms = game_.fluid_cell_forms;
  if (forms_current_ && id < forms.known.size() && forms.known[id]) return forms.cells[id];
  const FluidCell cell = game_.fluid_cell_of(true, id);
  check_forms();
  return cell;
}

void GameFluidContext::cells_along_x(const IVec3& start, std::size_t count, FluidCell* out) {
  constexpr std::size_t kBatch = 16;
  std::array<std::pair<bool, BlockStateId>, kBatch> blocks;
  for (std::size_t done = 0; done < count; done += kBatch) {
    const std::size_t n = std::min(kBatch, count - done);
    reads_.blocks_along_x({start.x + static_cast<std::int32_t>(done), start.y, start.z}, n, blocks.data());
    for (std::size_t i = 0; i < n; ++i) {
      const auto [loaded, id] = blocks[i];
      const FluidCellForms& forms = game_.fluid_cell_forms;
      if (!loaded) {
        out[done + i] = FluidCell::blocked();
      } else if (forms_current_ && id < forms.known.size() && forms.known[id]) {
        out[done + i] = forms.cells[id];
      } else {
        out[done + i] = game_.fluid_cell_of(true, id);
        check_forms();
      }
    }
  }
}

void GameFluidContext::schedule_fluid_tick(const IVec3& position, const FluidState& fluid, std::uint64_t delay) {
  const std::uint64_t bounded = std::min<std::uint64_t>(delay, std::numeric_limits<std::int32_t>::max());
  game_.services.fluids->schedule_fluid_tick(game_, position, fluid, static_cast<std::int32_t>(bounded));
  // The rules behind the service may have changed the world.
  reads_ = game_.full_chunk_reader();
  check_forms();
}

bool GameFluidContext::apply_fluid_write(const FluidWrite& write) {
  const bool applied = game_.apply_fluid_write(write, fluid_kind, env);
  reads_ = game_.full_chunk_reader();
  check_forms();
  return applied;
}

Lcg48Random& GameFluidContext::world_random() { return game_.randoms.world_random; }

namespace fluid_ticks {

std::string tick_name(bool lava, bool source) {
  if (lava) return source ? "voxelmoor:lava" : "voxelmoor:flowing_lava";
  return source ? "voxelmoor:water" : "voxelmoor:flowing_water";
}

FluidTickOutcome run_tick(LoadedGame& game, const FluidEnvironment& environment, const IVec3& relative) {
  const FluidEnv env{environment.water_source_conversion, environment.lava_source_conversion, environment.fast_lava};
  GameFluidContext context(game, env, environment.fluid.fluid);
  const FluidTickResult result = fluid_sim::tick_fluid_at(context, relative, environment.fluid, env);
  return FluidTickOutcome{result == FluidTickResult::Done, result == FluidTickResult::Done && context.write_failed};
}

}  // namespace fluid_ticks

BlockStateId LoadedGame::fluid_block_state(const FluidState& fluid) {
  const int level = fluid.source ? 0 : (8 - fluid.amount) + (fluid.falling ? 8 : 0);
  const bool lava = fluid.fluid == FluidState::Fluid::Lava;
  const char* name = lava ? "voxelmoor:lava" : "voxelmoor:water";
  // Every fluid write asks this; building and looking up the state each time would cost more than the
  // rest of the write.
  std::optional<BlockStateId>* known = nullptr;
  if (level >= 0 && level < 16) {
    known = &fluid_state_ids.ids[static_cast<std::size_t>(level + (lava ? 16 : 0))];
    if (fluid_state_ids.registry == world.world->block_states.instance() && *known) return **known;
  }
  const BlockStateId id = intern_block_state(BlockState{name, {{"level", std::to_string(level)}}});
  if (known) {
    // Interning may have copied the world, and with it the registry.
    if (fluid_state_ids.registry != world.world->block_states.instance()) {
      fluid_state_ids = FluidStateIds{};
      fluid_state_ids.registry = world.world->block_states.instance();
    }
    fluid_state_ids.ids[static_cast<std::size_t>(level + (lava ? 16 : 0))] = id;
  }
  return id;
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

  const std::optional<IVec3> absolute = checked_add(world.origin, y);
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
