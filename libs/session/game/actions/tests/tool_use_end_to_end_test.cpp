// Tool transformations and cauldron washing through the real loot, item and inventory rules: the
// hoe's wear is the damage its stack takes.

#include <gtest/gtest.h>

#include "gamedata/blocks/block_transformer.h"
#include "session/blocks/uses/block_use_tools.h"
#include "session/game/actions/block_use_handlers.h"
#include "session/game/actions/tests/use_support.h"
#include "session/items/component_patch.h"
#include "session/items/hand_exchanges.h"

namespace loam {
namespace {

using testing::block;
using testing::seeds_table;
using testing::UseFixture;

constexpr IVec3 kToolUseEndToEndBlock{0, 40, 0};
constexpr IVec3 kToolUseEndToEndUp{0, 1, 0};
// Must match the "loot" id inside `kHoeTable`. If they differ, the roll finds no table and the hoe
// changes nothing, as in the "no interaction table" case.
const ResourceId kTilling{"voxelmoor", "tilling"};

// Dirt becomes farmland only under air; the drop pops out of the clicked face.
constexpr const char* kHoeTable = R"([
  {"block_state_provider":{"type":"voxelmoor:rule_based","rules":[
     {"if_true":{"type":"voxelmoor:all_of","predicates":[
        {"type":"voxelmoor:matching_blocks","blocks":"dirt"},
        {"type":"voxelmoor:matching_blocks","blocks":"air","offset":[0,1,0]}]},
      "then":{"id":"farmland"}}]},
   "item_damage_per_use":1,"loot":"voxelmoor:tilling","drop_strategy":"clicked_face"}])";

// Dirt with a chosen block above it, a hoe in hand and the view already on the top face, so a test
// only has to call `fx.use()`.
struct HoeUse {
  UseFixture fx;
  explicit HoeUse(const char* above = "voxelmoor:air", std::optional<LootTable> loot = seeds_table())
      : fx(
            [&](testing::WorldFixture& w) {
              w.set(kToolUseEndToEndBlock, "voxelmoor:dirt");
              w.set(IVec3{0, 41, 0}, above);
            },
            hoe_data(loot)) {
    fx.hold("voxelmoor:iron_hoe");
    fx.aim(kToolUseEndToEndBlock, kToolUseEndToEndUp);
  }
  // Takes the loot by reference and moves it out when the tables are built. The stored function
  // must therefore run while the constructor's parameter is alive, and only once: a second run
  // would install a moved-from table.
  static testing::BlockGameData hoe_data(std::optional<LootTable>& loot) {
    testing::BlockGameData data = testing::use_data();
    data.tables = [&loot](WorldTables& t) {
      t.tool_transformations[2] = Shared<BlockTransformer>::make(block_transformer::parse(kHoeTable).value());
      BlockLootTables tables = **t.block_loot_tables;
      // Created even without loot, so nullopt means a present but empty set of interaction tables,
      // in which the lookup of `kTilling` fails.
      tables.interactions.emplace();
      if (loot) tables.interactions->emplace(kTilling, std::move(*loot));
      t.block_loot_tables = Shared<BlockLootTables>::make(std::move(tables));
    };
    return data;
  }
  const std::vector<ItemEntity>& dropped() { return fx.game().items.items; }
};

TEST(ToolUseEndToEnd, AHoeTillsDirtUnderAirAndDropsItsInteractionLootAtTheFace) {
  HoeUse t;
  t.fx.use();
  // The rule's result names only "farmland"; the namespace and the moisture of 0 are filled in
  // when the table is read.
  EXPECT_EQ(t.fx.at(kToolUseEndToEndBlock), block("voxelmoor:farmland", {{"moisture", "0"}}));
  ASSERT_EQ(t.dropped().size(), 1u);
  EXPECT_EQ(t.dropped()[0].stack.id, "voxelmoor:wheat_seeds");
  // Popped out of the top face, not from the block's middle.
  EXPECT_GE(t.dropped()[0].position[1], kToolUseEndToEndBlock.y + 1.0);
  EXPECT_EQ(t.fx.main_damage(), 1);
}

TEST(ToolUseEndToEnd, WhatTheTableOrTheLootRefusesChangesNothing) {
  // Looks at block, drops and wear together, because a use that stopped halfway, such as one that
  // tilled before its loot failed, would leave just one of them changed.
  const auto unchanged = [](HoeUse& t, const char* what) {
    t.fx.use();
    EXPECT_EQ(t.fx.at(kToolUseEndToEndBlock), block("voxelmoor:dirt")) << what;
    EXPECT_TRUE(t.dropped().empty()) << what;
    EXPECT_EQ(t.fx.main_damage(), 0) << what;
  };
  {
    // The rule reads the block above in the game's own frame: stone there fails it.
    HoeUse t("voxelmoor:stone");
    unchanged(t, "stone above");
  }
  {
    HoeUse t("voxelmoor:air", std::nullopt);
    unchanged(t, "no interaction table");
  }
  {
    // The interaction table exists this time but draws from a random sequence the world lacks, so
    // the failure comes later than in the case above.
    HoeUse t("voxelmoor:air", seeds_table(ResourceId{"voxelmoor", "tools"}));
    unchanged(t, "a sequence the world does not have");
  }
  {
    // An unsupported loot entry: the table's conditions do not pass.
    LootTable odd = seeds_table();
    odd.pools[0].entries[0].kind = LootEntry::Kind::unsupported;
    HoeUse t("voxelmoor:air", std::move(odd));
    unchanged(t, "an unsupported entry");
  }
}

