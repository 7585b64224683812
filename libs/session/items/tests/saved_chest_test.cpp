/*
 * Moves a chest between three forms: the block-entity list of a chunk, the components of an item,
 * and a SavedChest in memory. Reading a chunk checks positions across the list and takes the chest
 * at one position. Placing from an item fills the cells and builds matching block-entity NBT, and
 * breaking turns that NBT back into a component patch. The loaded cells are kept beside the
 * current ones, so a change is found by comparison. Fault tables pin the exact messages.
 */
#include "session/items/saved_chest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "session/items/chest_components.h"
#include "session/items/tests/item_test_support.h"
#include "testing/nbt_builder.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using testing::error_of;
using testing::snbt;

// Chunks are 16 blocks wide and the division rounds down: 17 falls in chunk 1, which covers x 16
// to 31, and -3 in chunk -1, which covers z -16 to -1.
constexpr IVec3 kSavedChestChest{17, 64, -3};  // chunk (1, -1)

// The list is serialized to bytes, so the reader under test has to parse binary NBT and not just
// walk a ready tree.
BlockEntityData data_of(const NbtTag& list) {
  return BlockEntityData{BlockEntityData::Tag::Buffer,
                         Shared<std::vector<std::uint8_t>>::make(testing::nbt_bytes(list))};
}

// The block-entity list of one chunk from SNBT entries.
BlockEntityData entities(const std::vector<std::string>& entries) {
  std::vector<NbtTag> elements;
  for (const auto& e : entries) elements.push_back(snbt(e));
  // The element type is given explicitly, so that even an empty list would be one of compounds.
  return data_of(testing::list(TagId::Compound, std::move(elements)));
}

// Fixes chunk and position to match the constant above. With pending true, a chest whose loot is
// not generated yet may be read.
Result<std::optional<SavedChest>> read(const BlockEntityData& data, bool pending = true) {
  return read_chest_block_entities(data, 1, -1, kSavedChestChest, pending);
}

// A std::string and not a literal, so that + can join it with the literal pieces around it.
const std::string kSavedChestAt = "x:17,y:64,z:-3";

TEST(SavedChest, ReadsTheChestAmongOtherEntities) {
  const BlockEntityData data = entities({
      "{id:'voxelmoor:furnace',x:16,y:64,z:-3}",
      "{id:'chest'," + kSavedChestAt + ",CustomName:'Loot',Items:[{Slot:3b,id:'stone',count:5},{Slot:26b,id:'dirt'}]}",
      "{id:'trapped_chest',x:18,y:64,z:-3,Items:[{Slot:0b,id:'torch'}]}",
  });
  const auto chest = read(data);
  // Checks both layers, the result and the optional inside it, because the next line dereferences
  // both.
  ASSERT_TRUE(chest && *chest) << error_of(chest);
  const SavedChest& c = **chest;
  EXPECT_EQ(c.items[3]->id, "voxelmoor:stone");
  EXPECT_EQ(c.items[3]->count, 5);
  // Slot 26 is the last of the chest's 27.
  EXPECT_EQ(c.items[26]->id, "voxelmoor:dirt");
  // Right after a read both copies agree; loaded_items is the baseline for is_changed.
  EXPECT_EQ(c.items, c.loaded_items);
  EXPECT_FALSE(c.pending_loot || c.applied_loot || c.loot_source || c.loot_generated);
  EXPECT_EQ(c.position, kSavedChestChest);
  // The original tag is kept with fields that have no place in the cells, such as the name.
  EXPECT_EQ(*c.block_entity->compound_get("CustomName"), testing::str("Loot"));
  EXPECT_FALSE(saved_chest::is_changed(c));

  // The same list with a duplicate after the chest: the whole read fails.
  const BlockEntityData duplicated = entities({
      "{id:'voxelmoor:furnace',x:16,y:64,z:-3}",
      "{id:'chest'," + kSavedChestAt + ",CustomName:'Loot',Items:[{Slot:3b,id:'stone',count:5}]}",
      "{id:'trapped_chest',x:18,y:64,z:-3}",
      "{id:'voxelmoor:furnace',x:18,y:64,z:-3}",
  });
  // The clash is between two entries after the chest, so the reader must scan the whole list
  // instead of stopping when it finds its chest.
  EXPECT_EQ(error_of(read(duplicated)), "duplicate block entity position");

  // No data at all, or data without an entity at that position, is a success without a chest and
  // not an error.
  EXPECT_EQ(read(BlockEntityData{}), std::nullopt);
  EXPECT_EQ(read(entities({"{id:'chest',x:16,y:64,z:-3}"})).value(), std::nullopt);
}

