#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "core/position.h"
#include "session/blocks/records/pose.h"
#include "session/entities/items.h"
#include "session/entities/orbs.h"
#include "session/items/inventory.h"
#include "session/items/item_stack.h"
#include "world/block_traits.h"

// Dropped items that come from the player (thrown, scattered at death), the death drain of the
// inventory, and the small selection routines the dropped item tick uses.
namespace loam {

// The player's look as a throw reads it: yaw and pitch in radians, and the pose.
struct ThrowLook {
  float yaw = 0.0f;
  float pitch = 0.0f;
  Pose pose = Pose::Standing;
};

// Added to the player's y by pose: the eye heights 1.62, 1.27, 0.4 and 0.4 as 32-bit floats, less 0.3.
inline constexpr std::array<double, 4> kThrowHeights = {1.3199999928474426, 0.9699999690055847, 0.09999999403953552,
                                                        0.09999999403953552};
inline constexpr std::int32_t kThrownPickupDelay = 40;
inline constexpr std::size_t kMaxChunksPerMove = 64;

namespace inventory {

// Drops `stack` in the look direction from the throw height; draws four floats from the store's
// `drop_random`. With `no_owner` the item records no thrower.
void throw_item_from_player(ItemStore& store, ItemStack stack, const IVec3& origin, const DVec3& relative,
                            const ThrowLook& look, bool no_owner);
// Drops `stack` in a random horizontal direction without thrower (death drops); only the pose of
// `look` is read.
void drop_item_scattered(ItemStore& store, ItemStack stack, const IVec3& origin, const DVec3& relative,
                         const ThrowLook& look);

// Copies of the reference's armour stacks whose slots are empty now, for the indexes `first` to
// `last` (exclusive), from the last index down.
std::vector<ItemStack> emptied_armor_slots(const PlayerInventory& current, const PlayerInventory& reference,
                                           std::size_t first, std::size_t last);

}  // namespace inventory

namespace items {

// Keeps the chunk set and settled flag of a spawned item that moved from `old_position` to
// `new_position`; `plain` is the item tick's verdict that nothing but the move touched the item.
void move_item_entity(ItemEntity& item, const DVec3& new_position, const DVec3& old_position, bool plain);

// Whether the item at `index` can merge with the item at `merging`; `removed` runs parallel to the
// store's item list. An index outside either list is a broken invariant.
bool is_merge_candidate(const ItemStore& store, const std::vector<bool>& removed, std::size_t index,
                        std::size_t merging);
// The accepted indexes of [first, last), ascending.
std::vector<std::size_t> collect_merge_candidates(const ItemStore& store, const std::vector<bool>& removed,
                                                  std::size_t merging, std::size_t first, std::size_t last);

// An item outside the store's chunk filter that lies in one of `chunks`; false without a filter.
bool in_given_chunks(const ItemStore& store, std::size_t index, const std::set<ChunkPos>& chunks);
// (index, change stamp) of every such item, in list order.
std::vector<std::pair<std::size_t, std::uint64_t>> collect_in_given_chunks(const ItemStore& store,
                                                                           const std::set<ChunkPos>& chunks);

// The friction of the block a grounded item rests on.
float block_slipperiness(const BlockTraits& traits);

}  // namespace items

namespace orbs {

// (index, change stamp) of every orb outside the store's chunk filter lying in one of `chunks`.
std::vector<std::pair<std::size_t, std::uint64_t>> collect_in_given_chunks(const OrbStore& store,
                                                                           const std::set<ChunkPos>& chunks);

}  // namespace orbs
}  // namespace loam
