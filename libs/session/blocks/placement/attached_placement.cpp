/*
 * Chooses the state of blocks that hang on or stand against a neighbour: ladders and banners. Both
 * functions walk the six directions in view order and stop at the first that gives support. A
 * neighbour that gives no support is passed over, while one whose support cannot be told ends the
 * search with no state. So a farther support is not used while a nearer one is unknown.
 */
#include "session/blocks/placement/attached_placement.h"

#include <cstdint>
#include <string>

#include "core/saturating.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/shared_queries.h"
#include "session/blocks/placement/placement.h"
#include "session/items/item_ids.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

bool is_horizontal(const IVec3& d) { return d.y == 0; }

// The id must end in "_banner", which the caller checks first. "voxelmoor:red_banner" becomes
// "voxelmoor:red_wall_banner".
std::string wall_banner_name(std::string_view item_id) {
  return std::string(item_id.substr(0, item_id.size() - std::string_view("_banner").size())) + "_wall_banner";
}

}  // namespace

std::optional<BlockState> ladder_placement_state(const std::array<IVec3, 6>& directions, const IVec3& face,
                                                 PlaceKind clicked_kind, const BlockState& clicked, bool waterlogged,
                                                 const BlockReads& reads, const IVec3& target) {
  if (clicked_kind == PlaceKind::Solid) {
    if (const std::optional<LadderProps> ladder = collision::ladder_props(clicked);
        ladder && ladder->facing == direction_name(face))
      return std::nullopt;
  }
  for (const IVec3& d : directions) {
    if (!is_horizontal(d)) continue;
    const std::optional<IVec3> at = checked_add(target, d);
    if (!at) return std::nullopt;
    const std::optional<ReadBlock> support = read_full(reads, *at);
    if (!support) return std::nullopt;
    // Points from the wall back to the target, so it names both the wall face to test and the
    // ladder's facing. A wall to the north, (0, 0, -1), is tested on its south face and gives a
    // ladder facing south.
    const IVec3 away{-d.x, -d.y, -d.z};
    const Sturdiness sturdy = collision::face_is_sturdy(*support->state, reads.world.world->traits(support->id), away);
    if (sturdy == Sturdiness::NotSturdy) continue;
    if (sturdy == Sturdiness::Undetermined) return std::nullopt;
    return BlockState{"voxelmoor:ladder",
                      {{"facing", std::string(direction_name(away))}, {"waterlogged", waterlogged ? "true" : "false"}}};
  }
  return std::nullopt;
}

std::optional<BlockState> banner_placement_state(std::string_view item_id, float yaw, float pitch, const IVec3& face,
                                                 PlaceKind clicked_kind, const IVec3& target, const BlockReads& reads) {
  if (!item_ids::is_banner_id(item_id)) return std::nullopt;
  const std::optional<std::array<IVec3, 6>> directions = nearest_looking_directions(yaw, pitch, face, clicked_kind);
  if (!directions) return std::nullopt;
  for (const IVec3& d : *directions) {
    // A banner cannot hang from a ceiling, so looking up moves on to the next direction.
    if (d == kUp) continue;
    if (d == kDown) {
      const OptionalBool support = support_class_at(kDown, reads, target);
      if (support == OptionalBool::None) return std::nullopt;
      if (support == OptionalBool::False) continue;
      const float degrees = yaw * 57.29578f - 180.0f;
      // Yaw is in radians and 0.044444446 is 16 / 360, so this rounds to the nearest of 16 steps.
      // A yaw of pi gives 180 degrees, then 8.5, then rotation 8. The mask wraps negatives, so -1
      // becomes 15.
      const float turned = (degrees + 180.0f) * 0.044444446f + 0.5f;
      const std::int32_t r = saturating_floor<std::int32_t>(turned);
      return BlockState{std::string(item_id), {{"rotation", std::to_string(r & 15)}}};
    }
    // The first horizontal direction tries all four sides. If none supports the banner, the outer
    // loop goes on and can still reach the floor.
    for (const IVec3& h : *directions) {
      if (!is_horizontal(h)) continue;
      const OptionalBool support = support_class_at(h, reads, target);
      if (support == OptionalBool::False) continue;
      if (support == OptionalBool::None) return std::nullopt;
      return BlockState{wall_banner_name(item_id), {{"facing", std::string(direction_name({-h.x, 0, -h.z}))}}};
    }
  }
  return std::nullopt;
}

}  // namespace loam
