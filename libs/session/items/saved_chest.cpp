/*
 * Turns saved chest NBT into a SavedChest, builds one from a placed item, and derives item
 * components and loot records from it. read_chest_block_entities checks the chunk's list and hands
 * one entry to read_chest_entry, which reads pending loot, then items, and lastly keeps the
 * compound itself. read_items composes a compound with the same keys from a container component,
 * so later code can look fields up in either kind. read_component_patch and check_loot_source work
 * from that kept compound. A bad field ends the read with an error, so no partly filled chest
 * comes out.
 */
#include "session/items/saved_chest.h"

#include <fmt/format.h>

#include <set>
#include <string>

#include "persistence/nbt.h"
#include "session/items/item_stack_nbt.h"

namespace loam {

namespace {

constexpr std::string_view kNotCompound = "block entity or item is not a compound";

// Both the namespaced and the bare spelling are accepted, by exact comparison; other block
// entities in the list are legal but cannot be read as a chest.
bool is_chest_id(std::string_view id) {
  return id == "voxelmoor:chest" || id == "chest" || id == "voxelmoor:trapped_chest" || id == "trapped_chest";
}

NbtEntry entry(std::string_view name, NbtTag value) { return NbtEntry{tarn::from_str(name), std::move(value)}; }

// An absent coordinate and one of another type, such as a Long, give the same error; numbers are
// not converted.
Result<std::int32_t> position_field(const NbtTag& entity, std::string_view key) {
  const NbtTag* tag = LOAM_TRY(nbt_read::unique_field(entity, key));
  const auto* value = tag ? tag->get_if<std::int32_t>() : nullptr;
  if (!value) return fail(fmt::format("invalid block entity {}", key));
  return *value;
}

// Without a LootTable the result is none and a stray LootTableSeed is not looked at. With one, the
// caller must allow pending loot, because the chest has no contents until the table is rolled.
Result<std::optional<PendingLoot>> read_pending_loot(const NbtTag& entity, bool pending_loot_allowed) {
  const NbtTag* table = LOAM_TRY(nbt_read::unique_field(entity, "LootTable"));
  if (!table) return std::nullopt;
  const TarnString* units = table->string();
  if (!units) return fail("invalid chest loot table");
  if (!pending_loot_allowed) return fail("chest loot table must be generated first");
  // The mere presence of Items conflicts, even as an empty list: contents come either from the
  // table or from the saved stacks.
  if (LOAM_TRY(nbt_read::unique_field(entity, "Items"))) return fail("pending chest has conflicting items");
  const auto text = tarn::to_utf8(*units);
  if (!text) return fail("invalid loot table identifier");
  // The seed stays 0 when LootTableSeed is absent, the same value check_loot_source later requires
  // of world-stream loot.
  PendingLoot loot{LOAM_TRY(ResourceId::parse(*text)), 0};
  if (const NbtTag* seed = LOAM_TRY(nbt_read::unique_field(entity, "LootTableSeed"))) {
    const auto* value = seed->get_if<std::int64_t>();
    if (!value) return fail("invalid chest loot seed");
    loot.seed = *value;
  }
  return loot;
}

// A missing Items key is an empty chest, not an error.
Result<ChestSlots> read_saved_items(const NbtTag& entity) {
  ChestSlots slots;
  const NbtTag* items = LOAM_TRY(nbt_read::unique_field(entity, "Items"));
  if (!items) return slots;
  const NbtList* list = items->list();
  if (!list) return fail("chest Items is not a list");
  // An empty list passes whatever its element type, since there is nothing in it to misread.
  if (!list->elements.empty() && list->element_type != TagId::Compound)
    return fail("chest Items is not a compound list");
  for (const NbtTag& item : list->elements) {
    const NbtTag* slot_tag = LOAM_TRY(nbt_read::unique_field(item, "Slot"));
    // The values are dropped here; the call is made for its refusal of duplicate keys, before
    // item_stack_nbt::read picks one.
    for (const std::string_view key : {"id", "count", "components"}) LOAM_TRY(nbt_read::unique_field(item, key));
    const auto* slot = slot_tag ? slot_tag->get_if<std::int8_t>() : nullptr;
    if (!slot) return fail("chest item slot is invalid");
    // Going through uint8 lets one comparison cover both ends: a saved -1 becomes 255 and fails
    // the bound of 27, as does 27 itself, while 26 is the last slot accepted.
    const auto index = static_cast<std::uint8_t>(*slot);
    if (index >= kSavedChestSlots) return fail("chest item slot is outside the container");
    if (slots[index]) return fail("duplicate chest item slot");
    slots[index] = LOAM_TRY(with_context(item_stack_nbt::read(item), "invalid chest item"));
  }
  return slots;
}

// Takes the entity by value because it ends up owned by the chest. The id is checked first, so a
// position holding some other block entity is refused before its fields are read as chest fields.
Result<SavedChest> read_chest_entry(NbtTag entity, IVec3 position, bool pending_loot_allowed) {
  const NbtTag* id = LOAM_TRY(nbt_read::unique_field(entity, "id"));
  const TarnString* id_units = id ? id->string() : nullptr;
  const auto id_text = id_units ? tarn::to_utf8(*id_units) : std::nullopt;
  if (!id_text || !is_chest_id(*id_text)) return fail("saved block entity is not a chest");
  // CustomName, lock and Lock are only checked for duplicates here; their values stay in the kept
  // compound, where read_component_patch later takes CustomName and lock from.
  LOAM_TRY(nbt_read::unique_field(entity, "CustomName"));
  SavedChest chest;
  chest.pending_loot = LOAM_TRY(read_pending_loot(entity, pending_loot_allowed));
  LOAM_TRY(nbt_read::unique_field(entity, "lock"));
  LOAM_TRY(nbt_read::unique_field(entity, "Lock"));
  chest.items = LOAM_TRY(read_saved_items(entity));
  // The snapshot is the baseline for is_changed, so it has to be taken before play touches items.
  chest.loaded_items = chest.items;
  // Moved last: the readers above need the entity intact, and id and id_units point into it and
  // must not be used afterwards.
  chest.block_entity = Shared<NbtTag>::make(std::move(entity));
  chest.position = position;
  return chest;
}

// Reads the item's container keys as the container component allows them; the id is checked, not kept.
Result<void> check_container_item(const NbtTag& item) {
  // Stricter than the Items reader: a key other than id, count or components is an error rather
  // than data to carry along.
  const NbtCompound* compound = item.compound();
  if (!compound) return fail("container item is not a compound");
  for (const NbtEntry& e : compound->entries) {
    if (!tarn::eq_str(e.name, "id") && !tarn::eq_str(e.name, "count") && !tarn::eq_str(e.name, "components")) {
      return fail("unknown container item field");
    }
  }
  const NbtTag* id = LOAM_TRY(nbt_read::unique_field(item, "id"));
  const NbtTag* count = LOAM_TRY(nbt_read::unique_field(item, "count"));
  const NbtTag* components = LOAM_TRY(nbt_read::unique_field(item, "components"));
  const TarnString* units = id ? id->string() : nullptr;
  if (!units) return fail("container item id is missing");
  const auto text = tarn::to_utf8(*units);
  if (!text) return fail("invalid item id");
  LOAM_TRY(with_context(ResourceId::parse(*text), "invalid item id"));
  // A missing count is allowed; a present one must be an Int from 1 to kMaxSavedCount, so 0 is
  // refused instead of meaning an empty slot.
  if (count) {
    const auto* value = count->get_if<std::int32_t>();
    if (!value || *value < 1 || *value > kMaxSavedCount) return fail("invalid container item count");
  }
  if (components && !components->compound()) return fail("invalid container item components");
  return {};
}

}  // namespace

namespace nbt_read {

// The result points into the tag and lives only as long as it does. The scan goes on after a hit,
// because stopping there would hide a second entry of the same name.
Result<const NbtTag*> unique_field(const NbtTag& tag, std::string_view key) {
  const NbtCompound* compound = tag.compound();
  if (!compound) return fail(std::string(kNotCompound));
  const NbtTag* found = nullptr;
  for (const NbtEntry& e : compound->entries) {
    if (!tarn::eq_str(e.name, key)) continue;
    if (found) return fail(fmt::format("duplicate {} fields", key));
    found = &e.value;
  }
  return found;
}

}  // namespace nbt_read

Result<std::optional<SavedChest>> read_chest_block_entities(const BlockEntityData& data, std::int32_t chunk_x,
                                                            std::int32_t chunk_z, IVec3 position,
                                                            bool pending_loot_allowed) {
  // The shift rounds towards negative infinity, so x = -1 lies in chunk -1 and x = -17 in chunk
  // -2, where a division by 16 would give 0 and -1. The check comes before the data is looked at,
  // so a wrong chunk is an error even when there is no data.
  if ((position.x >> 4) != chunk_x || (position.z >> 4) != chunk_z) return fail("chest is outside the chunk");
  // No data at all means no chest, while data that exists but cannot be used is an error, so that
  // the caller does not mistake it for an empty chunk.
  if (data.tag == BlockEntityData::Tag::None) return std::nullopt;
  if (data.tag == BlockEntityData::Tag::Unusable || !data.buffer) return fail("block entity data is unavailable");
  NbtRoot root = LOAM_TRY(nbt::read_root(*data.buffer));
  NbtList* list = root.tag.get_if<NbtList>();
  // Unlike a chest's Items, this list must have the Compound element type even when empty.
  if (!list || list->element_type != TagId::Compound) return fail("block entities are not a compound list");
  std::set<IVec3> seen;
  NbtTag* found = nullptr;
  for (NbtTag& entity : list->elements) {
    if (!entity.compound()) return fail(std::string(kNotCompound));
    const IVec3 at{LOAM_TRY(position_field(entity, "x")), LOAM_TRY(position_field(entity, "y")),
                   LOAM_TRY(position_field(entity, "z"))};
    if ((at.x >> 4) != chunk_x || (at.z >> 4) != chunk_z) return fail("block entity outside chunk");
    if (!seen.insert(at).second) return fail("duplicate block entity position");
    // Only the address is noted and the loop runs on, since a later entry can still make the list
    // invalid. The list does not change size, so the pointer holds until the move below.
    if (at == position) found = &entity;
  }
  if (!found) return std::nullopt;
  return LOAM_TRY(read_chest_entry(std::move(*found), position, pending_loot_allowed));
}

namespace saved_chest {

// The entries point into the container tag, which must outlive them. Order follows the list, not
// the slot numbers.
Result<std::vector<ContainerEntry>> read_container(const NbtTag& container) {
  const NbtList* list = container.list();
  if (!list) return fail("container component is not a list");
  if (!list->elements.empty() && list->element_type != TagId::Compound)
    return fail("container entries are not compounds");
  std::vector<ContainerEntry> out;
  std::set<std::int32_t> seen;
  for (const NbtTag& element : list->elements) {
    const NbtCompound* compound = element.compound();
    if (!compound) return fail("container entry is not a compound");
    for (const NbtEntry& e : compound->entries) {
      if (!tarn::eq_str(e.name, "slot") && !tarn::eq_str(e.name, "item")) return fail("unknown container entry field");
    }
    const auto slot_field = nbt_read::unique_field(element, "slot");
    // A failed lookup is folded into the same error, so a doubled slot key is reported as an
    // invalid slot.
    const auto* slot = slot_field && *slot_field ? (*slot_field)->get_if<std::int32_t>() : nullptr;
    // Slots 0 to 255 are valid in the component even though a chest holds 27; read_items does the
    // dropping, so slot 40 passes here.
    if (!slot || *slot < 0 || *slot >= 256) return fail("invalid container slot");
    if (!seen.insert(*slot).second) return fail("duplicate container slot");
    const NbtTag* item = LOAM_TRY(nbt_read::unique_field(element, "item"));
    if (!item) return fail("container item is missing");
    LOAM_TRY(check_container_item(*item));
    out.push_back(ContainerEntry{static_cast<std::uint32_t>(*slot), item});
  }
  return out;
}

// Null custom_name, container or lock simply leaves its key out of the compound.
Result<SavedChest> read_items(std::string_view block_id, IVec3 position, const NbtTag* custom_name,
                              const NbtTag* container, const NbtTag* lock) {
  SavedChest chest;
  NbtList items{TagId::Compound, {}};
  if (container) {
    for (const ContainerEntry& e : LOAM_TRY(read_container(*container))) {
      // The stack is read before the slot is tested, so a malformed item in slot 40 still fails
      // the placement although a good one there would be skipped.
      ItemStack stack = LOAM_TRY(item_stack_nbt::read(*e.item));
      if (e.slot >= kSavedChestSlots) continue;
      chest.items[e.slot] = std::move(stack);
      NbtTag saved = e.item->clone();
      // The container form keeps the slot beside the item, the saved form inside it as a byte. The
      // get cannot miss because read_container has checked that the item is a compound, and the
      // cast fits because the slot is at most 26 here.
      std::get<NbtCompound>(saved.value).entries.push_back(entry("Slot", NbtTag(static_cast<std::int8_t>(e.slot))));
      items.elements.push_back(std::move(saved));
    }
  }
  NbtCompound entity;
  entity.entries.push_back(entry("id", NbtTag(tarn::from_str(block_id))));
  entity.entries.push_back(entry("x", NbtTag(position.x)));
  entity.entries.push_back(entry("y", NbtTag(position.y)));
  entity.entries.push_back(entry("z", NbtTag(position.z)));
  if (custom_name) entity.entries.push_back(entry("CustomName", custom_name->clone()));
  if (lock) entity.entries.push_back(entry("lock", lock->clone()));
  // With no stacks the key is left out, which read_saved_items reads back as an empty chest.
  if (!items.elements.empty()) entity.entries.push_back(entry("Items", NbtTag(std::move(items))));
  chest.loaded_items = chest.items;
  chest.block_entity = Shared<NbtTag>::make(NbtTag(std::move(entity)));
  chest.position = position;
  return chest;
}

// Starts from the block entity's own components and appends the name and lock, which the compound
// stores under separate keys.
Result<NbtTag> read_component_patch(const SavedChest& chest) {
  const NbtTag& entity = *chest.block_entity;
  if (!entity.compound()) return fail(std::string(kNotCompound));
  NbtCompound out;
  if (const NbtTag* components = LOAM_TRY(nbt_read::unique_field(entity, "components"))) {
    const NbtCompound* compound = components->compound();
    if (!compound) return fail("invalid chest block entity components");
    std::set<ResourceId> seen;
    for (const NbtEntry& e : compound->entries) {
      const auto text = tarn::to_utf8(e.name);
      if (!text) return fail("invalid component identifier");
      // Uniqueness is judged on the parsed ids rather than the raw names, so two spellings that
      // parse to the same id count as duplicates.
      if (!seen.insert(LOAM_TRY(ResourceId::parse(*text))).second) return fail("duplicate block entity component");
      out.entries.push_back(e);
    }
  }
  if (const NbtTag* name = LOAM_TRY(nbt_read::unique_field(entity, "CustomName"))) {
    out.entries.push_back(entry("voxelmoor:custom_name", name->clone()));
  }
  if (const NbtTag* lock = LOAM_TRY(nbt_read::unique_field(entity, "lock"))) {
    out.entries.push_back(entry("voxelmoor:lock", lock->clone()));
  }
  // An empty list, whatever the chest holds, so the dropped chest item does not carry a second
  // copy of the stacks.
  out.entries.push_back(entry("voxelmoor:container", NbtTag(NbtList{TagId::Compound, {}})));
  return NbtTag(std::move(out));
}

// Works because block_entity keeps the compound as it was loaded: after the roll it still names
// the table, though items has been filled. An existing loot_source is refused, so a trace is
// recorded at most once.
Result<void> check_loot_source(const SavedChest& chest, const ResourceId& table) {
  if (!chest.loot_generated || !chest.applied_loot || chest.loot_source) return fail("loot trace cannot be recorded");
  const NbtTag& entity = *chest.block_entity;
  const NbtTag* saved = LOAM_TRY(nbt_read::unique_field(entity, "LootTable"));
  const TarnString* units = saved ? saved->string() : nullptr;
  if (!units) return fail("loot source is missing its table");
  if (LOAM_TRY(nbt_read::unique_field(entity, "Items"))) return fail("pending loot source contains conflicting items");
  const auto text = tarn::to_utf8(*units);
  if (!text) return fail("invalid loot table identifier");
  if (LOAM_TRY(ResourceId::parse(*text)) != table) return fail("loot trace table differs from source");
  if (const NbtTag* seed = LOAM_TRY(nbt_read::unique_field(entity, "LootTableSeed"))) {
    const auto* value = seed->get_if<std::int64_t>();
    // An absent seed counts as zero; a present one must be a Long holding 0.
    if (!value || *value != 0) return fail("world-stream loot must have a zero seed");
  }
  return {};
}

Result<void> record_level_loot_source(SavedChest& chest, const ResourceId& table, std::array<std::uint64_t, 2> state,
                                      std::optional<float> luck) {
  // The low 48 bits set: a word of 2^48 - 1 passes and 2^48 is refused.
  constexpr std::uint64_t kStateMask = (std::uint64_t{1} << 48) - 1;
  LOAM_TRY(check_loot_source(chest, table));
  // Both checks come before the assignment, so a failure leaves the chest untouched.
  if ((state[0] & ~kStateMask) != 0 || (state[1] & ~kStateMask) != 0) return fail("invalid level random state");
  chest.loot_source = LevelLootSource{table, luck, state};
  return {};
}

Result<void> record_sequence_loot_source(SavedChest& chest, const ResourceId& table, const ResourceId& sequence,
                                         std::array<std::uint64_t, 2> words, std::array<std::uint64_t, 2> state,
                                         std::optional<float> luck) {
  LOAM_TRY(check_loot_source(chest, table));
  // The words and state are stored as given; the 48-bit limit applies to the level random only.
  chest.loot_source = SequenceLootSource{table, sequence, words, state, luck};
  return {};
}

// Generated loot counts as a change by itself: a table that rolled nothing leaves items equal to
// loaded_items, yet the kept compound still names the table.
bool is_changed(const SavedChest& chest) {
  // Stack equality compares id, count, maximum and components, floats by their bits.
  return chest.loot_generated || chest.items != chest.loaded_items;
}

}  // namespace saved_chest
}  // namespace loam
