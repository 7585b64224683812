/*
 * Answers what is asked when a player uses a chest: where its centre lies, which block stands at a
 * position, whether the lid can lift, which title applies, and how a locked attempt is reported.
 * The queries only read, while chest_locked_feedback changes the queues and the chest state. Two
 * coordinate frames meet here: chest_block_at takes a world position and converts it,
 * chest_can_open takes one that is already relative.
 */
#include "session/blocks/containers/chest_access.h"

#include <utility>

#include "session/blocks/containers/chest_state.h"
#include "session/blocks/redstone/redstone_signal.h"
#include "session/items/event_queues.h"
#include "session/items/saved_chest.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

std::optional<NbtTag> custom_name(const NbtTag& source) {
  const NbtTag* name = source.compound_get("CustomName");
  return name ? std::optional<NbtTag>(name->clone()) : std::nullopt;
}

}  // namespace

namespace chest_access {

DVec3 chest_centre(const IVec3& position, const std::optional<IVec3>& partner) {
  DVec3 centre{position.x + 0.5, position.y + 0.5, position.z + 0.5};
  if (partner) {
    // Goes half the way to the partner on each axis: x 2 with a partner at 3 moves from 2.5 to
    // 3.0. Converting to double before subtracting keeps distant integers from overflowing.
    centre[0] += (static_cast<double>(partner->x) - position.x) * 0.5;
    centre[1] += (static_cast<double>(partner->y) - position.y) * 0.5;
    centre[2] += (static_cast<double>(partner->z) - position.z) * 0.5;
  }
  return centre;
}

ChestBlock chest_block_at(const BlockReads& reads, const IVec3& position) {
  const std::optional<IVec3> relative = reads.relative_position(position);
  if (!relative) return {};
  const auto [loaded, id] = reads.full_chunk_block_at(*relative);
  ChestBlock block{loaded, loaded ? reads.world.world->state(id) : nullptr, {}};
  if (block.state != nullptr) block.traits = reads.world.world->traits(id);
  return block;
}

bool chest_can_open(const BlockReads& reads, const IVec3& position) {
  IVec3 above = position;
  // Nothing can be read above the highest integer y, or where the relative position has no world
  // position; both count as blocked.
  if (__builtin_add_overflow(position.y, 1, &above.y) || !reads.absolute_position(above)) return false;
  const auto [loaded, id] = reads.full_chunk_block_at(above);
  if (!loaded) return false;
  const BlockState* state = reads.world.world->state(id);
  if (state == nullptr) return false;
  const BlockTraits traits = reads.world.world->traits(id);
  // A trapped chest above is judged by its collision shape alone. For other blocks the conductor
  // answer must be a definite False, so an undetermined one keeps the lid shut.
  if (traits.is(NamedBlock::TrappedChest)) return collision::collision_shape(*state, traits).has_value();
  return redstone_signal::block_signal(*state, traits, IVec3{0, 1, 0}).conductor == OptionalBool::False;
}

std::optional<NbtTag> chest_title(const NbtTag& first_source, const SavedChest* partner) {
  if (std::optional<NbtTag> own = custom_name(first_source)) return own;
  if (partner != nullptr) return custom_name(*partner->block_entity);
  return std::nullopt;
}

void chest_locked_feedback(std::uint64_t tick, EventQueues& queues, ChestState& chests, const IVec3& position,
                           const std::optional<IVec3>& partner, std::optional<NbtTag> title) {
  // One serial is drawn per attempt and shared, so the notice and its sound carry the same number.
  const std::uint64_t sequence = queues.next_serial();
  const DVec3 centre = chest_centre(position, partner);
  chests.locked_notice = Shared<LockedChestNotice>::make(
      LockedChestNotice{std::move(title), tick, sequence, partner ? std::uint8_t{1} : std::uint8_t{0}});
  queues.container_open_sounds.push(ContainerOpenSound{centre[0], centre[1], centre[2], sequence});
}

}  // namespace chest_access

}  // namespace loam
