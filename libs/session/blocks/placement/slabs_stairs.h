#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/position.h"
#include "world/block_state.h"
#include "world/collision.h"

namespace loam {

struct BlockReads;

bool stairs_kind(std::string_view name);
// The slab mining class, or none for a name that is no slab block.
std::optional<std::uint8_t> slab_kind(std::string_view name);

// Whether the slab merges into a double slab; undecided for a face, hit or state it cannot read, and
// then the placement declines rather than guessing.
OptionalBool slab_can_merge(const BlockState& existing, const BlockTraits& existing_traits, std::string_view item,
                            bool clicked, const IVec3& face, double hit_y, std::int32_t block_y);
std::optional<BlockState> slab_placement_state(std::string_view name, const IVec3& face, double hit_y,
                                               std::int32_t target_y, bool waterlogged, bool double_slab);
std::optional<BlockState> stairs_placement_state(std::string_view name, float yaw, const IVec3& face, double hit_y,
                                                 std::int32_t target_y, bool waterlogged, const BlockReads& reads,
                                                 const IVec3& target);

// Stairs at a neighbour: their facing and half; none when no stairs stand there; undecided when the
// neighbour cannot be read or is not known well enough to tell.
struct NeighbourStairs {
  enum class Kind : std::uint8_t { Stairs, NoStairs, Undecided };
  Kind kind = Kind::Undecided;
  StairsFacingHalf stairs;
};
NeighbourStairs neighbour_stairs_at(const BlockReads& reads, const IVec3& base, const IVec3& offset);
// "straight", "inner_left", "inner_right", "outer_left" or "outer_right"; none while undecided.
std::optional<std::string> stair_shape_name(const StairsFacingHalf& placed, const BlockReads& reads,
                                            const IVec3& target);

}  // namespace loam
