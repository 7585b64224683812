/*
 * Works out the block state a newly placed slab or stairs block gets from the clicked face, the
 * hit height and the yaw, and whether a slab joins one already in place. For stairs,
 * stairs_placement_state first builds a straight state, reads its facing and half back, and hands
 * them to stair_shape_name, which looks at up to four neighbours through neighbour_stairs_at. A
 * neighbour that cannot be judged makes the whole result none instead of falling back to
 * "straight". Callers therefore have to treat none as "cannot decide", not as a shape.
 */
#include "session/blocks/placement/slabs_stairs.h"

#include <cmath>
#include <utility>

#include "core/checked_position.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/placement/placement.h"
#include "world/block_mining.h"
#include "world/block_traits.h"

namespace loam {
namespace {

// A quarter turn in the horizontal plane that drops y: {0, 0, -1} becomes {-1, 0, 0}.
IVec3 ccw(const IVec3& f) { return {f.z, 0, -f.x}; }
std::int32_t dot(const IVec3& a, const IVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The upper half is taken from below, or from a side above the middle.
bool upper_half(const IVec3& face, double hit_y, std::int32_t y) {
  // A side hit at exactly the middle counts as lower: hit_y 64.5 with y 64 gives 0.5, which is not
  // above 0.5.
  return face == kDown || (face != kUp && hit_y - static_cast<double>(y) > 0.5);
}

}  // namespace

bool stairs_kind(std::string_view name) { return block_mining::stairs_kind(name); }

std::optional<std::uint8_t> slab_kind(std::string_view name) {
  const std::optional<BlockMiningClass> cls = block_mining::slab_kind(name);
  if (!cls) return std::nullopt;
  return cls->code;
}

OptionalBool slab_can_merge(const BlockState& existing, const BlockTraits& existing_traits, std::string_view item,
                            bool clicked, const IVec3& face, double hit_y, std::int32_t block_y) {
  if (!is_unit_axis(face) || !std::isfinite(hit_y)) return OptionalBool::None;
  if (collision::is_slab_or_stairs(existing, existing_traits) != OptionalBool::True) return OptionalBool::None;
  const auto type = existing.properties.find("type");
  if (type == existing.properties.end()) return OptionalBool::None;
  if (existing.name != item) return OptionalBool::False;
  if (type->second == "double") return OptionalBool::False;
  // Without a direct click on this slab, the face and hit height have no say, and either half can
  // be filled.
  if (!clicked) return OptionalBool::True;
  const double d = hit_y - static_cast<double>(block_y);
  const bool horizontal = face.y == 0;
  // The free half must be the one aimed at. On a side, d = 0.5 fills a top slab but not a bottom
  // one, the same split at the middle that upper_half makes.
  if (type->second == "bottom")
    return face == kUp || (horizontal && d > 0.5) ? OptionalBool::True : OptionalBool::False;
  if (type->second == "top")
    return face == kDown || (horizontal && d <= 0.5) ? OptionalBool::True : OptionalBool::False;
  return OptionalBool::False;
}

std::optional<BlockState> slab_placement_state(std::string_view name, const IVec3& face, double hit_y,
                                               std::int32_t target_y, bool waterlogged, bool double_slab) {
  if (!is_unit_axis(face) || !std::isfinite(hit_y)) return std::nullopt;
  const char* type = double_slab ? "double" : (upper_half(face, hit_y, target_y) ? "top" : "bottom");
  // A double slab is written as not waterlogged even when `waterlogged` is true.
  return BlockState{std::string(name),
                    {{"type", type}, {"waterlogged", waterlogged && !double_slab ? "true" : "false"}}};
}

std::optional<BlockState> stairs_placement_state(std::string_view name, float yaw, const IVec3& face, double hit_y,
                                                 std::int32_t target_y, bool waterlogged, const BlockReads& reads,
                                                 const IVec3& target) {
  if (!std::isfinite(yaw) || !std::isfinite(hit_y) || !is_unit_axis(face)) return std::nullopt;
  // The shape is provisional and is overwritten below, once the neighbours are known.
  BlockState state{std::string(name),
                   {{"facing", std::string(direction_name(horizontal_of_index(yaw_facing_index(yaw))))},
                    {"half", upper_half(face, hit_y, target_y) ? "top" : "bottom"},
                    {"shape", "straight"},
                    {"waterlogged", waterlogged ? "true" : "false"}}};
  const std::optional<StairsFacingHalf> placed = collision::stairs_facing_half(state);
  if (!placed) return std::nullopt;
  std::optional<std::string> shape = stair_shape_name(*placed, reads, target);
  if (!shape) return std::nullopt;
  state.properties["shape"] = std::move(*shape);
  return state;
}

NeighbourStairs neighbour_stairs_at(const BlockReads& reads, const IVec3& base, const IVec3& offset) {
  using Kind = NeighbourStairs::Kind;
  // An offset that leaves the coordinate range gives the default result, which is Undecided.
  const std::optional<IVec3> at = checked_add(base, offset);
  if (!at) return {};
  const std::optional<ReadBlock> block = read_full(reads, *at);
  if (!block) return {};
  if (reads.known_stairs_octants(block->id)) {
    const std::optional<StairsFacingHalf> read = collision::stairs_facing_half(*block->state);
    if (!read) return {};
    return {Kind::Stairs, *read};
  }
  // Flagged as stairs but without known octants: answering NoStairs here could produce a wrong
  // corner, so it stays undecided.
  if (reads.world.world->traits(block->id).has(BlockFlag::Stairs)) return {};
  if (reads.is_known_block(block->state->name)) return {Kind::NoStairs, {}};
  return {};
}

std::optional<std::string> stair_shape_name(const StairsFacingHalf& placed, const BlockReads& reads,
                                            const IVec3& target) {
  using Kind = NeighbourStairs::Kind;
  const IVec3& f = placed.facing;
  const NeighbourStairs a = neighbour_stairs_at(reads, target, f);
  if (a.kind == Kind::Undecided) return std::nullopt;
  // The block in front can only make an outer corner if it has the same half and a perpendicular
  // facing, hence the zero dot product.
  if (a.kind == Kind::Stairs && a.stairs.half == placed.half && dot(f, a.stairs.facing) == 0) {
    const IVec3 g = a.stairs.facing;
    // Stairs beside the target, opposite to g, with the same half and facing continue the row and
    // suppress the outer corner. With f = {0, 0, -1} and g = {-1, 0, 0}, this reads the cell at
    // {1, 0, 0}; if no such stairs are there, g equals ccw(f) and the shape is "outer_left".
    const NeighbourStairs b = neighbour_stairs_at(reads, target, {-g.x, -g.y, -g.z});
    if (b.kind == Kind::Undecided) return std::nullopt;
    if (b.kind == Kind::NoStairs || b.stairs.half != placed.half || b.stairs.facing != f)
      return g == ccw(f) ? "outer_left" : "outer_right";
  }
  // The block behind is consulted only after the front gave no outer corner, so outer shapes win
  // over inner ones.
  const NeighbourStairs c = neighbour_stairs_at(reads, target, {-f.x, -f.y, -f.z});
  if (c.kind == Kind::Undecided) return std::nullopt;
  if (c.kind == Kind::NoStairs) return "straight";
  if (c.stairs.half == placed.half && dot(f, c.stairs.facing) == 0) {
    const IVec3 g = c.stairs.facing;
    // The mirror of the outer test: here the continuing row is looked for on the side g points to.
    const NeighbourStairs d = neighbour_stairs_at(reads, target, g);
    if (d.kind == Kind::Undecided) return std::nullopt;
    if (d.kind == Kind::Stairs && d.stairs.half == placed.half && d.stairs.facing == f) return "straight";
    return g == ccw(f) ? "inner_left" : "inner_right";
  }
  return "straight";
}

}  // namespace loam
