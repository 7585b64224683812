/*
 * Sorts block states into the cell forms the fluid simulation works with. A lookup by position
 * reads the block and goes through fluid_cell_of, which keeps one result per state id and calls
 * classify_fluid_cell only for ids it has not yet seen. The results depend on two installed
 * tables, so the cache is tied to the tables it was filled from.
 */
#include "session/blocks/fluid_cells.h"

#include "session/blocks/attached_support.h"
#include "session/blocks/leaves.h"
#include "session/blocks/shared_queries.h"
#include "session/game/loaded_game.h"
#include "world/block_traits.h"
#include "world/collision.h"
#include "world/fluid_bubble.h"

namespace loam {
namespace {

using Form = FluidCell::Form;

bool waterlogged_true(const BlockState& state) {
  const auto it = state.properties.find("waterlogged");
  return it != state.properties.end() && it->second == "true";
}

}  // namespace

// Only the name is tested here; the classifier also demands empty properties and membership in the
// washed-away set.
bool is_washable_plant_name(std::string_view name) {
  const NamedBlock block = block_traits::named_block(name);
  return block == NamedBlock::Fern || block == NamedBlock::DeadBush || block == NamedBlock::ShortGrass;
}

FluidCell LoadedGame::fluid_cell_at(const IVec3& relative) const {
  const auto [loaded, id] = full_chunk_block_at(relative);
  return fluid_cell_of(loaded, id);
}

FluidCell LoadedGame::fluid_cell_of(bool loaded, BlockStateId id) const {
  if (!loaded) return FluidCell::blocked();
  FluidCellForms& forms = fluid_cell_forms;
  const IdTextSet* asset_ids = installed.blockstate_asset_ids ? installed.blockstate_asset_ids->get() : nullptr;
  const IdTextSet* washed = installed.washed_away_blocks ? installed.washed_away_blocks->get() : nullptr;
  // A change of either table makes every stored answer stale. Clearing the known flags is enough,
  // because a cell is read only once its flag is set again.
  if (forms.asset_ids != asset_ids || forms.washed != washed) {
    forms.known.assign(forms.known.size(), false);
    forms.asset_ids = asset_ids;
    forms.washed = washed;
  }
  // Both arrays grow together, so an id that fits one fits the other; id 10 on an empty cache
  // makes 11 slots.
  if (id >= forms.known.size()) {
    forms.known.resize(std::size_t{id} + 1, false);
    forms.cells.resize(std::size_t{id} + 1, FluidCell::blocked());
  }
  if (!forms.known[id]) {
    forms.cells[id] = classify_fluid_cell(id);
    forms.known[id] = true;
  }
  return forms.cells[id];
}

// The order of the tests matters, as the first match wins. Specific forms come first, then the
// catch-all for remaining fluid holders, then the full cube, and whatever is left blocks the
// fluid.
FluidCell LoadedGame::classify_fluid_cell(BlockStateId id) const {
  const BlockState* state = world.world->state(id);
  if (state == nullptr) return FluidCell::blocked();
  const std::string& name = state->name;
  const auto& properties = state->properties;
  const BlockTraits traits = states.traits_of(id, *state);
  std::optional<FluidState> fluid;
  // Stays empty both for an id beyond the fluid table and for one recorded with no fluid, so the
  // tests below need only one check.
  if (id < states.fluids.size() && states.fluids[id].fluid != FluidState::Fluid::None) fluid = states.fluids[id];

  if (traits.has(BlockFlag::Air)) return FluidCell::empty();
  if (is_washable_plant_name(name) && properties.empty() && installed.washed_away_blocks &&
      (*installed.washed_away_blocks)->contains(name))
    return FluidCell::empty();
  if (traits.has(BlockFlag::FluidBlock) && fluid) return FluidCell::of_fluid(*fluid);
  if (fluid && fluid::bubble_column_drag(*state) != OptionalBool::None)
    return FluidCell::holding(Form::BubbleColumn, *fluid);
  // Copper grates and leaves count as sealed water only while they hold a fluid; dry ones go on to
  // the later tests.
  if (fluid && copper_grate_name(name)) return FluidCell::holding(Form::SealedWater, *fluid);
  if (fluid && leaves_state_info(*state).valid) return FluidCell::holding(Form::SealedWater, *fluid);
  const OptionalBool fence = collision::fence_family(*state);
  // A True answer without a recorded fluid matches neither fence line and goes on to the later
  // tests.
  if (fence == OptionalBool::True && fluid) return FluidCell::holding(Form::WetFence, *fluid);
  if (fence == OptionalBool::False) return FluidCell::dry_fence();
  if (const std::optional<LadderProps> ladder = collision::ladder_props(*state)) {
    // A ladder whose wall direction cannot be told is not given the ladder form.
    if (const std::optional<IVec3> wall = ladder_support_direction(*state))
      return FluidCell::ladder(ladder->waterlogged, *wall);
  }
  if (traits.has(BlockFlag::Chest) && id < states.collision_shapes.size() && states.collision_shapes[id])
    return FluidCell::chest(waterlogged_true(*state));
  // A half of 2 means the state is no single slab and moves on; 1 and 0 become the flag passed to
  // the slab cell.
  if (const std::uint8_t half = slab_half(installed.blockstate_asset_ids, *state); half != 2)
    return FluidCell::slab(half == 1, waterlogged_true(*state));
  if (const std::optional<std::uint8_t> octants = known_stairs_octants(id))
    return FluidCell::stairs(*octants, waterlogged_true(*state));
  if (fluid) return FluidCell::blocked();  // a fluid holder the simulation has no form for
  // Only a single box filling the whole unit cube counts as full; a cube made up of several boxes
  // ends as blocked.
  if (id < states.collision_shapes.size() && states.collision_shapes[id] && states.collision_shapes[id]->size() == 1 &&
      states.collision_shapes[id]->front() == ShapeBox{0, 0, 0, 1, 1, 1})
    return FluidCell::full();
  return FluidCell::blocked();
}

}  // namespace loam
