/*
 * Works out where a placed block goes, what state it takes and whether the player is in the way.
 * Blocks are first sorted into solid, replaceable or unclassified; that kind decides whether the
 * clicked cell itself or its neighbour on the clicked face is used. Unclassified means the rules
 * cannot tell, and the target searches then give no result. View angles are in radians, and the
 * direction helpers turn them into facings for the handlers of oriented blocks. Reads go through
 * full chunks, so an unreadable cell ends a search too.
 */
#include "session/blocks/placement/placement.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>

#include "core/checked_position.h"
#include "core/error.h"
#include "core/saturating.h"
#include "core/sine_table.h"
#include "core/wood.h"
#include "session/blocks/changes/cascade.h"
#include "session/blocks/changes/game_events.h"
#include "session/blocks/changes/replaceable.h"
#include "session/blocks/growth/crops.h"
#include "session/items/component_patch.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

constexpr std::string_view kGrassBlockId = "voxelmoor:grass_block";
constexpr std::string_view kPodzolId = "voxelmoor:podzol";
constexpr std::string_view kMyceliumId = "voxelmoor:mycelium";
constexpr std::string_view kDirtPathId = "voxelmoor:dirt_path";
constexpr std::string_view kFarmlandId = "voxelmoor:farmland";
constexpr std::string_view kRedstoneOreId = "voxelmoor:redstone_ore";
constexpr std::string_view kDeepslateRedstoneOreId = "voxelmoor:deepslate_redstone_ore";

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;

// Solid here means only that a collision shape is known for the state; without one the block stays
// unclassified.
PlaceKind by_shape(const BlockState& state, const BlockTraits& traits) {
  return collision::collision_shape(state, traits) ? PlaceKind::Solid : PlaceKind::Unclassified;
}

IVec3 negate(const IVec3& v) { return {-v.x, -v.y, -v.z}; }

}  // namespace

bool is_low_soil(BlockKind kind) {
  return kind.byte(0) == BlockKind::kDirtPath || kind.byte(0) == BlockKind::kFarmland;
}
bool is_low_soil(std::string_view name) { return name == kDirtPathId || name == kFarmlandId; }

// The tests run from special to general, and the first match wins. Crops, banners, ladders, chests
// and snow are handled before the namespace check, the rest after it.
PlaceKind block_interaction_kind(const BlockState& state, const BlockTraits& traits) {
  if (crop_kind_and_age(state)) return PlaceKind::Solid;
  if (collision::banner_props(state, traits) || collision::ladder_props(state)) return PlaceKind::Solid;
  if (traits.has(BlockFlag::Chest)) return by_shape(state, traits);
  if (traits.is(NamedBlock::Snow)) {
    const std::optional<std::uint8_t> layers = collision::snow_layers(state);
    if (!layers) return PlaceKind::Unclassified;
    // A single snow layer gives way to the new block, while two or more are built against.
    return *layers == 1 ? PlaceKind::Replaceable : PlaceKind::Solid;
  }
  if (!traits.game_namespace) return PlaceKind::Unclassified;
  if (traits.has(BlockFlag::Air) || traits.has(BlockFlag::FluidBlock) || traits.has(BlockFlag::Fire) ||
      traits.is(BlockGroup::ShortPlant))
    return PlaceKind::Replaceable;
  using F = BlockFlag;
  for (const F family : {F::Slab, F::Stairs, F::Button, F::Leaves, F::Fence, F::Bed, F::StainedGlassPane}) {
    if (traits.has(family)) return by_shape(state, traits);
  }
  if (traits.has(BlockFlag::Potted)) return by_shape(state, traits);
  using K = NamedBlock;
  for (const K block : {K::Lever, K::Farmland, K::DirtPath, K::IronBars, K::FlowerPot, K::GlassPane, K::HoneyBlock}) {
    if (traits.is(block)) return by_shape(state, traits);
  }
  // A top face that is not sturdy proves nothing about being replaceable, so such a block is left
  // unclassified.
  return collision::face_is_sturdy(state, traits, kUp) == Sturdiness::Sturdy ? PlaceKind::Solid
                                                                             : PlaceKind::Unclassified;
}