TEST(SavedChest, ChunkFaults) {
  // Several rows differ from valid input only in a tag type: x must be an int and not a long, Slot
  // a byte and not an int, and LootTableSeed a long and not an int. An empty Items list already
  // conflicts with a LootTable. Slot 27 is the first past the end, and x:1 belongs to chunk 0.
  const std::vector<std::pair<BlockEntityData, std::string>> cases = {
      {BlockEntityData{BlockEntityData::Tag::Unusable, {}}, "block entity data is unavailable"},
      {data_of(testing::list(TagId::End, {})), "block entities are not a compound list"},
      {data_of(testing::list(TagId::Int, {NbtTag(1)})), "block entities are not a compound list"},
      {entities({"{id:'chest'," + kSavedChestAt + "}", "{id:'voxelmoor:furnace'," + kSavedChestAt + "}"}),
       "duplicate block entity position"},
      {entities({"{id:'chest',x:17L,y:64,z:-3}"}), "invalid block entity x"},
      {entities({"{id:'chest',x:17,z:-3}"}), "invalid block entity y"},
      {entities({"{id:'chest',x:1,y:64,z:-3}"}), "block entity outside chunk"},
      {entities({"{id:'voxelmoor:furnace'," + kSavedChestAt + "}"}), "saved block entity is not a chest"},
      {entities({"{id:'chest'," + kSavedChestAt + ",LootTable:'a:b',Items:[]}"}), "pending chest has conflicting items"},
      {entities({"{id:'chest'," + kSavedChestAt + ",LootTable:'a:b',LootTableSeed:5}"}), "invalid chest loot seed"},
      {entities({"{id:'chest'," + kSavedChestAt + ",LootTable:5}"}), "invalid chest loot table"},
      {entities({"{id:'chest'," + kSavedChestAt + ",Items:{}}"}), "chest Items is not a list"},
      {entities({"{id:'chest'," + kSavedChestAt + ",Items:[1]}"}), "chest Items is not a compound list"},
      {entities({"{id:'chest'," + kSavedChestAt + ",Items:[{Slot:27b,id:'stone'}]}"}),
       "chest item slot is outside the container"},
      {entities({"{id:'chest'," + kSavedChestAt + ",Items:[{Slot:-1b,id:'stone'}]}"}),
       "chest item slot is outside the container"},
      {entities({"{id:'chest'," + kSavedChestAt + ",Items:[{Slot:1,id:'stone'}]}"}), "chest item slot is invalid"},
      {entities({"{id:'chest'," + kSavedChestAt + ",Items:[{Slot:1b,id:'stone'},{Slot:1b,id:'dirt'}]}"}),
       "duplicate chest item slot"},
      {entities({"{id:'chest'," + kSavedChestAt + ",Items:[{Slot:1b,id:'stone',count:0}]}"}),
       "invalid chest item: item count must be between 1 and 99"},
  };
  for (const auto& [data, message] : cases) EXPECT_EQ(error_of(read(data)), message) << message;
  // Chunk 0 does not contain x 17. The data is empty, which would otherwise read as no chest, so
  // the position is checked before that.
  EXPECT_EQ(error_of(read_chest_block_entities(BlockEntityData{}, 0, -1, kSavedChestChest, true)), "chest is outside the chunk");
  // With pending false the same kind of entry that is otherwise accepted becomes an error, so a
  // chest with loot still to come is not mistaken for an empty one.
  EXPECT_EQ(error_of(read(entities({"{id:'chest'," + kSavedChestAt + ",LootTable:'a:b'}"}), false)),
            "chest loot table must be generated first");
  // Duplicate keys of the entry itself.
  const NbtTag twice =
      testing::Compound{{"id", testing::str("chest")}, {"x", NbtTag(17)},   {"y", NbtTag(64)}, {"z", NbtTag(-3)},
                        {"lock", snbt("{}")},          {"lock", snbt("{}")}};
  // Both lock values are equal, yet the repeated key is refused; the reader does not settle on one
  // of them.
  EXPECT_EQ(error_of(read(data_of(testing::list(TagId::Compound, {twice})))), "duplicate lock fields");
}

TEST(SavedChest, PendingLoot) {
  const auto chest = read(entities({"{id:'chest'," + kSavedChestAt + ",LootTable:'chests/ruin'}"}));
  ASSERT_TRUE(chest && *chest);
  // A missing seed reads as 0, and a loot table without a namespace gets voxelmoor.
  EXPECT_EQ((*chest)->pending_loot, (PendingLoot{ResourceId{"voxelmoor", "chests/ruin"}, 0}));
  const auto seeded = read(entities({"{id:'chest'," + kSavedChestAt + ",LootTable:'a:b',LootTableSeed:-5L}"}));
  // The long seed keeps its sign.
  EXPECT_EQ((*seeded)->pending_loot->seed, -5);
}

