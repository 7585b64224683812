#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "persistence/nbt_tag.h"
#include "session/blocks/changes/block_reads.h"
#include "world/block_state.h"
#include "world/block_traits.h"

namespace loam {

struct ChestState;
struct EventQueues;
struct SavedChest;

// The last locked chest the player tried, for the client's "is locked" line.
struct LockedChestNotice {
  std::optional<NbtTag> title;
  std::uint64_t tick = 0;
  std::uint64_t sequence = 0;
  std::uint8_t double_chest = 0;
};

namespace chest_access {

// A chest's centre, the middle of both halves for a double chest.
DVec3 chest_centre(const IVec3& position, const std::optional<IVec3>& partner);
// The block at a world position under the full-chunk rule: whether it could be read, and its state
// and traits when the registry knows it.
struct ChestBlock {
  bool loaded = false;
  const BlockState* state = nullptr;
  BlockTraits traits{};
  bool is_chest() const { return state != nullptr && traits.has(BlockFlag::Chest); }
};
ChestBlock chest_block_at(const BlockReads& reads, const IVec3& position);
// Whether the block above the chest (origin-relative) leaves its lid free to open.
bool chest_can_open(const BlockReads& reads, const IVec3& position);
// The first chest's "CustomName", else the partner's; none when neither has one.
std::optional<NbtTag> chest_title(const NbtTag& first_source, const SavedChest* partner);
// The locked chest's notice for the client, stamped with the tick, and its sound, at world positions.
void chest_locked_feedback(std::uint64_t tick, EventQueues& queues, ChestState& chests, const IVec3& position,
                           const std::optional<IVec3>& partner, std::optional<NbtTag> title);

}  // namespace chest_access
}  // namespace loam
