#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "session/game/actions/tests/use_support.h"

namespace loam {
namespace {

using testing::UseFixture;

constexpr IVec3 kUseChainGatesBlock{0, 40, 0};

constexpr IVec3 kGatesAbove{0, 41, 0};

// One handler of the chain set up so that it acts when it runs: the block aimed at, the stacks in the
// hands, and what shows that it acted.
struct Handler {
  const char* name;
  BlockState target;
  std::optional<ItemStack> main;  // none: an empty hand
  std::optional<ItemStack> offhand;
  std::function<bool(UseFixture&)> acted;
  bool block_interaction = false;  // skipped by a sneaking player with a stack
  bool adventure = false;          // runs in adventure mode
};

std::vector<Handler> handlers() {
  using testing::block;
  const auto stack = [](const char* id) { return UseFixture::stack(id); };
  const ItemStack potion = UseFixture::stack("voxelmoor:potion", 1, testing::water_potion());
  const auto is_mud = [](UseFixture& fx) { return fx.at(kUseChainGatesBlock).name == "voxelmoor:mud"; };
  const auto above_is = [](const char* name) {
    return [name](UseFixture& fx) { return fx.at(kGatesAbove).name == name; };
  };
  const auto powered = [](UseFixture& fx) { return fx.at(kUseChainGatesBlock).properties.at("powered") == "true"; };
  const BlockState water = block("voxelmoor:water", {{"level", "0"}});
  return {
      {"button", block("voxelmoor:stone_button", {{"face", "floor"}, {"facing", "north"}, {"powered", "false"}}),
       std::nullopt, std::nullopt, powered, true, true},
      {"lever", block("voxelmoor:lever", {{"face", "floor"}, {"facing", "north"}, {"powered", "false"}}), std::nullopt,
       std::nullopt, powered, true, true},
      {"cauldron@main", block("voxelmoor:cauldron"), stack("voxelmoor:water_bucket"), std::nullopt,
       [](UseFixture& fx) { return fx.at(kUseChainGatesBlock).name == "voxelmoor:water_cauldron"; }, true, true},
      {"bottle@main", water, stack("voxelmoor:glass_bottle"), std::nullopt,
       [](UseFixture& fx) { return fx.count_of("voxelmoor:potion") > 0; }, false, true},
      {"mud@main", block("voxelmoor:dirt"), potion, std::nullopt, is_mud},
      {"bucket@main", water, stack("voxelmoor:bucket"), std::nullopt,
       [](UseFixture& fx) { return fx.at(kUseChainGatesBlock).name == "voxelmoor:air"; }},
      {"place", block("voxelmoor:stone"), stack("voxelmoor:lever"), std::nullopt, above_is("voxelmoor:lever")},
      {"mud@off", block("voxelmoor:dirt"), std::nullopt, potion, is_mud},
  };
}

// Whether the handler acted for a player in `mode`, sneaking or not.
bool acted(const Handler& h, std::uint8_t mode, bool sneaking, bool with_stack) {
  UseFixture fx([&](testing::WorldFixture& w) { w.set(kUseChainGatesBlock, h.target); });
  fx.mode(mode);
  fx.game().player.actions.sneaking = sneaking ? 1 : 0;
  PlayerInventory& inventory = PlayerInventory::make_mut(fx.game().inventory);
  inventory.selected_slot = 0;
  inventory.main[0] = h.main;
  inventory.offhand = h.offhand;
  if (with_stack && !h.main && !h.offhand) fx.hold("voxelmoor:stick");
  fx.aim(kUseChainGatesBlock, IVec3{0, 1, 0});
  fx.use();
  return h.acted(fx);
}

TEST(UseChainGates, WhichHandlersEachModeRuns) {
  for (const Handler& h : handlers()) {
    SCOPED_TRACE(h.name);
    EXPECT_TRUE(acted(h, 0, false, false));  // survival
    EXPECT_TRUE(acted(h, 1, false, false));  // creative
    EXPECT_EQ(acted(h, 2, false, false), h.adventure);
    EXPECT_FALSE(acted(h, 3, false, false));  // a spectator only uses items
    // A sneaking player with a stack skips the block interactions but still plants and uses buckets;
    // sneaking with empty hands is no bypass.
    EXPECT_EQ(acted(h, 0, true, true), !h.block_interaction);
    if (!h.main && !h.offhand) {
      EXPECT_TRUE(acted(h, 0, true, false));
    }
  }
}

// A hungry player starts eating the apple in either hand in every mode but spectator, whose use is
// refused.
TEST(UseChainGates, TheItemsOwnUseRunsInEveryModeButSpectator) {
  for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{3}}) {
    for (const bool offhand : {false, true}) {
      UseFixture fx([](testing::WorldFixture& w) { w.set(kUseChainGatesBlock, "voxelmoor:stone"); });
      fx.mode(mode);
      fx.game().survival.health_and_food.food_level = 10;
      if (offhand) {
        fx.hold_offhand("voxelmoor:apple");
      } else {
        fx.hold("voxelmoor:apple");
      }
      fx.aim(kUseChainGatesBlock, IVec3{0, 1, 0});
      fx.use();
      const ActiveItemUse& active = fx.game().player.active_use;
      SCOPED_TRACE(std::to_string(mode) + (offhand ? " offhand" : " main"));
      ASSERT_EQ(active.in_progress(), mode != 3);
      if (active.in_progress()) {
        EXPECT_EQ(active.use->slot_kind, offhand ? ItemSlotKind::Offhand : ItemSlotKind::Main);
      }
    }
  }
}

// A redstone ore under the crosshair lights and ends the use: the water bucket in hand is not poured.
// An item that places against the ore, such as a lever, goes on to be placed.
TEST(UseChainGates, OreEndsTheUseExceptForASpectator) {
  struct Case {
    std::uint8_t mode;
    const char* item;
    const char* lit;
    const char* above;
  };
  for (const Case& c : {Case{0, "voxelmoor:water_bucket", "true", "voxelmoor:air"},
                        Case{2, "voxelmoor:water_bucket", "true", "voxelmoor:air"},
                        Case{3, "voxelmoor:water_bucket", "false", "voxelmoor:air"},
                        Case{0, "voxelmoor:lever", "true", "voxelmoor:lever"}}) {
    UseFixture fx([](testing::WorldFixture& w) {
      w.set(kUseChainGatesBlock, testing::block("voxelmoor:redstone_ore", {{"lit", "false"}}));
    });
    fx.mode(c.mode);
    fx.hold(c.item);
    fx.aim(kUseChainGatesBlock, IVec3{0, 1, 0});
    fx.use();
    EXPECT_EQ(fx.at(kUseChainGatesBlock).properties.at("lit"), c.lit) << int(c.mode) << " " << c.item;
    EXPECT_EQ(fx.at(kGatesAbove).name, c.above) << int(c.mode) << " " << c.item;
  }
}

TEST(UseChainGates, ASpectatorOpensChestsAndCraftingTables) {
  for (const char* name : {"voxelmoor:crafting_table", "voxelmoor:stone"}) {
    UseFixture fx([&](testing::WorldFixture& w) { w.set(kUseChainGatesBlock, name); });
    fx.mode(3);
    fx.aim(kUseChainGatesBlock, IVec3{0, 1, 0});
    fx.use();
    const bool table = std::string_view(name) == "voxelmoor:crafting_table";
    EXPECT_EQ(has_screen(fx.game().inventory->screen), table) << name;
  }
}

}  // namespace
}  // namespace loam