TEST(SavedChest, PlacedFromAnItem) {
  // Slot 40 is a valid container slot but lies past the 27 cells of a chest. The entries are also
  // out of slot order, to show what order is written later.
  const NbtTag components = snbt(
      "{'voxelmoor:custom_name':'Box','voxelmoor:container':[{slot:3,item:{id:'stone',count:5}},"
      "{slot:40,item:{id:'dirt'}},{slot:0,item:{id:'voxelmoor:torch',components:{}}}]}");
  const auto read_components = chest_components::read(components);
  ASSERT_TRUE(read_components) << error_of(read_components);
  const auto chest =
      saved_chest::read_items("voxelmoor:chest", kSavedChestChest, read_components->custom_name, read_components->container);
  ASSERT_TRUE(chest) << error_of(chest);
  EXPECT_EQ(chest->items[3]->count, 5);
  EXPECT_EQ(chest->items[0]->id, "voxelmoor:torch");
  // Slots 0 and 3 are filled. The dirt from slot 40 is dropped without an error.
  EXPECT_EQ(std::ranges::count_if(chest->items, [](const auto& s) { return s.has_value(); }), 2);
  // The entry order of the item is kept, 3 before 0, while each int slot becomes a byte Slot
  // inside the stack's own compound. The entry for slot 40 is missing here as well, so cells and
  // NBT agree.
  EXPECT_EQ(*chest->block_entity,
            snbt("{id:'voxelmoor:chest',x:17,y:64,z:-3,CustomName:'Box',"
                 "Items:[{id:'stone',count:5,Slot:3b},{id:'voxelmoor:torch',components:{},Slot:0b}]}"));
  // A lock is written where the opening reads it, and a broken chest hands it back to its item.
  const NbtTag locked = snbt("{'voxelmoor:lock':{items:'voxelmoor:stick'}}");
  const auto lock_components = chest_components::read(locked);
  ASSERT_TRUE(lock_components) << error_of(lock_components);
  const auto with_lock = saved_chest::read_items("voxelmoor:chest", kSavedChestChest, nullptr, nullptr, lock_components->lock);
  ASSERT_TRUE(with_lock) << error_of(with_lock);
  EXPECT_EQ(*with_lock->block_entity, snbt("{id:'voxelmoor:chest',x:17,y:64,z:-3,lock:{items:'voxelmoor:stick'}}"));
  const NbtTag patch = saved_chest::read_component_patch(*with_lock).value();
  // Guards the dereference in the next check.
  ASSERT_NE(patch.compound_get("voxelmoor:lock"), nullptr);
  EXPECT_EQ(*patch.compound_get("voxelmoor:lock"), snbt("{items:'voxelmoor:stick'}"));
  // Without contents no "Items" key is written.
  const auto empty = saved_chest::read_items("voxelmoor:trapped_chest", kSavedChestChest, nullptr, nullptr);
  EXPECT_EQ(*empty->block_entity, snbt("{id:'voxelmoor:trapped_chest',x:17,y:64,z:-3}"));

  // Taking a stack out and putting the same stack back is no change.
  SavedChest edited = *chest;
  std::optional<ItemStack> taken = std::move(edited.items[3]);
  // Moving out of an optional leaves it holding a moved-from stack, so it has to be reset before
  // the cell counts as empty.
  edited.items[3].reset();
  EXPECT_TRUE(saved_chest::is_changed(edited));
  edited.items[3] = std::move(taken);
  // The check compares contents and keeps no record of edits, so restoring the stack undoes the
  // change.
  EXPECT_FALSE(saved_chest::is_changed(edited));
  edited.items[3]->count = 4;
  EXPECT_TRUE(saved_chest::is_changed(edited));
  edited.items[3]->count = 5;
  // The count is back at 5 and the cells match again, so the flag alone marks the chest as
  // changed. Freshly generated loot would otherwise look like nothing to save.
  edited.loot_generated = true;
  EXPECT_TRUE(saved_chest::is_changed(edited));
}

