#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "gamedata/loot/loot.h"
#include "gamedata/tags/tags.h"
#include "persistence/nbt_tag.h"
#include "session/items/item_stack.h"
#include "session/residency/vibrations.h"
#include "world/loaded.h"

namespace loam {

// One element of a chunk's block-entity list with its position.
struct BlockEntityEntry {
  std::int32_t x = 0, y = 0, z = 0;
  NbtTag compound;
};

// The value of `key` when it occurs once; none when absent.
Result<const NbtTag*> compound_get_unique(const NbtTag& tag, std::string_view key);
// Same type and same value; floating-point tags compare by bit pattern, so a stored NaN equals itself
// and the entity holding it can still be found again.
bool block_entity_equal(const NbtTag& a, const NbtTag& b);

Result<std::vector<BlockEntityEntry>> chunk_block_entity_list(const BlockEntityData& record, std::int32_t chunk_x,
                                                              std::int32_t chunk_z);
// `game_events`: the active game-event registry, as namespace:path texts.
Result<std::vector<VibrationListener>> sculk_sensor_block_entity_load(const BlockEntityData& record,
                                                                      std::int32_t chunk_x, std::int32_t chunk_z,
                                                                      const IdTextSet& game_events);
Result<VibrationListener> read_sensor_block_entity(const NbtTag& compound, const IVec3& position,
                                                   const IdTextSet& game_events);
Result<Vibration> read_vibration(const NbtTag& compound, const IdTextSet& game_events);

Result<std::optional<NbtTag>> banner_block_entity_at(const BlockEntityData& record, std::int32_t chunk_x,
                                                     std::int32_t chunk_z, const IVec3& position);
// The record without the banner, and the removed compound.
Result<std::pair<BlockEntityData, NbtTag>> remove_banner_block_entity(const BlockEntityData& record,
                                                                      std::int32_t chunk_x, std::int32_t chunk_z,
                                                                      const IVec3& position);
Result<BlockEntityData> add_banner_block_entity(const BlockEntityData& record, std::int32_t chunk_x,
                                                std::int32_t chunk_z, const NbtTag& banner);
Result<NbtTag> banner_block_entity_from_item(std::string_view item_id, const NbtTag& components, const IVec3& position);
// The item components a banner's drop carries; none: a banner without block entity.
Result<NbtTag> banner_loot_components(const NbtTag* banner);
Result<ItemStack> banner_item_components(const BlockEntityData& record, std::int32_t chunk_x, std::int32_t chunk_z,
                                         const IVec3& position, std::string_view item_id);
// One components compound per generated stack: the entries of `components` the stack's copy rules take.
Result<std::vector<NbtTag>> block_entity_components(std::span<const LootDrop> stacks, const NbtTag& components);

}  // namespace loam
