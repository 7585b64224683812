/*
 * Stages a change between water and bubble column states without touching the world.
 * update_bubble_column checks the old and new state, records the new one, then walks the six
 * neighbours and appends the fluid and column ticks that the runner applies in list order. Reads
 * go through the staging, so a later step sees what an earlier one staged. source_water_needs_tick
 * stands apart: it works on the world's own blocks and the cached fluid states, and only answers
 * yes or no.
 */
#include "session/blocks/fluids/bubble_columns.h"

#include <array>
#include <limits>
#include <string>

#include "core/checked_position.h"
#include "session/residency/neighbour_ticks.h"
#include "world/block_traits.h"
#include "world/fluid_bubble.h"

namespace loam {
namespace {

constexpr std::int32_t kNeighbourColumnDelay = 5;

constexpr IVec3 kDown{0, -1, 0};
constexpr IVec3 kUp{0, 1, 0};
constexpr std::array<IVec3, 6> kNeighbours = {{{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}}};

// Neighbours a column may stand beside without reacting to it, when they carry no properties.
bool is_quiet_neighbour(std::string_view name) {
  return block_traits::named_any(name, {NamedBlock::Air, NamedBlock::CaveAir, NamedBlock::VoidAir, NamedBlock::Stone,
                                        NamedBlock::Glass, NamedBlock::SoulSand, NamedBlock::MagmaBlock});
}

Error unsupported_neighbour(std::string_view name) {
  return Error::msg("unsupported bubble neighbor " + std::string(name));
}

}  // namespace

// ---- staging ----

Result<BlockState> BubbleStaging::support_state(const IVec3& relative) const {
  // Taking 1 from the lowest 32-bit y would overflow a signed integer, so that position fails
  // before the subtraction.
  if (relative.y == std::numeric_limits<std::int32_t>::min()) return fail("bubble support position overflow");
  return state_at(IVec3{relative.x, relative.y - 1, relative.z});
}

Result<void> BubbleStaging::push(BubbleChange change) {
  // The 65536th change still fits; the next one fails and leaves the list as it was.
  if (changes.size() >= kBubbleStagingLimit) return fail("bubble update exceeds staging limit");
  changes.push_back(std::move(change));
  return {};
}

Result<void> BubbleStaging::stage_source_water_tick(const IVec3& relative, const FluidState& fluid,
                                                    std::string_view block_name) {
  // Flowing water, tags that keep columns out of water and any other support are ordinary cases:
  // they succeed with nothing staged.
  if (!fluid.source || !tags.can_occupy_water() || !tags.is_column_source(block_name)) return {};
  return push(
      BubbleChange{BubbleChange::Kind::ColumnTick, relative, {}, {}, ColumnTickBlock::Water, kSourceWaterDelay});
}

namespace bubble_columns {

Result<FluidState> water_state_level(const BlockState& state) {
  // Water with a second property is refused rather than read as plain water.
  if (!block_traits::is_named(state.name, NamedBlock::Water) || state.properties.size() != 1 ||
      !state.properties.contains("level"))
    return fail("unsupported water state");
  const Result<FluidState> fluid = state.fluid_state();
  if (!fluid || fluid->fluid == FluidState::Fluid::None) return fail("water fluid state is unavailable");
  return *fluid;
}

Result<void> require_bubble_column_drag(const BlockState& state) {
  if (fluid::bubble_column_drag(state) == OptionalBool::None) return fail("unsupported bubble column state");
  return {};
}

Result<bool> update_bubble_column(BubbleStaging& staging, const IVec3& position, const BlockState& state) {
  const BlockState current = LOAM_TRY(staging.state_at(position));
  // Tested ahead of the form and height checks, so a position that already holds the state stages
  // nothing and cannot fail on them.
  if (current == state) return false;
  if (block_traits::is_named(current.name, NamedBlock::Water)) {
    LOAM_TRY(bubble_columns::water_state_level(current));
  } else if (block_traits::is_named(current.name, NamedBlock::BubbleColumn)) {
    LOAM_TRY(require_bubble_column_drag(current));
  } else {
    return fail("unsupported bubble replacement " + current.name);
  }

  const BlockReads& reads = staging.reads;
  const std::optional<IVec3> world_position = world_from_local(reads.world, position);
  if (!world_position) return fail("bubble block position overflow");
  // The height limits are in world coordinates, hence the conversion above. The top is exclusive:
  // with a top of 320, y 319 passes and 320 fails.
  if (world_position->y < reads.world.min_y || world_position->y >= reads.world.top)
    return fail("bubble update outside build height");

  const bool to_water = block_traits::is_named(state.name, NamedBlock::Water);
  std::optional<FluidState> water;
  if (to_water) {
    water = LOAM_TRY(bubble_columns::water_state_level(state));
  } else {
    LOAM_TRY(require_bubble_column_drag(state));
  }

  // First write to the staging; the checks of both states and of the height come before it, so a
  // refusal there stages nothing. It must also come before the neighbour walk, where the column
  // above reads this position as its support and has to see the new state.
  staging.staged.insert_or_assign(position, state);
  LOAM_TRY(staging.push(BubbleChange{BubbleChange::Kind::Block, position, state, {}, {}, 0}));
  if (water) {
    LOAM_TRY(staging.push(BubbleChange{BubbleChange::Kind::FluidTick, position, {}, *water, {}, 0}));
    const BlockState support = LOAM_TRY(staging.support_state(position));
    LOAM_TRY(staging.stage_source_water_tick(position, *water, support.name));
  }

  // The array's order is the order of the staged ticks: both x sides, both z sides, below, then
  // above.
  for (const IVec3& d : kNeighbours) {
    const std::optional<IVec3> n = checked_add(position, d);
    if (!n) return fail("bubble neighbor position overflow");
    const BlockState neighbour = LOAM_TRY(staging.state_at(*n));
    // A quiet block is skipped only in its plain form; the same name with properties fails the
    // whole update.
    if (is_quiet_neighbour(neighbour.name)) {
      if (!neighbour.properties.empty()) return std::unexpected(unsupported_neighbour(neighbour.name));
      continue;
    }
    if (block_traits::is_named(neighbour.name, NamedBlock::Water)) {
      const FluidState fluid = LOAM_TRY(bubble_columns::water_state_level(neighbour));
      LOAM_TRY(staging.push(BubbleChange{BubbleChange::Kind::FluidTick, *n, {}, fluid, {}, 0}));
      // Only the block above stands on this position, so the new state's name serves as its
      // support without another read.
      if (d == kUp) LOAM_TRY(staging.stage_source_water_tick(*n, fluid, state.name));
      continue;
    }
    if (!block_traits::is_named(neighbour.name, NamedBlock::BubbleColumn))
      return std::unexpected(unsupported_neighbour(neighbour.name));

    LOAM_TRY(require_bubble_column_drag(neighbour));
    const FluidState fluid = LOAM_TRY(neighbour.fluid_state());
    if (fluid.fluid == FluidState::Fluid::None) return fail("bubble fluid is unavailable");
    LOAM_TRY(staging.push(BubbleChange{BubbleChange::Kind::FluidTick, *n, {}, fluid, {}, 0}));
    const BlockState support = LOAM_TRY(staging.support_state(*n));
    // A column keeps its source while it stands on another column or on a column source block.
    const bool lost_source =
        !block_traits::is_named(support.name, NamedBlock::BubbleColumn) && !staging.tags.is_column_source(support.name);
    bool reschedule = false;
    // The column above is always rescheduled, since its support just changed. One at the side, or
    // below a new column, is rescheduled only if it lost its source.
    if (d != kDown || !to_water) {
      reschedule = d == kUp || lost_source;
    } else {
      // When this position turns to water, an intact column below is rescheduled too if the new
      // state is a liquid source it could rise into. That test can fail, and runs only when the
      // source is not already lost.
      reschedule = lost_source || LOAM_TRY(is_liquid_source_block(state, staging.tags));
    }
    if (reschedule)
      LOAM_TRY(staging.push(BubbleChange{
          BubbleChange::Kind::ColumnTick, *n, {}, {}, ColumnTickBlock::BubbleColumn, kNeighbourColumnDelay}));
  }
  return true;
}

// Whatever cannot be read counts as no tick needed. The tests on the changed block come first, so
// the block below is read only for a water source.
bool source_water_needs_tick(const BlockReads& reads, const IVec3& position, BlockStateId state) {
  const GameWorld& world = reads.world;
  const StateCaches& states = reads.states;
  const WorldTables& installed = reads.installed;
  const BlockState* changed = world.world->state(state);
  if (changed == nullptr || !world.world->traits(state).has(BlockFlag::FluidBlock)) return false;
  // The fluid cache is indexed by state id and may be shorter than the id asks for.
  if (state >= states.fluids.size()) return false;
  const FluidState& fluid = states.fluids[state];
  if (fluid.fluid != FluidState::Fluid::Water || !fluid.source) return false;
  if (!installed.bubble_column_tags || !(*installed.bubble_column_tags)->can_occupy_water()) return false;

  if (position.y == std::numeric_limits<std::int32_t>::min()) return false;
  const IVec3 below{position.x, position.y - 1, position.z};
  const std::optional<IVec3> at = world_from_local(world, below);
  // The chunk has to be full before block_at is asked for the block in it.
  if (!at || !reads.chunk_full_at(at->x, at->z)) return false;
  const BlockStateId support_id = reads.block_at(*at);
  const BlockState* support = world.world->state(support_id);
  if (support == nullptr) return false;
  const BlockTraits support_traits = world.world->traits(support_id);
  // The tag test below goes by name alone, so a column with an unreadable drag is turned away
  // here.
  if (support_traits.is(NamedBlock::BubbleColumn) &&
      fluid::bubble_column_drag(*support, support_traits) == OptionalBool::None)
    return false;
  return (*installed.bubble_column_tags)->is_column_source(support->name);
}

}  // namespace bubble_columns

}  // namespace loam
