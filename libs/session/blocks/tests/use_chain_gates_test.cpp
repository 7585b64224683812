#include <gtest/gtest.h>

#include <set>
#include <string>

#include "use_support.h"

namespace loam {
namespace {

using testing::UseFixture;

constexpr IVec3 kUseChainGatesBlock{0, 40, 0};

// Block rules that decline every use and record which handler was asked, with the hand.
class DecliningRules final : public BlockRules {
 public:
  std::set<std::string> asked;
  // 2 means the block is not redstone ore, so the chain passes the ore step. A test sets 0, for
  // unlit ore, to make the chain stop there.
  std::uint8_t ore = 2;

  static std::string hand(std::uint8_t h) { return h == kOffhandHand ? "@off" : "@main"; }
  std::uint8_t redstone_ore_lit_state(const LoadedGame&, BlockStateId) override { return ore; }
  bool light_redstone_ore_on_use(LoadedGame&, const IVec3&, std::uint8_t) override { return note("ore"); }
  bool press_button(LoadedGame&, const IVec3&) override { return note("button"); }
  bool toggle_lever(LoadedGame&, const IVec3&) override { return note("lever"); }
  bool use_on_cauldron(LoadedGame&, std::uint8_t h, std::uint8_t, const IVec3&) override {
    return note("cauldron" + hand(h));
  }
  bool use_item_on_block(LoadedGame&, std::uint8_t h, std::uint8_t, const RayHit&) override {
    return note("plant" + hand(h));
  }
  // This handler answers with a hand and not a bool, so kNoHandAnswer is its way to decline.
  std::uint8_t use_compass_on_lodestone(LoadedGame&, const IVec3&) override {
    note("lodestone");
    return kNoHandAnswer;
  }
  bool use_on_dirt(LoadedGame&, std::uint8_t h, std::uint8_t, const RayHit&) override { return note("mud" + hand(h)); }
  bool use_glass_bottle(LoadedGame&, std::uint8_t h, std::uint8_t) override { return note("bottle" + hand(h)); }
  bool use_bucket(LoadedGame&, std::uint8_t h, std::uint8_t) override { return note("bucket" + hand(h)); }
  bool pour_water_bucket(LoadedGame&, std::uint8_t h, std::uint8_t) override { return note("pour" + hand(h)); }
  bool apply_use_transformation(LoadedGame&, const IVec3&, const IVec3&) override { return note("tool"); }
  // Handing back the previous answer leaves the placing step as it was, so being recorded doesn't
  // change the outcome.
  PlaceAnswer place_lever(LoadedGame&, PlaceAnswer previous, const RayHit&) override {
    note("place");
    return previous;
  }

 private:
  // Names go into a set, so the tests prove which handlers ran but not their order or how often.
  // Returning false is what lets the chain go on to the next handler.
  bool note(std::string what) {
    asked.insert(std::move(what));
    return false;
  }
};

std::set<std::string> asked(std::uint8_t mode, bool sneaking, const char* main_item) {
  UseFixture fx([](testing::WorldFixture& w) { w.set(kUseChainGatesBlock, "voxelmoor:stone"); });
  auto rules = std::make_unique<DecliningRules>();
  // The reference stays good after the move below, because only ownership passes to the game. It
  // ends with the fixture, so the names are returned as a copy.
  DecliningRules& r = *rules;
  fx.game().services.blocks = std::move(rules);
  fx.mode(mode);
  fx.game().player.actions.sneaking = sneaking ? 1 : 0;
  if (main_item) fx.hold(main_item);
  fx.aim(kUseChainGatesBlock, IVec3{0, 1, 0});
  fx.use();
  return r.asked;
}

TEST(UseChainGates, WhichHandlersEachModeRuns) {
  // The items' own uses (eating, drinking) are not asked of the block rules; the use chain's tests
  // show where they stand.
  const std::set<std::string> survival = {"button",      "lever",       "cauldron@main", "plant@main", "mud@main",
                                          "bottle@main", "bucket@main", "pour@main",     "tool",       "lodestone",
                                          "place",       "plant@off",   "cauldron@off",  "mud@off",    "bottle@off",
                                          "bucket@off",  "pour@off"};
  EXPECT_EQ(asked(0, false, nullptr), survival);
  EXPECT_EQ(asked(1, false, nullptr), survival);
  // Sneaking with empty hands is no bypass: buttons and cauldrons still run.
  EXPECT_EQ(asked(0, true, nullptr), survival);
  // Mode 2 keeps buttons, levers, cauldrons and bottles. Planting, mud, buckets, tools, lodestones
  // and placing are not even asked.
  const std::set<std::string> adventure = {"button",      "lever",        "cauldron@main",
                                           "bottle@main", "cauldron@off", "bottle@off"};
  EXPECT_EQ(asked(2, false, nullptr), adventure);
  EXPECT_TRUE(asked(3, false, nullptr).empty());

  // A sneaking player with a stack skips the block interactions but still plants, makes mud and
  // uses buckets.
  std::set<std::string> sneaking = survival;
  for (const char* skipped : {"button", "lever", "cauldron@main", "cauldron@off"}) sneaking.erase(skipped);
  EXPECT_EQ(asked(0, true, "voxelmoor:stick"), sneaking);
}

TEST(UseChainGates, OreEndsTheUseExceptForASpectator) {
  for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{2}, std::uint8_t{3}}) {
    UseFixture fx([](testing::WorldFixture& w) { w.set(kUseChainGatesBlock, "voxelmoor:stone"); });
    auto rules = std::make_unique<DecliningRules>();
    DecliningRules& r = *rules;
    // The rules report unlit ore although the block is stone, so the gate follows the rules'
    // answer and not the world.
    r.ore = 0;
    fx.game().services.blocks = std::move(rules);
    fx.mode(mode);
    fx.aim(kUseChainGatesBlock, IVec3{0, 1, 0});
    fx.use();
    if (mode == 3) {
      EXPECT_FALSE(r.asked.contains("ore"));
    } else {
      // The ore handler declines like the others, yet nothing after it is asked: meeting ore ends
      // the use whatever the handler returns. Mode 3 never gets as far as the handler.
      EXPECT_EQ(r.asked, std::set<std::string>{"ore"}) << int(mode);
    }
  }
}

TEST(UseChainGates, ASpectatorOpensChestsAndCraftingTables) {
  for (const char* name : {"voxelmoor:crafting_table", "voxelmoor:stone"}) {
    UseFixture fx([&](testing::WorldFixture& w) { w.set(kUseChainGatesBlock, name); });
    fx.mode(3);
    fx.aim(kUseChainGatesBlock, IVec3{0, 1, 0});
    fx.use();
    // Stone is the counter-case: the same use on it must leave no screen open.
    const bool table = std::string_view(name) == "voxelmoor:crafting_table";
    EXPECT_EQ(has_screen(fx.game().inventory->screen), table) << name;
  }
}

}  // namespace
}  // namespace loam
