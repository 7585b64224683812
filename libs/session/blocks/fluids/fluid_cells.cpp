/*
 * Turns block states into the cells the fluid simulation works on and remembers the answer for
 * each state id. cell_at reads a block and hands it to cell_of, which returns the remembered cell
 * or asks classify for an id it does not know yet. classify is an ordered list of tests where the
 * first match wins, and a state that matches none is blocked.
 */
#include "session/blocks/fluids/fluid_cells.h"

#include "session/blocks/changes/attached_support.h"
#include "session/blocks/changes/shared_queries.h"
#include "session/blocks/records/leaves_state.h"
#include "world/block_traits.h"
#include "world/collision.h"
#include "world/fluid_bubble.h"

namespace loam {
namespace {

using Form = FluidCell::Form;

// A state without the property counts as dry.
bool waterlogged_true(const BlockState& state) {
  const auto it = state.properties.find("waterlogged");
  return it != state.properties.end() && it->second == "true";
}

}  // namespace

namespace fluid_cells {

FluidCell cell_at(const BlockReads& reads, FluidCellForms& forms, const IVec3& relative) {
  const auto [loaded, id] = reads.full_chunk_block_at(relative);
  return cell_of(reads, forms, loaded, id);
}

FluidCell cell_of(const BlockReads& reads, FluidCellForms& forms, bool loaded, BlockStateId id) {
  // No cell is stored here, as the id of an unread block says nothing.
  if (!loaded) return FluidCell::blocked();
  const IdTextSet* asset_ids =
      reads.installed.blockstate_asset_ids ? reads.installed.blockstate_asset_ids->get() : nullptr;
  const IdTextSet* washed = reads.installed.washed_away_blocks ? reads.installed.washed_away_blocks->get() : nullptr;
  // The tables are compared by address, so installing, replacing or removing either one forgets
  // the known cells. The old cells stay in place and are overwritten when next asked for.
  if (forms.asset_ids != asset_ids || forms.washed != washed) {
    forms.known.assign(forms.known.size(), false);
    forms.asset_ids = asset_ids;
    forms.washed = washed;
  }
  // Both lists grow together to id + 1 entries: id 9 with 4 entries makes 10. The new ones are
  // marked unknown, so the blocked filler is never returned as an answer.
  if (id >= forms.known.size()) {
    forms.known.resize(std::size_t{id} + 1, false);
    forms.cells.resize(std::size_t{id} + 1, FluidCell::blocked());
  }
  if (!forms.known[id]) {
    forms.cells[id] = classify(reads, id);
    forms.known[id] = true;
  }
  return forms.cells[id];
}

FluidCell classify(const BlockReads& reads, BlockStateId id) {
  const BlockState* state = reads.world.world->state(id);
  if (state == nullptr) return FluidCell::blocked();
  const std::string& name = state->name;
  const auto& properties = state->properties;
  const BlockTraits traits = reads.world.world->traits(id);
  // An id past the cache and a cached None both leave this empty, so the tests below need only one
  // check.
  std::optional<FluidState> fluid;
  if (id < reads.states.fluids.size() && reads.states.fluids[id].fluid != FluidState::Fluid::None)
    fluid = reads.states.fluids[id];

  if (traits.has(BlockFlag::Air)) return FluidCell::empty();
  // A short plant with properties, or one missing from the table, goes on to the later tests.
  if (traits.is(BlockGroup::ShortPlant) && properties.empty() && reads.installed.washed_away_blocks &&
      (*reads.installed.washed_away_blocks)->contains(name))
    return FluidCell::empty();
  if (traits.has(BlockFlag::FluidBlock) && fluid) return FluidCell::of_fluid(*fluid);
  if (fluid && fluid::bubble_column_drag(*state, traits) != OptionalBool::None)
    return FluidCell::holding(Form::BubbleColumn, *fluid);
  if (fluid && traits.has(BlockFlag::CopperGrate)) return FluidCell::holding(Form::SealedWater, *fluid);
  if (fluid && leaves_state_info(*state).valid) return FluidCell::holding(Form::SealedWater, *fluid);
  // Three answers: False is a dry fence, True is a wet one only if the state has a fluid, and the
  // rest moves on.
  const OptionalBool fence = collision::fence_family(*state, traits);
  if (fence == OptionalBool::True && fluid) return FluidCell::holding(Form::WetFence, *fluid);
  if (fence == OptionalBool::False) return FluidCell::dry_fence();
  if (const std::optional<LadderProps> ladder = collision::ladder_props(*state)) {
    if (const std::optional<IVec3> wall = ladder_support_direction(*state))
      return FluidCell::ladder(ladder->waterlogged, *wall);
  }
  if (traits.has(BlockFlag::Chest) && id < reads.states.collision_shapes.size() && reads.states.collision_shapes[id])
    return FluidCell::chest(waterlogged_true(*state));
  if (const SlabHalf half = slab_half(reads.installed.blockstate_asset_ids, *state, traits); half != SlabHalf::Neither)
    return FluidCell::slab(half == SlabHalf::Top, waterlogged_true(*state));
  if (const std::optional<std::uint8_t> octants = reads.known_stairs_octants(id))
    return FluidCell::stairs(*octants, waterlogged_true(*state));
  // Has to stay ahead of the cube test, which looks at the shape alone and would call a fluid
  // holder with a cube shape full.
  if (fluid) return FluidCell::blocked();  // a fluid holder the simulation has no form for
  // Only a single box over the whole block counts; two half boxes that fill it together end up
  // blocked.
  if (id < reads.states.collision_shapes.size() && reads.states.collision_shapes[id] &&
      reads.states.collision_shapes[id]->size() == 1 &&
      reads.states.collision_shapes[id]->front() == ShapeBox{0, 0, 0, 1, 1, 1})
    return FluidCell::full();
  return FluidCell::blocked();
}

}  // namespace fluid_cells
}  // namespace loam
