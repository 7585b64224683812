/*
 * Works out how bubble columns grow, change or vanish, without touching the world. Reads go
 * through BubbleStaging, which puts staged blocks before those of the world, and writes are
 * collected there as a list of changes. column_tick and water_tick check that the block is a
 * liquid source, read the support below it, and hand over to spread_up, which carries one target
 * state upward. Missing data comes back as a failure, while a block that merely does not qualify
 * ends the tick with success.
 */
#include "session/blocks/fluids/bubble_column_staging.h"

#include <limits>

#include "core/checked_position.h"
#include "session/blocks/fluids/bubble_columns.h"
#include "world/block_traits.h"

namespace loam {
namespace {

constexpr std::string_view kBubbleColumn = "voxelmoor:bubble_column";

BlockState plain_water() { return BlockState{"voxelmoor:water", {{"level", "0"}}}; }

BlockState column(bool drag) { return BlockState{std::string(kBubbleColumn), {{"drag", drag ? "true" : "false"}}}; }

// Staged states have no id yet, so the name is compared as the traits' fluid-block flag reads it.
bool is_fluid_block(const BlockState& state) {
  return block_traits::is_named(state.name, NamedBlock::Water) || block_traits::is_named(state.name, NamedBlock::Lava);
}

}  // namespace

Result<BlockState> BubbleStaging::state_at(const IVec3& relative) const {
  // Staged blocks come first, so later steps of the same tick see what earlier ones wrote.
  if (const auto it = staged.find(relative); it != staged.end()) return it->second;
  const std::optional<IVec3> absolute = world_from_local(reads.world, relative);
  // Fails rather than guesses when the position has no world coordinate or its chunk is not full.
  if (!absolute || !reads.chunk_full_at(absolute->x, absolute->z)) return fail("bubble neighbor is unavailable");
  const BlockState* state = reads.world.world->state(reads.block_at(*absolute));
  if (!state) return fail("bubble block state is unavailable");
  return *state;
}

void BubbleStaging::stage_block(const IVec3& relative, BlockState state) {
  // The map keeps the latest state for each position, while the list keeps every change in order,
  // repeats included. The map takes its copy first because the next line moves the state away.
  staged.insert_or_assign(relative, state);
  changes.push_back(BubbleChange{BubbleChange::Kind::Block, relative, std::move(state), {}, {}, 0});
}

Result<bool> is_liquid_source_block(const BlockState& state, const BubbleColumnTags& tags) {
  if (is_fluid_block(state)) {
    const FluidState fluid = LOAM_TRY(state.fluid_state());
    if (fluid.fluid == FluidState::Fluid::None) return fail("liquid block has no fluid state");
    // A fluid block needs all three: a tag that lets a column occupy it, the source flag, and the
    // full amount of 8. A bubble column counts as a source by name alone, without asking the tags.
    return tags.can_occupy_fluid(state.name) && fluid.source && fluid.amount == 8;
  }
  return block_traits::is_named(state.name, NamedBlock::BubbleColumn);
}

namespace {

// An absent property and a value other than "true" or "false" both give none, so callers can tell
// them from a real false.
std::optional<bool> drag_property(const BlockState& state) {
  const auto it = state.properties.find("drag");
  if (it == state.properties.end()) return std::nullopt;
  if (it->second == "true") return true;
  if (it->second == "false") return false;
  return std::nullopt;
}

}  // namespace

std::optional<bool> bubble_column_drag(const BlockState& state) {
  if (!block_traits::is_named(state.name, NamedBlock::BubbleColumn)) return std::nullopt;
  return drag_property(state);
}

// Does the same as the overload above for callers that already hold the traits, sparing the
// comparison by name.
std::optional<bool> bubble_column_drag(const BlockState& state, const BlockTraits& traits) {
  if (!traits.is(NamedBlock::BubbleColumn)) return std::nullopt;
  return drag_property(state);
}

Result<std::uint8_t> water_state_level(const BlockState& state) {
  const Result<FluidState> fluid = state.fluid_state();
  if (!fluid) return fail("unsupported water state");
  if (fluid->fluid != FluidState::Fluid::Water) return fail("water fluid state is unavailable");
  const auto it = state.properties.find("level");
  // Water without a "level" property counts as level 0.
  if (it == state.properties.end()) return std::uint8_t{0};
  return static_cast<std::uint8_t>(std::stoi(it->second));
}

namespace bubble_column_staging {

// The first match wins. A column below is copied with its drag, so the direction carries on
// upward; next the support's tags choose between drag false and true. A column that has lost its
// support turns back into plain water, and other blocks stay as they are.
BlockState state_above_support(const BlockState& support, const BlockState& current, const BubbleColumnTags& tags) {
  if (block_traits::is_named(support.name, NamedBlock::BubbleColumn)) return support;
  if (tags.pushes_up(support.name)) return column(false);
  if (tags.drags_down(support.name)) return column(true);
  if (block_traits::is_named(current.name, NamedBlock::BubbleColumn)) return plain_water();
  return current;
}

Result<void> spread_up(BubbleStaging& staging, IVec3 position, const BlockState& support, const BlockState& current,
                       const BubbleColumnTags& tags) {
  // The target is worked out once, from the lowest block, and used for the whole climb.
  const BlockState target = state_above_support(support, current, tags);
  // The bool of this first update is not looked at, so the climb starts either way; inside the
  // loop a false ends it.
  LOAM_TRY(bubble_columns::update_bubble_column(staging, position, target));
  // Stops at the highest integer y, so the increment cannot overflow.
  while (position.y != std::numeric_limits<std::int32_t>::max()) {
    ++position.y;
    const BlockState here = LOAM_TRY(staging.state_at(position));
    // The first block that is not a liquid source marks the top of the column, which is a normal
    // end and no failure.
    if (!LOAM_TRY(is_liquid_source_block(here, tags))) return {};
    if (!LOAM_TRY(bubble_columns::update_bubble_column(staging, position, target))) return {};
  }
  return {};
}

Result<void> column_tick(BubbleStaging& staging, const IVec3& position, const BubbleColumnTags& tags) {
  const BlockState current = LOAM_TRY(staging.state_at(position));
  if (!LOAM_TRY(is_liquid_source_block(current, tags))) return {};
  // The support lies at y - 1, which does not exist for the lowest integer, so this must come
  // before the subtraction.
  if (position.y == std::numeric_limits<std::int32_t>::min()) return fail("bubble support coordinate overflow");
  const BlockState support = LOAM_TRY(staging.state_at(IVec3{position.x, position.y - 1, position.z}));
  return spread_up(staging, position, support, current, tags);
}

Result<void> water_tick(BubbleStaging& staging, const IVec3& position, const BlockState& state,
                        const BubbleColumnTags& tags) {
  if (!is_fluid_block(state)) return fail("liquid block tick requires a liquid block state");
  // The state handed in is tested first, so a tick for flowing liquid ends without reading any
  // block.
  if (!LOAM_TRY(is_liquid_source_block(state, tags))) return {};
  if (position.y == std::numeric_limits<std::int32_t>::min()) return fail("bubble support coordinate overflow");
  const BlockState support = LOAM_TRY(staging.state_at(IVec3{position.x, position.y - 1, position.z}));
  // The block is read again through the staging, as it may differ from the state handed in, and
  // must be a source as well. Since the support is read before it, an unreadable support fails the
  // tick even when this block no longer qualifies.
  const BlockState current = LOAM_TRY(staging.state_at(position));
  if (!LOAM_TRY(is_liquid_source_block(current, tags))) return {};
  return spread_up(staging, position, support, current, tags);
}

}  // namespace bubble_column_staging
}  // namespace loam
