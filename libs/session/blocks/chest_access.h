#pragma once

#include <cstdint>
#include <optional>

#include "core/position.h"
#include "persistence/nbt_tag.h"

namespace loam {

struct LoadedGame;
struct SavedChest;

// The last locked chest the player tried, for the client's "is locked" line.
struct LockedChestNotice {
  std::optional<NbtTag> title;
  std::uint64_t tick = 0;
  std::uint64_t sequence = 0;
  std::uint8_t double_chest = 0;
};

namespace chest_access {

// The sound of a chest's lid at its centre (the middle of both halves for a double chest): one per
// double chest, from its right half; nothing for a spectator.
void play_chest_sound(LoadedGame& game, const IVec3& position, const std::optional<IVec3>& partner, bool open);
// "voxelmoor:container_open" or "voxelmoor:container_close" at the chest, when a sensor could hear it.
void emit_container_event(LoadedGame& game, const IVec3& position, bool open);
// Powers or unpowers a trapped chest, updating the lamps round it and round the block below.
void update_trapped_chest(LoadedGame& game, const IVec3& position, bool open);
// The first chest's "CustomName", else the partner's; none when neither has one.
std::optional<NbtTag> chest_title(const NbtTag& first_source, const SavedChest* partner);

}  // namespace chest_access
}  // namespace loam