PlaceKind placement_interaction_kind(const BlockState& state, const BlockTraits& traits) {
  const PlaceKind kind = block_interaction_kind(state, traits);
  if (kind != PlaceKind::Unclassified) return kind;
  switch (is_replaceable_state(state, traits)) {
    case OptionalBool::False: return PlaceKind::Solid;
    case OptionalBool::True: return PlaceKind::Replaceable;
    default: return PlaceKind::Unclassified;
  }
}

// The box is 0.6 wide and centred on the feet: an x of 10.5 spans 10.2 to 10.8. Only the height
// depends on the pose.
PlacerBox PlacerBox::of(const std::array<float, 3>& feet, Pose pose) {
  return PlacerBox{{feet[0] - 0.3f, feet[1], feet[2] - 0.3f},
                   {feet[0] + 0.3f, feet[1] + static_cast<float>(pose_box_height(pose)), feet[2] + 0.3f}};
}

bool player_box_intersects_shape(const PlacerBox& player, std::span<const ShapeBox> boxes, const IVec3& block) {
  const float bx = static_cast<float>(block.x), by = static_cast<float>(block.y), bz = static_cast<float>(block.z);
  for (const ShapeBox& b : boxes) {
    // Boxes that merely touch do not overlap. A player with feet at y 65 on a full block at y 64
    // fails 65 < 1 + 64, so the block below is no obstruction.
    if (player.min[0] < b.max_x + bx && player.min[1] < b.max_y + by && player.min[2] < b.max_z + bz &&
        player.max[0] > b.min_x + bx && player.max[1] > b.min_y + by && player.max[2] > b.min_z + bz)
      return true;
  }
  return false;
}

bool player_box_intersects_cell(const PlacerBox& player, const IVec3& block, float top) {
  const ShapeBox box{0, 0, 0, 1, top, 1};
  return player_box_intersects_shape(player, std::span(&box, 1), block);
}

bool player_box_intersects_block(const std::array<float, 3>& feet, Pose pose, const IVec3& block, BlockKind kind) {
  // With a height of 1.0, a player standing at 64.9375 on farmland at y 64 would count as inside
  // it.
  return player_box_intersects_cell(PlacerBox::of(feet, pose), block, is_low_soil(kind) ? 0.9375f : 1.0f);
}

bool is_unit_axis(const IVec3& v) {
  // With exactly one nonzero component the sum equals that component. The count is needed because
  // (1, 1, -1) also sums to 1.
  const int nonzero = (v.x != 0) + (v.y != 0) + (v.z != 0);
  return nonzero == 1 && std::abs(v.x + v.y + v.z) == 1;
}

std::string_view direction_name(const IVec3& d) {
  if (d == kNorth) return "north";
  if (d == kSouth) return "south";
  if (d == kWest) return "west";
  if (d == kEast) return "east";
  if (d == kUp) return "up";
  if (d == kDown) return "down";
  return {};
}

HorizontalFacing yaw_facing_index(float yaw) {
  const float degrees = yaw * kDegreesPerRadian - 180.0f;
  // Rounds to the nearest quarter turn, and the mask wraps negatives. A yaw of 0 gives -180
  // degrees, then -1.5, floored to -2, and -2 & 3 is 2, North. A yaw of pi gives 0, South.
  const std::int32_t i = saturating_floor<std::int32_t>(static_cast<double>(degrees) / 90.0 + 0.5);
  return static_cast<HorizontalFacing>(i & 3);
}

IVec3 horizontal_of_index(HorizontalFacing facing) {
  switch (facing) {
    case HorizontalFacing::South: return kSouth;
    case HorizontalFacing::West: return kWest;
    case HorizontalFacing::North: return kNorth;
    case HorizontalFacing::East: return kEast;
  }
  // Reached only for a value outside the enum.
  return kEast;
}

