#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/position.h"
#include "world/block_state.h"
#include "world/collision.h"
#include "world/fluid_entity.h"
#include "world/loaded.h"

namespace loam {

struct LoadedGame;
struct BlockTagSet;

// What the block queries of moving entities read of a saved world. Offsets are relative to `base`
// (the game's origin); unloaded and not-yet-full chunks are solid to everything that moves.
struct MovementQueryContext {
  const LoadedWorld* world = nullptr;
  IVec3 base;
  std::int32_t min_y = 0;
  std::int32_t max_y = 0;  // exclusive
  BlockStateId air = 0;
  std::span<const std::optional<CollisionShape>> collision_shapes;
};

MovementQueryContext movement_query_context(const LoadedGame& game);
// The same reads for the fluid and block-contact walks.
FluidQueryContext fluid_query_context(const LoadedGame& game);

// The one box of a full block, in block units.
inline constexpr ShapeBox kFullBlockBox{0, 0, 0, 1, 1, 1};

// 0 climbable, 1 scaffolding, 2 not climbable.
inline constexpr std::uint8_t kClimbable = 0;
inline constexpr std::uint8_t kClimbableScaffolding = 1;
inline constexpr std::uint8_t kNotClimbable = 2;

// The collision boxes at base + offset; a full block where the world cannot be read.
std::span<const ShapeBox> collision_boxes_at(const MovementQueryContext& context, const IVec3& offset);
// The state at base + offset in a full chunk; none where the world cannot be read.
const BlockState* movement_state_at(const MovementQueryContext& context, const IVec3& offset);
// 0.5 on honey blocks, 1.0 elsewhere (also where the world cannot be read).
float velocity_factor_at(const LoadedGame& game, const IVec3& position);
float velocity_factor_at(const MovementQueryContext& context, const IVec3& position);
// Ladders, vines and the rest of the climbable tag; an open trapdoor over a ladder of its facing too.
std::uint8_t climbable_at(const MovementQueryContext& context, const IVec3& offset, const BlockTagSet& climbable_tag);
// Walls and fence gates; fences are not.
bool is_tall_support_at(const MovementQueryContext& context, const IVec3& offset);

}  // namespace loam
