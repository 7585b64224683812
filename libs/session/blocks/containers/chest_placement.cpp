/*
 * Works out the block state a chest gets when placed, including whether it joins a neighbour as a
 * left or right half. chest_placement_state derives the facing from the look, then asks
 * chest_partner_candidate about the blocks beside the target through the caller's reader. A
 * neighbour that cannot be judged makes the whole placement return none rather than fall back to a
 * single chest. is_matching_left_half checks the finished pair from the right half's side.
 */
#include "session/blocks/containers/chest_placement.h"

#include <cmath>
#include <string>

#include "session/blocks/placement/placement.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

// Exactly one of x and z may be 1 or -1: (1, 0, 0) passes, while (1, 0, 1) sums to 2 and fails.
bool is_horizontal_unit(const IVec3& v) { return v.y == 0 && std::abs(v.x) + std::abs(v.z) == 1; }

std::optional<std::string> property(const BlockState& state, std::string_view key) {
  const auto it = state.properties.find(std::string(key));
  if (it == state.properties.end()) return std::nullopt;
  return it->second;
}

}  // namespace

std::optional<IVec3> chest_facing_vector(const BlockState& state) {
  const std::optional<std::string> facing = property(state, "facing");
  if (!facing) return std::nullopt;
  if (*facing == "north") return kNorth;
  if (*facing == "south") return kSouth;
  if (*facing == "west") return kWest;
  if (*facing == "east") return kEast;
  return std::nullopt;
}

ChestCandidate chest_partner_candidate(const ChestNeighbourReader& read, std::string_view block_name,
                                       const IVec3& offset) {
  using Kind = ChestCandidate::Kind;
  const std::optional<ChestNeighbour> neighbour = read(offset);
  if (!neighbour) return {Kind::Undecided, {}};
  const BlockState& state = neighbour->state;
  // A block of another name is a firm "no partner", so it is ruled out before the tests below,
  // whose failures mean undecided.
  if (state.name != block_name) return {};
  const std::optional<std::string> type = property(state, "type");
  if (!collision::collision_shape(state, neighbour->traits) || !type) return {Kind::Undecided, {}};
  if (*type != "single") return {};
  const std::optional<IVec3> facing = chest_facing_vector(state);
  if (!facing) return {Kind::Undecided, {}};
  return {Kind::Candidate, *facing};
}

std::optional<BlockState> chest_placement_state(std::string_view block_name, const IVec3& look, const IVec3& face,
                                                bool sneaking, bool waterlogged, const ChestNeighbourReader& read) {
  using Kind = ChestCandidate::Kind;
  if (!block_traits::is_chest(block_name) || !is_horizontal_unit(look) || !is_unit_axis(face)) return std::nullopt;
  // The chest faces back at the player: a look of (0, 0, -1) gives f = (0, 0, 1).
  IVec3 f{-look.x, 0, -look.z};
  std::string type = "single";
  if (sneaking) {
    // When sneaking, only the block that was clicked can become the partner; a click on a top or
    // bottom face leaves the chest single.
    if (face.y == 0) {
      const ChestCandidate c = chest_partner_candidate(read, block_name, {-face.x, 0, -face.z});
      if (c.kind == Kind::Undecided) return std::nullopt;
      // A zero dot product means the partner's front is at right angles to the clicked face, so
      // the halves would stand side by side. The new chest then takes the partner's facing instead
      // of f.
      if (c.kind == Kind::Candidate && face.x * c.facing.x + face.z * c.facing.z == 0) {
        f = c.facing;
        // With face (1, 0, 0) the partner lies at (-1, 0, 0). If it faces (0, 0, -1) both
        // comparisons hold and the new half is "right"; if it faces (0, 0, 1) the new half is
        // "left".
        type = c.facing.x == face.z && c.facing.z == -face.x ? "right" : "left";
      }
    }
  } else {
    // For f = (0, 0, 1) this looks at (-1, 0, 0), and the second lookup at (1, 0, 0). This side is
    // tried first, so with a fitting chest on both sides the result is "left".
    const ChestCandidate cw = chest_partner_candidate(read, block_name, {-f.z, 0, f.x});
    if (cw.kind == Kind::Undecided) return std::nullopt;
    if (cw.kind == Kind::Candidate && cw.facing == f) {
      type = "left";
    } else {
      const ChestCandidate ccw = chest_partner_candidate(read, block_name, {f.z, 0, -f.x});
      if (ccw.kind == Kind::Undecided) return std::nullopt;
      if (ccw.kind == Kind::Candidate && ccw.facing == f) type = "right";
    }
  }
  return BlockState{
      std::string(block_name),
      {{"facing", std::string(direction_name(f))}, {"type", type}, {"waterlogged", waterlogged ? "true" : "false"}}};
}

bool is_matching_left_half(const BlockState& right, const BlockTraits& traits, const std::optional<IVec3>& offset,
                           const BlockState& candidate) {
  if (candidate.name != right.name) return false;
  if (property(candidate, "facing") != property(right, "facing")) return false;
  if (property(candidate, "type") != std::optional<std::string>("left")) return false;
  const std::optional<IVec3> other = collision::chest_props(candidate, traits);
  // With an offset missing on either side, the halves match only if both are missing. Otherwise
  // they must point at each other: (1, 0, 0) needs (-1, 0, 0).
  if (!offset || !other) return !offset && !other;
  return *other == IVec3{-offset->x, -offset->y, -offset->z};
}

}  // namespace loam
