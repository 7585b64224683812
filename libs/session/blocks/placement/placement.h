#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/position.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/records/block_uses.h"
#include "session/blocks/records/pose.h"
#include "world/block_state.h"
#include "world/block_traits.h"
#include "world/block_world.h"
#include "world/collision.h"

namespace loam {

struct ItemStack;

inline constexpr IVec3 kNorth{0, 0, -1};
inline constexpr IVec3 kSouth{0, 0, 1};
inline constexpr IVec3 kWest{-1, 0, 0};
inline constexpr IVec3 kEast{1, 0, 0};
inline constexpr IVec3 kUp{0, 1, 0};
inline constexpr IVec3 kDown{0, -1, 0};

// The traits are those of the state's id.
PlaceKind block_interaction_kind(const BlockState& state, const BlockTraits& traits);
// `block_interaction_kind`, with the replacement rules deciding what it leaves unclassified.
PlaceKind placement_interaction_kind(const BlockState& state, const BlockTraits& traits);

// The player's box from the feet position and pose, in f32 as the obstruction tests compare it.
struct PlacerBox {
  std::array<float, 3> min{};
  std::array<float, 3> max{};
  static PlacerBox of(const std::array<float, 3>& feet, Pose pose);
};

// Whether a box of `boxes` shifted to `block` overlaps the player's box (strict on every side).
bool player_box_intersects_shape(const PlacerBox& player, std::span<const ShapeBox> boxes, const IVec3& block);
// A dirt path or farmland: the soils a block above may cover, 0.9375 high.
bool is_low_soil(BlockKind kind);
bool is_low_soil(std::string_view name);
// Whether the player's box cuts into the cell `block`, filled from its floor to `top` (a full cube by default).
bool player_box_intersects_cell(const PlacerBox& player, const IVec3& block, float top = 1.0f);
// The block counts as 0.9375 high for a dirt path or farmland, as a full cube otherwise.
bool player_box_intersects_block(const std::array<float, 3>& feet, Pose pose, const IVec3& block, BlockKind kind);

// The six directions ordered by how closely the view follows them; a `Solid` clicked block puts the
// direction into it first. None for a non-finite view or a face that is no unit axis vector.
std::optional<std::array<IVec3, 6>> nearest_looking_directions(float yaw, float pitch, const IVec3& face,
                                                               PlaceKind clicked);

// "north", "south", "west", "east", "up" or "down"; empty for any other vector.
std::string_view direction_name(const IVec3& direction);
bool is_unit_axis(const IVec3& v);
// The horizontal facings in the order the yaw turns through them.
enum class HorizontalFacing : std::uint8_t { South = 0, West = 1, North = 2, East = 3 };
// The horizontal facing the yaw is nearest to.
HorizontalFacing yaw_facing_index(float yaw);
IVec3 horizontal_of_index(HorizontalFacing facing);

// Whether the block on the clicked face (origin-relative) is in a full chunk and replaceable.
bool face_neighbour_is_replaceable(const BlockReads& reads, const IVec3& clicked, const IVec3& face);

namespace placement {

// The held stack a place handler works with.
struct HeldStack {
  HandChoice hand;
  const ItemStack* stack = nullptr;
};
// The stack's maximum resolves through its prototype and agrees with a "voxelmoor:max_stack_size"
// component.
bool stack_check(const ItemStack& stack);

using Classifier = PlaceKind (*)(const BlockState&, const BlockTraits&);
// The clicked block and the cell the new block goes into, replaceable by `classify`.
struct PlaceTarget {
  ReadBlock clicked;
  PlaceKind clicked_kind = PlaceKind::Unclassified;
  ReadBlock target;
};
std::optional<PlaceTarget> place_target(const BlockReads& reads, const RayHit& hit, Classifier classify);

PlaceAnswer answer_of(const HandChoice& hand);
// A water source by the per-state fluid cache.
bool is_water_source(const BlockReads& reads, BlockStateId id);
// The fluid a fluid block's state holds by the per-state cache; none for any other block.
std::optional<FluidState> fluid_block_cache(const BlockReads& reads, BlockStateId id);

// The cell a block placed at `hit` goes into: the clicked block when it is replaceable, else its
// neighbour on the clicked face, which must be; none when either cannot be read.
std::optional<IVec3> placement_position(const BlockReads& reads, const RayHit& hit);
// The state a plain block `name` placed at `target` from the clicked `face` takes: a log or wood
// lies along the face's axis; a grass block, podzol or mycelium is "snowy" under a block of the snowy
// tag; farmland starts dry; a redstone ore unlit. None for those three without the tag or without a
// known block above.
std::optional<BlockState> placement_block_state(const BlockReads& reads, const IVec3& target, std::string_view name,
                                                const IVec3& face);

}  // namespace placement

}  // namespace loam
