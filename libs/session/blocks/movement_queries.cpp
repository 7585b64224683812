/*
 * Answers block questions about a position relative to the game's origin: collision boxes,
 * velocity factor, climbability and tall support. A context is built from the loaded game once and
 * then passed to the reads, each of which goes through the full-chunk lookup. When that lookup
 * fails there is no state, and every query falls back to its own default. The context holds a raw
 * world pointer and a view of the shape table, so it must not outlive the game.
 */
#include "session/blocks/movement_queries.h"

#include "gamedata/block_tags.h"
#include "session/game/loaded_game.h"

namespace loam {
namespace {

// Needs static storage, since `collision_boxes_at` returns a span over it that outlives the call.
constexpr ShapeBox kFullBlockBoxes[] = {kFullBlockBox};

const ResourceId& climbable_tag_id() {
  static const ResourceId id{"voxelmoor", "climbable"};
  return id;
}

}  // namespace

MovementQueryContext movement_query_context(const LoadedGame& game) {
  return MovementQueryContext{game.world.world.get(), game.world.origin, game.world.min_y,
                              game.world.top,         game.blocks.air,   game.states.collision_shapes};
}

FluidQueryContext fluid_query_context(const LoadedGame& game) {
  return FluidQueryContext{game.world.world.get(), game.states.collision_shapes,
                           game.states.fluids,     game.world.min_y,
                           game.world.top,         game.world.origin,
                           game.blocks.air};
}

const BlockState* movement_state_at(const MovementQueryContext& c, const IVec3& offset) {
  const auto [loaded, id] = LoadedGame::full_chunk_block_at(*c.world, c.base, c.min_y, c.max_y, offset, c.air);
  return loaded ? c.world->state(id) : nullptr;
}

std::span<const ShapeBox> collision_boxes_at(const MovementQueryContext& c, const IVec3& offset) {
  const auto [loaded, id] = LoadedGame::full_chunk_block_at(*c.world, c.base, c.min_y, c.max_y, offset, c.air);
  // A state id past the end of the shape table, or without a shape in it, also counts as a full
  // block.
  if (!loaded || id >= c.collision_shapes.size() || !c.collision_shapes[id]) return kFullBlockBoxes;
  return *c.collision_shapes[id];
}

float velocity_factor_at(const MovementQueryContext& c, const IVec3& position) {
  const BlockState* state = movement_state_at(c, position);
  return state != nullptr && state->name == "voxelmoor:honey_block" ? 0.5f : 1.0f;
}

float velocity_factor_at(const LoadedGame& game, const IVec3& position) {
  return velocity_factor_at(movement_query_context(game), position);
}

std::uint8_t climbable_at(const MovementQueryContext& c, const IVec3& offset, const BlockTagSet& tag) {
  const BlockState* state = movement_state_at(c, offset);
  if (state == nullptr) return kNotClimbable;
  const Result<bool> tagged = block_tags::contains(tag, climbable_tag_id(), state->name);
  // A failed tag lookup is treated like an untagged block and goes on to the trapdoor test.
  if (tagged && *tagged) return state->name == "voxelmoor:scaffolding" ? kClimbableScaffolding : kClimbable;
  // The lowest y is excluded because `offset.y - 1` would overflow there.
  if (collision::trapdoor_props(*state) == OptionalBool::True && offset.y != std::numeric_limits<std::int32_t>::min()) {
    const BlockState* below = movement_state_at(c, IVec3{offset.x, offset.y - 1, offset.z});
    if (below != nullptr) {
      const std::optional<LadderProps> ladder = collision::ladder_props(*below);
      if (ladder && ladder->facing == state->properties.at("facing")) return kClimbable;
    }
  }
  return kNotClimbable;
}

bool is_tall_support_at(const MovementQueryContext& c, const IVec3& offset) {
  const BlockState* state = movement_state_at(c, offset);
  if (state == nullptr) return false;
  // A plain fence name ends in "_fence", which matches neither suffix.
  return state->name.ends_with("_wall") || state->name.ends_with("_fence_gate");
}

}  // namespace loam
