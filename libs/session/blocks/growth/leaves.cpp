/*
 * Recomputes the distance of a leaves block from its six neighbours and writes it back only when
 * it changed. distance_value rates each neighbour, and recompute_distance takes the lowest rating
 * plus one. If a neighbour it reads is unknown, the block is left alone rather than given a
 * guessed distance.
 */
#include "session/blocks/growth/leaves.h"

#include <algorithm>
#include <array>

#include "core/checked_position.h"
#include "gamedata/tags/block_tags.h"
#include "session/blocks/changes/block_writes.h"
#include "session/residency/tick_queues.h"

namespace loam {
namespace {

const ResourceId& leaf_support_tag_id() {
  static const ResourceId id{"voxelmoor", "prevents_nearby_leaf_decay"};
  return id;
}

}  // namespace

namespace leaves {

std::optional<std::uint8_t> distance_value(const BlockReads& reads, BlockStateId id) {
  const BlockState* state = reads.world.world->state(id);
  if (state == nullptr || !reads.installed.leaf_support_tag) return std::nullopt;
  // Asked before the leaves test, so a tagged block counts as 0 whatever its other properties are.
  const Result<bool> in_tag =
      block_tags::contains(**reads.installed.leaf_support_tag, leaf_support_tag_id(), state->name);
  if (!in_tag) return std::nullopt;
  if (*in_tag) return 0;
  if (leaves_kind(state->name)) {
    const LeavesInfo info = leaves_state_info(*state);
    if (!info.valid) return std::nullopt;
    return info.distance;
  }
  // A block not recognised as leaves that still carries a distance is unknown, not far.
  if (state->properties.contains("distance")) return std::nullopt;
  return kLeavesFarDistance;
}

bool recompute_distance(BlockWrites& game, const IVec3& position) {
  const GameWorld& world = game.world;
  const BlockReads reads = game.reads();
  const auto [loaded, id] = reads.full_chunk_block_at(position);
  const BlockState* state = loaded ? world.world->state(id) : nullptr;
  if (state == nullptr) return false;
  const LeavesInfo info = leaves_state_info(*state);
  if (!info.valid) return false;
  static constexpr std::array<IVec3, 6> kOrder = {IVec3{0, -1, 0}, IVec3{0, 1, 0},  IVec3{0, 0, -1},
                                                  IVec3{0, 0, 1},  IVec3{-1, 0, 0}, IVec3{1, 0, 0}};
  // Starting at the far value also caps the result there.
  unsigned best = kLeavesFarDistance;
  for (const IVec3& d : kOrder) {
    const std::optional<IVec3> n = checked_add(position, d);
    if (!n) return false;
    const auto [neighbour_loaded, neighbour] = reads.full_chunk_block_at(*n);
    if (!neighbour_loaded) return false;
    const std::optional<std::uint8_t> value = leaves::distance_value(reads, neighbour);
    if (!value) return false;
    // A supporting block rates 0 and gives 1; leaves at 3 give 4 at most.
    best = std::min(best, std::min(255u, static_cast<unsigned>(*value) + 1));
    // Nothing can be lower than 1, so the remaining neighbours need not be loaded or known.
    if (best == 1) break;
  }
  if (best == info.distance) return false;
  // Changes a copy, since the state read belongs to the world.
  BlockState next = *state;
  next.properties["distance"] = std::to_string(best);
  return pipeline::set_with_updates(game, position, game.hooks.intern_block_state(std::move(next)));
}

}  // namespace leaves

}  // namespace loam
