#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "core/position.h"
#include "persistence/nbt_tag.h"
#include "session/blocks/block_reads.h"
#include "world/block_state.h"

namespace loam {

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
// (loaded, state) at a world position under the full-chunk rule.
std::pair<bool, const BlockState*> chest_block_at(const BlockReads& reads, const IVec3& position);
// Whether the block above the chest (origin-relative) leaves its lid free to open.
bool chest_can_open(const BlockReads& reads, const IVec3& position);
// The first chest's "CustomName", else the partner's; none when neither has one.
std::optional<NbtTag> chest_title(const NbtTag& first_source, const SavedChest* partner);

}  // namespace chest_access
}  // namespace loam