// Builds a patch that sets the colour and, with `marker`, also holds the "!" entry that removes
// the same component, which makes the patch contradict itself. The tests count the entries and
// never read the colour value.
NbtTag dyed(bool marker) {
  NbtCompound components;
  components.entries.push_back(NbtEntry{tarn::from_str("voxelmoor:dyed_color"), NbtTag(std::int32_t{0x336699})});
  if (marker) components.entries.push_back(NbtEntry{tarn::from_str("!voxelmoor:dyed_color"), NbtTag(NbtCompound{})});
  return NbtTag(std::move(components));
}

// With the maximum its patch gives, as a stack read from the inventory is; the check refuses a
// patch that also holds the removal marker.
ItemStack dyed_stack(const char* id, bool marker = false) {
  NbtTag components = dyed(marker);
  const PatchCheck check = ComponentPatch::validate(id, components);
  // The check only records the verdict; the stack is built even when the patch is refused, so that
  // the cauldron can be tried with such an item.
  EXPECT_EQ(check.accepted, !marker) << id;
  return *ItemStack::make(id, 1, 1, std::move(components));
}

TEST(CauldronWashEndToEnd, ADyedItemLosesItsColourAndTheCauldronALevel) {
  const BlockState full = block("voxelmoor:water_cauldron", {{"level", "3"}});
  // Both modes expect the same outcome: creative play also uses up a level and washes the item.
  // Each round builds a new world, so the level goes from 3 to 2 both times.
  for (const bool creative : {false, true}) {
    UseFixture fx([&](testing::WorldFixture& w) { w.set(kToolUseEndToEndBlock, full); });
    fx.mode(creative ? 1 : 0);
    // Written straight into the slot to keep the stack exactly as `dyed_stack` made it, with its
    // own maximum of 1.
    PlayerInventory::make_mut(fx.game().inventory).main[0] = dyed_stack("voxelmoor:leather_boots");
    ASSERT_TRUE(use_handlers::use_on_cauldron(fx.game(), ItemSlotKind::Main, 0, kToolUseEndToEndBlock)) << creative;
    EXPECT_EQ(fx.at(kToolUseEndToEndBlock), block("voxelmoor:water_cauldron", {{"level", "2"}})) << creative;
    ASSERT_NE(fx.main(), nullptr);
    EXPECT_EQ(fx.main()->id, "voxelmoor:leather_boots");
    // The compound is still there after washing but has no entries, so the colour is gone and no
    // removal marker was left in its place.
    EXPECT_TRUE(fx.main()->components.compound()->entries.empty()) << creative;
  }
  // A removal marker in the patch leaves both as they were.
  UseFixture fx([&](testing::WorldFixture& w) { w.set(kToolUseEndToEndBlock, full); });
  PlayerInventory::make_mut(fx.game().inventory).main[0] = dyed_stack("voxelmoor:leather_boots", true);
  EXPECT_FALSE(use_handlers::use_on_cauldron(fx.game(), ItemSlotKind::Main, 0, kToolUseEndToEndBlock));
  EXPECT_EQ(fx.at(kToolUseEndToEndBlock), full);
  // Colour and marker are both still present, which makes two entries.
  EXPECT_EQ(fx.main()->components.compound()->entries.size(), 2u);
}

TEST(WashDyedItemInHand, OnlyTheSelectedSlotOrTheOffhand) {
  PlayerInventory inv = PlayerInventory::make();
  // Both slots hold an equally washable item, so the selection alone explains why slot 0 is
  // refused and slot 1 is not.
  inv.selected_slot = 1;
  inv.main[0] = dyed_stack("voxelmoor:leather_boots");
  inv.main[1] = dyed_stack("voxelmoor:leather_boots");
  EXPECT_TRUE(std::holds_alternative<ExchangeRefused>(inventory::wash_dyed_item_in_hand(inv, ItemSlotKind::Main, 0)));
  // This answer is the success case: the item is washed in its own slot, and nothing is left over
  // to drop.
  EXPECT_TRUE(
      std::holds_alternative<ExchangeNothingToDrop>(inventory::wash_dyed_item_in_hand(inv, ItemSlotKind::Main, 1)));
  EXPECT_TRUE(inv.main[1]->components.compound()->entries.empty());
  EXPECT_EQ(inv.main[0]->components.compound()->entries.size(), 1u);
  // Nothing was put in the offhand, so asking for it is refused even though that hand may be
  // washed.
  EXPECT_TRUE(
      std::holds_alternative<ExchangeRefused>(inventory::wash_dyed_item_in_hand(inv, ItemSlotKind::Offhand, 0)));
}

}  // namespace
}  // namespace loam
