#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "persistence/nbt_tag.h"
#include "resources/resource_id.h"
#include "session/items/item_stack.h"
#include "world/loaded.h"

namespace loam {

inline constexpr std::size_t kSavedChestSlots = 27;

class ItemRegistry;
struct RecipeSet;

// The active item tags: the expanded tags of the world's data and the tags that failed to expand.
struct ItemTags {
  const std::map<ResourceId, std::set<std::string, std::less<>>>* tags = nullptr;
  const std::set<ResourceId>* broken = nullptr;

  static ItemTags of(const RecipeSet& recipes);
  // None (unknown) for a broken or absent tag, or one naming an item the registry lacks.
  std::optional<bool> membership(const ResourceId& tag, std::string_view item, const ItemRegistry& registry) const;
};

using ChestSlots = std::array<std::optional<ItemStack>, kSavedChestSlots>;

// Loot still to be rolled when the chest is first opened.
struct PendingLoot {
  ResourceId table;
  std::int64_t seed = 0;

  friend bool operator==(const PendingLoot&, const PendingLoot&) = default;
};

// The pending loot the loot code turned into items; it fills this record, with the contents as they
// were generated beside the live items.
struct AppliedLoot {
  ResourceId table;
  std::int64_t seed = 0;
  ChestSlots items;

  friend bool operator==(const AppliedLoot&, const AppliedLoot&) = default;
};

// Where rolled loot came from: the level random...
struct LevelLootSource {
  ResourceId table;
  std::optional<float> luck;
  std::array<std::uint64_t, 2> state{};  // two 48-bit words

  friend bool operator==(const LevelLootSource&, const LevelLootSource&) = default;
};

// ...or a named world random sequence, with its state words as the loot code passes them.
struct SequenceLootSource {
  ResourceId table;
  ResourceId sequence;
  std::array<std::uint64_t, 2> words{};
  std::array<std::uint64_t, 2> state{};
  std::optional<float> luck;

  friend bool operator==(const SequenceLootSource&, const SequenceLootSource&) = default;
};

// ...or the chest's own non-zero seed, which the loot code records itself.
struct SeededLootSource {
  ResourceId table;
  std::optional<float> luck;  // present when verified
  std::int64_t seed = 0;

  friend bool operator==(const SeededLootSource&, const SeededLootSource&) = default;
};

using LootSource = std::variant<LevelLootSource, SequenceLootSource, SeededLootSource>;

// A chest of the saved world as play sees it. The saved compound is kept whole, read-only, so that
// keys play does not model survive.
struct SavedChest {
  ChestSlots items;
  ChestSlots loaded_items;  // as read or placed, for `saved_chest::is_changed`
  std::optional<PendingLoot> pending_loot;
  std::optional<AppliedLoot> applied_loot;
  std::optional<LootSource> loot_source;
  Shared<NbtTag> block_entity;
  IVec3 position;
  bool loot_generated = false;
};

// The chest of `position` from its chunk's block entities; none without data or without an entry
// there. Every entry is checked, also after the chest's, so that a broken list is never half used.
Result<std::optional<SavedChest>> read_chest_block_entities(const BlockEntityData& data, std::int32_t chunk_x,
                                                            std::int32_t chunk_z, IVec3 position,
                                                            bool pending_loot_allowed);

// One entry of an item's container component: its slot and item compound.
struct ContainerEntry {
  std::uint32_t slot = 0;
  const NbtTag* item = nullptr;
};

namespace nbt_read {

// The key's value, refusing a tag that is no compound or holds the key twice; null when absent.
Result<const NbtTag*> unique_field(const NbtTag& tag, std::string_view key);

}  // namespace nbt_read

namespace saved_chest {

// A chest placed from an item; container slots of 27 or more are dropped.
Result<SavedChest> read_items(std::string_view block_id, IVec3 position, const NbtTag* custom_name,
                              const NbtTag* container, const NbtTag* lock = nullptr);
Result<std::vector<ContainerEntry>> read_container(const NbtTag& container);
// The components of the item a broken chest drops; its contents drop apart.
Result<NbtTag> read_component_patch(const SavedChest& chest);
bool is_changed(const SavedChest& chest);

// Whether loot rolled from the chest's pending loot can still be traced to `table`: generated, applied,
// not yet traced, and saved as a pending table with a zero seed and no items.
Result<void> check_loot_source(const SavedChest& chest, const ResourceId& table);
// `state` holds the two 48-bit words of the level random that seeded the roll.
Result<void> record_level_loot_source(SavedChest& chest, const ResourceId& table, std::array<std::uint64_t, 2> state,
                                      std::optional<float> luck);
Result<void> record_sequence_loot_source(SavedChest& chest, const ResourceId& table, const ResourceId& sequence,
                                         std::array<std::uint64_t, 2> words, std::array<std::uint64_t, 2> state,
                                         std::optional<float> luck);

// Whether the held stack (none: an empty hand) opens the chest's lock; a lock form the game does not
// support is an error rather than a silent pass. `bypass` (spectators) opens without looking.
Result<bool> read_lock(const SavedChest& chest, const ItemStack* held, bool bypass, const ItemTags* active_tags,
                       const ItemRegistry* registry);
// Lists: every predicate element matches some value element; compounds: the predicate's keys (last
// occurrences) match, extra keys of the value are ignored; anything else compares exactly.
bool custom_data_matches(const NbtTag& predicate, const NbtTag& value);
// A count bound: Long by its low 32 bits, floats truncated and saturated, NaN 0.
Result<std::int32_t> lock_count_value(const NbtTag& tag);

}  // namespace saved_chest
}  // namespace loam