std::optional<std::array<IVec3, 6>> nearest_looking_directions(float yaw, float pitch, const IVec3& face,
                                                               PlaceKind clicked) {
  if (!std::isfinite(yaw) || !std::isfinite(pitch) || !is_unit_axis(face)) return std::nullopt;
  // The trip through degrees and back is done in f32. Simplifying it can change the rounding and
  // so flip a near tie in the comparisons below.
  const float f = pitch * -kDegreesPerRadian * kRadiansPerDegree;
  const float g = (yaw * kDegreesPerRadian - 180.0f) * -kRadiansPerDegree;
  const float h = sine_table::sin_f64(f), i = sine_table::cos_f64(f);
  const float j = sine_table::sin_f64(g), k = sine_table::cos_f64(g);
  const IVec3 dx = j > 0 ? kEast : kWest;
  // A positive pitch makes `h` negative, so it means looking up.
  const IVec3 dy = h < 0 ? kUp : kDown;
  const IVec3 dz = k > 0 ? kSouth : kNorth;
  const float l = std::abs(j), m = std::abs(h), n = std::abs(k);
  // Scaling by the cosine of the pitch gives the view vector's lengths along x and z, which can
  // then be compared with `m`, its length along y.
  const float o = l * i, p = n * i;
  std::array<IVec3, 3> t;
  if (l > n) {
    t = m > o ? std::array{dy, dx, dz} : (p > m ? std::array{dx, dz, dy} : std::array{dx, dy, dz});
  } else {
    t = m > p ? std::array{dy, dz, dx} : (o > m ? std::array{dz, dx, dy} : std::array{dz, dy, dx});
  }
  // The opposites follow in reverse order, so each of the six directions appears exactly once. Yaw
  // 0 with pitch 0.5 gives north, up, one of east and west, the other, down, south.
  std::array<IVec3, 6> list{t[0], t[1], t[2], negate(t[2]), negate(t[1]), negate(t[0])};
  if (clicked == PlaceKind::Solid) {
    const IVec3 into = negate(face);
    // The search has no bounds test: it ends because `face` was checked to be a unit axis and the
    // list holds all six. The entries before the match then move back one place and keep their
    // order. With a face of up, down moves to the front.
    std::size_t at = 0;
    while (list[at] != into) ++at;
    for (; at > 0; --at) list[at] = list[at - 1];
    list[0] = into;
  }
  return list;
}

bool face_neighbour_is_replaceable(const BlockReads& reads, const IVec3& clicked, const IVec3& face) {
  const std::optional<IVec3> n = checked_add(clicked, face);
  if (!n) return false;
  const std::optional<ReadBlock> block = read_full(reads, *n);
  // Uses the narrower classifier, so a block it leaves unclassified counts as not replaceable, as
  // does one that cannot be read.
  return block && block_interaction_kind(*block->state, reads.world.world->traits(block->id)) == PlaceKind::Replaceable;
}