TEST(SavedChest, ChestItemComponentFaults) {
  // Container slots follow other rules than a saved chest's: slot must be an int, so 3b is
  // refused, and its limit is 255, not 26. The count must be an int of at most 99. Fields outside
  // the known ones are refused by name, including a Slot inside the item. A lock that is no
  // compound and a name that is a number share the message for unsupported components.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{'voxelmoor:lock':'key'}", "unsupported or duplicate chest item component"},
      {"{'voxelmoor:custom_name':5}", "unsupported or duplicate chest item component"},
      {"{'voxelmoor:container':{}}", "container component is not a list"},
      {"{'voxelmoor:container':[1]}", "container entries are not compounds"},
      {"{'voxelmoor:container':[{slot:3,item:{id:'a'},x:1}]}", "unknown container entry field"},
      {"{'voxelmoor:container':[{slot:256,item:{id:'a'}}]}", "invalid container slot"},
      {"{'voxelmoor:container':[{slot:3b,item:{id:'a'}}]}", "invalid container slot"},
      {"{'voxelmoor:container':[{item:{id:'a'}}]}", "invalid container slot"},
      {"{'voxelmoor:container':[{slot:3,item:{id:'a'}},{slot:3,item:{id:'b'}}]}", "duplicate container slot"},
      {"{'voxelmoor:container':[{slot:3}]}", "container item is missing"},
      {"{'voxelmoor:container':[{slot:3,item:5}]}", "container item is not a compound"},
      {"{'voxelmoor:container':[{slot:3,item:{id:'a',Slot:1b}}]}", "unknown container item field"},
      {"{'voxelmoor:container':[{slot:3,item:{count:1}}]}", "container item id is missing"},
      {"{'voxelmoor:container':[{slot:3,item:{id:'Bad Id'}}]}", "invalid item id: invalid resource path: Bad Id"},
      {"{'voxelmoor:container':[{slot:3,item:{id:'a',count:100}}]}", "invalid container item count"},
      {"{'voxelmoor:container':[{slot:3,item:{id:'a',count:1b}}]}", "invalid container item count"},
      {"{'voxelmoor:container':[{slot:3,item:{id:'a',components:[]}}]}", "invalid container item components"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(error_of(chest_components::read(snbt(text))), message) << text;
  EXPECT_EQ(error_of(chest_components::read(NbtTag(1))), "item components are not a compound");
  // Repeated keys, which SNBT text cannot hold.
  const NbtTag empty = testing::list(TagId::Compound, {});
  // The braced list holds the built tags themselves, and they live until the loop ends, so binding
  // by reference is enough.
  for (const NbtTag& twice :
       {testing::Compound{{"voxelmoor:container", empty}, {"voxelmoor:container", empty}}.build(),
        testing::Compound{{"voxelmoor:custom_name", testing::str("a")}, {"voxelmoor:custom_name", testing::str("b")}}
            .build(),
        testing::Compound{{"voxelmoor:lock", snbt("{}")}, {"voxelmoor:lock", snbt("{}")}}.build()}) {
    // All three keys give the same message, whether the repeated values are equal, as for
    // container and lock, or differ, as for the name.
    EXPECT_EQ(error_of(chest_components::read(twice)), "unsupported or duplicate chest item component");
  }
}

TEST(SavedChest, BackToItemComponents) {
  // Supplies a chest with empty cells. Its block entity is replaced below, so the patch has to
  // combine the cells from one source with the tag from the other.
  SavedChest chest = *saved_chest::read_items("voxelmoor:chest", kSavedChestChest, nullptr, nullptr);
  chest.block_entity = Shared<NbtTag>::make(
      snbt("{id:'chest',CustomName:'Box',lock:{items:'voxelmoor:stick'},components:{'voxelmoor:lore':[],'a:b':1}}"));
  const auto patch = saved_chest::read_component_patch(chest);
  ASSERT_TRUE(patch) << error_of(patch);
  // Existing components come first, then CustomName and lock under their component names, then the
  // cells. The container is written even when empty, unlike the Items key when a chest is placed.
  const NbtTag expected = testing::Compound{{"voxelmoor:lore", testing::list(TagId::End, {})},
                                            {"a:b", NbtTag(1)},
                                            {"voxelmoor:custom_name", testing::str("Box")},
                                            {"voxelmoor:lock", snbt("{items:'voxelmoor:stick'}")},
                                            {"voxelmoor:container", testing::list(TagId::Compound, {})}};
  EXPECT_EQ(*patch, expected);

  // The lore row clashes only once the default namespace is added: lore becomes voxelmoor:lore,
  // which is already present. Without that check one patch would carry the same component twice.
  const std::vector<std::pair<NbtTag, std::string>> faults = {
      {NbtTag(1), "block entity or item is not a compound"},
      {snbt("{components:[]}"), "invalid chest block entity components"},
      {snbt("{components:{'Bad Id':1}}"), "invalid resource path: Bad Id"},
      {snbt("{components:{'voxelmoor:lore':1,lore:2}}"), "duplicate block entity component"},
      {testing::Compound{{"CustomName", NbtTag(1)}, {"CustomName", NbtTag(2)}}, "duplicate CustomName fields"},
  };
  for (const auto& [entity, message] : faults) {
    // Only the tag changes between cases; the empty cells stay, so the messages come from the
    // block entity.
    chest.block_entity = Shared<NbtTag>::make(entity.clone());
    EXPECT_EQ(error_of(saved_chest::read_component_patch(chest)), message) << message;
  }
}

}  // namespace
}  // namespace loam
