#include "session/items/inventory_screens.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gamedata/enchantments/enchantment_registry.h"
#include "session/items/inventory.h"
#include "session/items/tests/inventory_test_support.h"

namespace loam {
namespace {

using testing::fake_armor_rule;
using testing::plain;
using testing::snbt;

constexpr IVec3 kInventoryScreensChest{1, 64, 2};
constexpr IVec3 kOther{2, 64, 2};

// Fills just the first slot, which is enough to tell where each chest's stacks end up in a
// combined container.
std::array<std::optional<ItemStack>, kChestSlots> chest_with(std::optional<ItemStack> first) {
  std::array<std::optional<ItemStack>, kChestSlots> stacks;
  stacks[0] = std::move(first);
  return stacks;
}

TEST(InventoryScreens, ClosingReturnsCarriedAndGridItems) {
  PlayerInventory inv = PlayerInventory::make();
  // The same call opens the player's own screen when none is open and closes whichever screen is
  // open.
  ASSERT_TRUE(inv.toggle_screen());
  EXPECT_EQ(inv.screen, InventoryScreen(InventoryOwnScreen{}));
  inv.carried = plain("voxelmoor:dirt", 10);
  inv.crafting_grid[2] = plain("voxelmoor:stick", 1);
  // The crafting result has not been taken by the player, so closing discards it; returning it
  // would create items without using up the grid.
  inv.crafting_result = plain("voxelmoor:oak_planks", 4);
  inv.drag = DragRecord{};
  inv.placement = RecipeId{"voxelmoor", "stick"};
  const std::uint64_t before = inv.revision;
  const auto thrown = inv.toggle_screen();
  ASSERT_TRUE(thrown);
  // The optional holds an empty list: the close succeeded and everything fitted. A refused close
  // would have no list at all.
  EXPECT_TRUE(thrown->empty());
  // The carried stack is put back before the grid items, so dirt gets slot 0 and the stick slot 1.
  EXPECT_EQ(inv.main[0], plain("voxelmoor:dirt", 10));
  EXPECT_EQ(inv.main[1], plain("voxelmoor:stick", 1));
  EXPECT_FALSE(inv.carried || inv.crafting_grid[2] || inv.crafting_result || inv.drag || inv.placement);
  // Several fields change, but the close counts as one change of the inventory.
  EXPECT_EQ(inv.revision, before + 1);
  EXPECT_FALSE(has_screen(inv.screen));
}

TEST(InventoryScreens, ClosingAFullInventoryThrowsInOrder) {
  PlayerInventory inv = PlayerInventory::make();
  for (auto& cell : inv.main) cell = plain("voxelmoor:stone", 64);
  inv.screen = CraftingTableScreen{kInventoryScreensChest};
  inv.carried = plain("voxelmoor:dirt", 10);
  // The grid cells are set in reverse to show that the order comes from the cell index: the
  // carried stack first, then cell 1, then cell 7.
  inv.crafting_grid[7] = plain("voxelmoor:stick", 1);
  inv.crafting_grid[1] = plain("voxelmoor:cobblestone", 2);
  const auto thrown = inv.toggle_screen();
  ASSERT_TRUE(thrown);
  EXPECT_EQ(*thrown, (std::vector<ItemStack>{plain("voxelmoor:dirt", 10), plain("voxelmoor:cobblestone", 2),
                                             plain("voxelmoor:stick", 1)}));
}

TEST(InventoryScreens, ClosingWithAnUncheckedStackChangesNothing) {
  PlayerInventory inv = PlayerInventory::make();
  inv.screen = InventoryOwnScreen{};
  inv.carried = plain("voxelmoor:dirt", 10);
  // The stack was made with a limit of 64 while its component says 16. Such a mismatch makes the
  // close fail.
  inv.crafting_grid[0] = *ItemStack::make("voxelmoor:stick", 1, 64, snbt("{'voxelmoor:max_stack_size':16}"));
  const PlayerInventory before = inv.clone();
  // The carried dirt could have been returned without trouble, yet it must stay too. The stacks
  // are therefore checked before the first one moves, so a refusal leaves no half-finished close.
  EXPECT_FALSE(inv.toggle_screen());
  EXPECT_EQ(inv.carried, before.carried);
  EXPECT_EQ(inv.crafting_grid, before.crafting_grid);
  EXPECT_EQ(inv.revision, before.revision);
  EXPECT_EQ(inv.screen, before.screen);
}

TEST(InventoryScreens, ChestsAttachOnlyToAnIdleInventory) {
  PlayerInventory inv = PlayerInventory::make();
  inv.carried = plain("voxelmoor:dirt", 1);
  // A carried stack blocks opening, and so does an item left in the grid, here in the last cell,
  // which is part of the larger crafting table grid.
  EXPECT_FALSE(inv.open_chest(kInventoryScreensChest, chest_with(plain("voxelmoor:stone", 3))));
  inv.carried.reset();
  inv.crafting_grid[8] = plain("voxelmoor:dirt", 1);
  EXPECT_FALSE(inv.open_chest(kInventoryScreensChest, {}));
  EXPECT_FALSE(inv.open_crafting_table(kInventoryScreensChest));
  inv.crafting_grid[8].reset();
  // A double chest needs two different positions, so the same one given twice is refused. The
  // revision is still 0 after these refusals.
  EXPECT_FALSE(inv.open_container_with_items(kInventoryScreensChest, kInventoryScreensChest, {}, {}));
  EXPECT_EQ(inv.revision, 0u);

  EXPECT_TRUE(inv.open_container_with_items(kInventoryScreensChest, kOther, chest_with(plain("voxelmoor:stone", 3)),
                                            chest_with(plain("voxelmoor:dirt", 4))));
  // The screen names the two positions in the opposite order to the call, while the container
  // keeps the second argument as its second position.
  EXPECT_EQ(inv.screen, InventoryScreen(DoubleChestScreen{kOther, kInventoryScreensChest}));
  ASSERT_TRUE(inv.container);
  EXPECT_EQ(inv.container->slots.size(), kDoubleChestSlots);
  // The second chest's slots follow the 27 of the first, so its first stack is found at index 27.
  EXPECT_EQ(inv.slot(ItemSlotKind::Container, 27)->id, "voxelmoor:dirt");
  EXPECT_EQ(inv.container->second_position, kOther);
  EXPECT_EQ(inv.revision, 1u);

  // Closed but not yet taken back: nothing else opens.
  ASSERT_TRUE(inv.toggle_screen());
  // Closing the screen leaves the container attached, since it still holds the chest's stacks
  // until they are taken back. Opening anything else now would overwrite them.
  EXPECT_TRUE(inv.container);
  const std::uint64_t closed = inv.revision;
  // Even the player's own screen stays shut while the container is attached, and the refusals
  // leave the revision as it was.
  EXPECT_FALSE(inv.toggle_screen());
  EXPECT_FALSE(inv.open_chest(kOther, {}));
  EXPECT_FALSE(inv.open_crafting_table(kOther));
  EXPECT_EQ(inv.revision, closed);
}

TEST(InventoryScreens, ContainerNames) {
  PlayerInventory inv = PlayerInventory::make();
  // With no container attached there is nothing to name, so the call has no effect and the
  // revision stays 0.
  inv.set_container_name(NbtTag(tarn::from_str("Loot")));
  EXPECT_EQ(inv.revision, 0u);
  ASSERT_TRUE(inv.open_chest(kInventoryScreensChest, {}));
  EXPECT_EQ(inv.screen, InventoryScreen(ChestScreen{kInventoryScreensChest}));
  inv.set_container_name(NbtTag(tarn::from_str("Loot")));
  EXPECT_EQ(inv.container->display_name, "Loot");
  ASSERT_TRUE(inv.container->custom_name);
  const PlayerInventory copy = inv.clone();
  // A clone shares the name tag instead of copying it, which the identity comparison shows.
  EXPECT_TRUE(Shared<NbtTag>::same(*copy.container->custom_name, *inv.container->custom_name));
  // A lone surrogate cannot be written as valid UTF-8, so no display name results, but the raw tag
  // is still kept.
  inv.set_container_name(NbtTag(TarnString{0xD800}));
  EXPECT_FALSE(inv.container->display_name);
  EXPECT_TRUE(inv.container->custom_name);
  inv.set_container_name(std::nullopt);
  EXPECT_FALSE(inv.container->custom_name);
  // Opening, naming, renaming and clearing the name each add one: 1, 2, 3, 4.
  EXPECT_EQ(inv.revision, 4u);
}

TEST(InventoryScreens, RespawnReset) {
  // Both modes clear the grid, the result, the carried stack and the screen. Main cells, armour,
  // offhand and the selected slot survive just when keep is true.
  for (const bool keep : {false, true}) {
    PlayerInventory inv = PlayerInventory::with_starter_blocks();
    inv.selected_slot = 5;
    inv.armor[0] = plain("voxelmoor:iron_helmet", 1);
    inv.offhand = plain("voxelmoor:dirt", 1);
    inv.crafting_grid[0] = plain("voxelmoor:stick", 1);
    inv.crafting_result = plain("voxelmoor:stick", 4);
    inv.carried = plain("voxelmoor:dirt", 3);
    inv.screen = InventoryOwnScreen{};
    inv.close_and_clear(keep);
    EXPECT_FALSE(inv.crafting_grid[0] || inv.crafting_result || inv.carried || has_screen(inv.screen));
    EXPECT_EQ(inv.main[0].has_value(), keep);
    EXPECT_EQ(inv.armor[0].has_value(), keep);
    EXPECT_EQ(inv.offhand.has_value(), keep);
    EXPECT_EQ(inv.selected_slot, keep ? 5 : 0);
    EXPECT_EQ(inv.revision, 1u);
  }
}

TEST(InventoryScreens, ArmourRemovalTest) {
  const auto helmet = [](const char* patch) { return testing::checked_stack("voxelmoor:iron_helmet", snbt(patch)); };
  const std::optional<Shared<ActiveRegistries>> none;
  const std::optional<Shared<ActiveRegistries>> registries = Shared<ActiveRegistries>::make();
  struct Case {
    const char* patch;
    bool without_registries, with_registries;
  };
  // Without registries an enchanted helmet cannot be judged, so it stays on; a missing or empty
  // list passes. With registries a level must be a number from 1 to 255, so 0, 256 and the string
  // '1' are refused. One bad or binding entry is enough to refuse the whole stack, even beside a
  // harmless one.
  const Case cases[] = {
      {"{}", true, true},
      {"{'voxelmoor:enchantments':{}}", true, true},
      {"{'voxelmoor:enchantments':5}", false, false},
      {"{'voxelmoor:enchantments':{'voxelmoor:protection':1}}", false, true},
      {"{'voxelmoor:enchantments':{'voxelmoor:protection':255}}", false, true},
      {"{'voxelmoor:enchantments':{'voxelmoor:protection':0}}", false, false},
      {"{'voxelmoor:enchantments':{'voxelmoor:protection':256}}", false, false},
      {"{'voxelmoor:enchantments':{'voxelmoor:protection':'1'}}", false, false},
      {"{'voxelmoor:enchantments':{'Not An Id':1}}", false, false},
      {"{'voxelmoor:enchantments':{'voxelmoor:protection':1,'voxelmoor:binding_curse':1}}", false, false},
      {"{'voxelmoor:enchantments':{'voxelmoor:unknown':1}}", false, false},
  };
  const ArmorChangeRule rule = fake_armor_rule();
  for (const Case& c : cases) {
    const ItemStack stack = helmet(c.patch);
    EXPECT_EQ(PlayerInventory::can_take_from_armor_slot(none, &stack, false, rule), c.without_registries) << c.patch;
    EXPECT_EQ(PlayerInventory::can_take_from_armor_slot(registries, &stack, false, rule), c.with_registries) << c.patch;
    // With the third argument true the checks are skipped, so even malformed components do not
    // keep the armour on.
    EXPECT_TRUE(PlayerInventory::can_take_from_armor_slot(none, &stack, true, rule)) << c.patch;
  }
  // An empty armour slot has nothing that could hold the player back.
  EXPECT_TRUE(PlayerInventory::can_take_from_armor_slot(none, nullptr, false, rule));
}

// The game's rule reads the enchantment definitions themselves.
TEST(InventoryScreens, ArmourRemovalWithTheEnchantmentRegistry) {
  EnchantmentRegistry enchantments;
  EnchantmentDefinition binding;
  binding.prevents_armor_change = true;
  enchantments.definitions[ResourceId{"voxelmoor", "binding_curse"}] = binding;
  enchantments.definitions[ResourceId{"voxelmoor", "protection"}] = EnchantmentDefinition{};
  // A registry entry holds either a definition or the error text from reading it, so this one is
  // present but unusable.
  enchantments.definitions[ResourceId{"voxelmoor", "broken"}] = std::unexpected(std::string("bad slots"));
  // The registry is moved into the shared one, so the definitions have to be complete before this
  // point.
  const std::optional<Shared<ActiveRegistries>> registries =
      Shared<ActiveRegistries>::make(Shared<EnchantmentRegistry>::make(std::move(enchantments)));
  const ArmorChangeRule rule = enchantment_armor_change_rule();
  // A broken and an absent enchantment are refused just like a binding one: when the rule cannot
  // decide, the armour stays on.
  const struct {
    const char* enchantment;
    bool can_take;
  } cases[] = {{"voxelmoor:protection", true},
               {"voxelmoor:binding_curse", false},
               {"voxelmoor:broken", false},
               {"voxelmoor:absent", false}};
  for (const auto& c : cases) {
    const ItemStack stack = testing::checked_stack(
        "voxelmoor:iron_helmet", snbt(fmt::format("{{'voxelmoor:enchantments':{{'{}':1}}}}", c.enchantment)));
    EXPECT_EQ(PlayerInventory::can_take_from_armor_slot(registries, &stack, false, rule), c.can_take) << c.enchantment;
  }
  // Called directly, the rule returns an error with the stored text behind a prefix.
  // can_take_from_armor_slot turns the same error into a plain false, so the reason is visible
  // just here.
  const Result<bool> broken = rule((*registries)->enchantments(), ResourceId{"voxelmoor", "broken"});
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().to_string(), "unsupported enchantment: bad slots");
}

}  // namespace
}  // namespace loam