namespace placement {

bool stack_check(const ItemStack& stack) {
  const PatchCheck check = item_prototype(stack.id, stack.components);
  // The prototype must accept the components, and its maximum must equal the one stored on the
  // stack.
  if (!check.accepted || !stack.max_stack_size || check.max_stack_size != *stack.max_stack_size) return false;
  const NbtTag* value = stack.components.compound_get("voxelmoor:max_stack_size");
  // The component is optional. When present it may be any numeric tag, with floating values
  // converted to a 32-bit integer first; a tag of another type fails the check.
  if (value == nullptr) return true;
  std::int64_t n = 0;
  if (const auto* b = value->get_if<std::int8_t>())
    n = *b;
  else if (const auto* sh = value->get_if<std::int16_t>())
    n = *sh;
  else if (const auto* i = value->get_if<std::int32_t>())
    n = *i;
  else if (const auto* l = value->get_if<std::int64_t>())
    n = *l;
  else if (const auto* f = value->get_if<float>())
    n = saturating_cast<std::int32_t>(*f);
  else if (const auto* d = value->get_if<double>())
    n = saturating_cast<std::int32_t>(*d);
  else
    return false;
  // The sign test comes first because a negative number would turn into a huge one in the unsigned
  // cast.
  return n >= 0 && static_cast<std::uint64_t>(n) == check.max_stack_size;
}

std::optional<PlaceTarget> place_target(const BlockReads& reads, const RayHit& hit, Classifier classify) {
  const std::optional<ReadBlock> clicked = read_full(reads, hit.block);
  if (!clicked) return std::nullopt;
  const PlaceKind kind = classify(*clicked->state, reads.world.world->traits(clicked->id));
  if (kind == PlaceKind::Unclassified) return std::nullopt;
  std::optional<ReadBlock> target = clicked;
  // A replaceable clicked block is itself the target. Otherwise the neighbour on the clicked face
  // must be replaceable by the same classifier, and a solid or unclassified one gives no target.
  if (kind != PlaceKind::Replaceable) {
    const std::optional<IVec3> at = checked_add(hit.block, hit.face);
    if (!at) return std::nullopt;
    target = read_full(reads, *at);
    if (!target || classify(*target->state, reads.world.world->traits(target->id)) != PlaceKind::Replaceable)
      return std::nullopt;
  }
  return PlaceTarget{*clicked, kind, *target};
}

PlaceAnswer answer_of(const HandChoice& hand) { return PlaceAnswer{hand.kind, hand.index}; }

bool is_water_source(const BlockReads& reads, BlockStateId id) {
  const std::optional<FluidState> fluid = fluid_block_cache(reads, id);
  return fluid && fluid->fluid == FluidState::Fluid::Water && fluid->source;
}

// Follows the same path as `place_target`, but with the fixed, wider `placement_interaction_kind`,
// and returns only the position. The final check also runs on a replaceable clicked block, which
// passes it again.
std::optional<IVec3> placement_position(const BlockReads& reads, const RayHit& hit) {
  const std::optional<ReadBlock> clicked = read_full(reads, hit.block);
  if (!clicked) return std::nullopt;
  const PlaceKind kind = placement_interaction_kind(*clicked->state, reads.world.world->traits(clicked->id));
  if (kind == PlaceKind::Unclassified) return std::nullopt;
  std::optional<IVec3> target = hit.block;
  if (kind != PlaceKind::Replaceable) target = checked_add(hit.block, hit.face);
  if (!target) return std::nullopt;
  const std::optional<ReadBlock> block = read_full(reads, *target);
  if (!block ||
      placement_interaction_kind(*block->state, reads.world.world->traits(block->id)) != PlaceKind::Replaceable)
    return std::nullopt;
  return target;
}

std::optional<FluidState> fluid_block_cache(const BlockReads& reads, BlockStateId id) {
  const BlockState* state = reads.world.world->state(id);
  if (state == nullptr || !reads.world.world->traits(id).has(BlockFlag::FluidBlock)) return std::nullopt;
  // State ids can lie past the end of the cache, so the size test must precede the indexing.
  if (id >= reads.states.fluids.size() || reads.states.fluids[id].fluid == FluidState::Fluid::None) return std::nullopt;
  return reads.states.fluids[id];
}

std::optional<BlockState> placement_block_state(const BlockReads& reads, const IVec3& target, std::string_view name,
                                                const IVec3& face) {
  if (wood::wood_block_from_name(name)) {
    // Only the axis matters, not the sign: a face of (-1, 0, 0) gives "x", and both up and down
    // give "y".
    const std::string_view axis = face.x != 0 ? "x" : (face.z != 0 ? "z" : "y");
    return BlockState{std::string(name), {{"axis", std::string(axis)}}};
  }
  if (name == kGrassBlockId || name == kPodzolId || name == kMyceliumId) {
    // At the highest y, `target.y + 1` would overflow, so no state is given there.
    if (target.y == std::numeric_limits<std::int32_t>::max() || !reads.installed.snowy_block_tag) return std::nullopt;
    const std::optional<ReadBlock> above = read_full(reads, {target.x, target.y + 1, target.z});
    if (!above || !reads.is_known_block(above->state->name)) return std::nullopt;
    bool snowy = false;
    // Membership in any tag of the set is enough.
    for (const auto& [tag, members] : (*reads.installed.snowy_block_tag)->tags)
      snowy = snowy || members.contains(above->state->name);
    return BlockState{std::string(name), {{"snowy", snowy ? "true" : "false"}}};
  }
  if (name == kFarmlandId) return BlockState{std::string(name), {{"moisture", "0"}}};
  if (name == kRedstoneOreId || name == kDeepslateRedstoneOreId)
    return BlockState{std::string(name), {{"lit", "false"}}};
  // Any other name gets a state with no properties, and nothing here checks that such a block
  // exists, so the caller must handle names that need properties.
  return BlockState{std::string(name), {}};
}

}  // namespace placement

}  // namespace loam
