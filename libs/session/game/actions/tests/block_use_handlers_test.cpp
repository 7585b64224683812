/*
 * Checks what using an item on a cauldron or on dirt does to the block, the held stack and the
 * queued sounds. Tests build a small world with the target at one fixed position, put an item in
 * the main hand, call the handler directly and then read the world and queues back. The handler's
 * bool means that the use was taken, which is not the same as a changed block, so the two are
 * checked apart. Sound kinds are compared as plain numbers.
 */
#include "session/game/actions/block_use_handlers.h"

#include <gtest/gtest.h>

#include "session/blocks/fluids/cauldrons.h"
#include "session/blocks/growth/mud.h"
#include "session/game/actions/tests/use_support.h"
#include "session/items/tests/item_test_support.h"

namespace loam {
namespace {

using testing::block;
using testing::UseFixture;

// The dirt tests put their block at this position too.
constexpr IVec3 kCauldron{0, 40, 0};

BlockState water_cauldron(std::string_view level) { return block("voxelmoor:water_cauldron", {{"level", level}}); }
const BlockState kEmpty = block("voxelmoor:cauldron");
const BlockState kLava = block("voxelmoor:lava_cauldron");
const BlockState kSnow = block("voxelmoor:powder_snow_cauldron", {{"level", "2"}});

// A hit on the centre of `block`'s face `face`, as the use passes it on.
RayHit face_hit(const IVec3& block, const IVec3& face) {
  return RayHit{testing::face_centre(block, face), block, face, RayHitKind::CrossesFace};
}

// What one use left behind, copied out because the fixture that held the world is gone when
// `use_on` returns.
struct Used {
  bool taken = false;
  BlockState after;
  std::vector<ItemUseSound> cues;
};

// Runs a single use in a fresh world, so no case sees the block, stack or sounds of another.
// `above` fills the position directly over the cauldron when given.
Used use_on(const BlockState& cauldron, std::string item, NbtTag components = NbtCompound{},
            const std::optional<BlockState>& above = std::nullopt) {
  UseFixture fx([&](testing::WorldFixture& w) {
    w.set(kCauldron, cauldron);
    if (above) w.set(IVec3{0, 41, 0}, *above);
  });
  fx.hold(std::move(item), 1, std::move(components));
  Used used;
  used.taken = use_handlers::use_on_cauldron(fx.game(), ItemSlotKind::Main, 0, kCauldron);
  used.after = fx.at(kCauldron);
  used.cues = fx.game().queues.item_use_sounds.take();
  return used;
}

// Each row is one use of one item. Emptying gives the plain cauldron, a block of its own with no
// level: a bottle takes level 1 to `kEmpty`, while a dyed helmet takes level 2 to level 1. The
// undyed helmet and the plain banner are the counterparts that have nothing to wash off and are
// declined. The row at level 4 and the one with an extra property show that a malformed state is
// declined instead of being overwritten.
TEST(UseOnCauldron, TheActionTable) {
  const struct {
    const char* what;
    BlockState before;
    std::string item;
    std::optional<BlockState> after;  // none: declined
    std::optional<std::uint8_t> cue;
    std::string_view patch = "{}";
  } cases[] = {
      {"water bucket on empty", kEmpty, "voxelmoor:water_bucket", water_cauldron("3"), 8},
      {"water bucket on level 1", water_cauldron("1"), "voxelmoor:water_bucket", water_cauldron("3"), 8},
      {"water bucket on lava", kLava, "voxelmoor:water_bucket", water_cauldron("3"), 8},
      {"water bucket on powder snow", kSnow, "voxelmoor:water_bucket", water_cauldron("3"), 8},
      {"water bucket on full", water_cauldron("3"), "voxelmoor:water_bucket", water_cauldron("3"), 8},
      {"lava bucket on empty", kEmpty, "voxelmoor:lava_bucket", kLava, 9},
      {"bucket on full water", water_cauldron("3"), "voxelmoor:bucket", kEmpty, 4},
      {"bucket on lava", kLava, "voxelmoor:bucket", kEmpty, 5},
      {"bucket on level 2", water_cauldron("2"), "voxelmoor:bucket", std::nullopt, std::nullopt},
      {"bucket on powder snow", kSnow, "voxelmoor:bucket", std::nullopt, std::nullopt},
      {"bottle on level 1", water_cauldron("1"), "voxelmoor:glass_bottle", kEmpty, 3},
      {"bottle on empty", kEmpty, "voxelmoor:glass_bottle", std::nullopt, std::nullopt},
      {"dyed helmet on level 2", water_cauldron("2"), "voxelmoor:leather_helmet", water_cauldron("1"), std::nullopt,
       "{'voxelmoor:dyed_color':16711680}"},
      {"undyed helmet", water_cauldron("2"), "voxelmoor:leather_helmet", std::nullopt, std::nullopt},
      {"patterned banner on level 1", water_cauldron("1"), "voxelmoor:white_banner", kEmpty, std::nullopt,
       "{'voxelmoor:banner_patterns':[{pattern:'voxelmoor:stripe_top',color:'red'}]}"},
      {"plain banner", water_cauldron("1"), "voxelmoor:white_banner", std::nullopt, std::nullopt},
      {"a level out of range", water_cauldron("4"), "voxelmoor:water_bucket", std::nullopt, std::nullopt},
      {"an extra property", block("voxelmoor:cauldron", {{"level", "1"}}), "voxelmoor:water_bucket", std::nullopt,
       std::nullopt},
      {"stone in hand", kEmpty, "voxelmoor:stone", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const Used used = use_on(c.before, c.item, testing::snbt(c.patch));
    // A full cauldron takes a water bucket and stays at level 3, so comparing blocks alone could
    // not tell that row from a declined one.
    EXPECT_EQ(used.taken, c.after.has_value()) << c.what;
    // A declined row has no `after`, so the block must still equal `before`.
    EXPECT_EQ(used.after, c.after.value_or(c.before)) << c.what;
    // This has to be an ASSERT, because the checks below index the first sound.
    ASSERT_EQ(used.cues.size(), c.cue ? 1u : 0u) << c.what;
    if (c.cue) {
      EXPECT_EQ(used.cues[0].kind, *c.cue) << c.what;
      // The sound comes from the centre of the block: (0, 40, 0) gives (0.5, 40.5, 0.5).
      EXPECT_EQ((std::array{used.cues[0].x, used.cues[0].y, used.cues[0].z}), (std::array{0.5, 40.5, 0.5}));
    }
  }
}

// One world is kept for the whole test, as each potion builds on the level the last one left. Of 4
// potions three are used, leaving 1 in the hand and 3 empty bottles in the inventory.
TEST(UseOnCauldron, ThreePotionsFillIt) {
  UseFixture fx([&](testing::WorldFixture& w) { w.set(kCauldron, kEmpty); });
  fx.hold("voxelmoor:potion", 4, testing::water_potion());
  for (const char* level : {"1", "2", "3"}) {
    ASSERT_TRUE(use_handlers::use_on_cauldron(fx.game(), ItemSlotKind::Main, 0, kCauldron));
    EXPECT_EQ(fx.at(kCauldron), water_cauldron(level));
  }
  // A potion is still held here, so it is the full cauldron that makes the fourth use fail.
  EXPECT_FALSE(use_handlers::use_on_cauldron(fx.game(), ItemSlotKind::Main, 0, kCauldron));
  EXPECT_EQ(fx.main()->count, 1);
  EXPECT_EQ(fx.count_of("voxelmoor:glass_bottle"), 3);
  const std::vector<ItemUseSound> cues = fx.game().queues.item_use_sounds.take();
  // Three sounds for four uses: the refused one adds none.
  ASSERT_EQ(cues.size(), 3u);
  EXPECT_EQ(cues[2].kind, 6);
}

// The use counts as taken although nothing changes: cauldron, bucket, inventory and sound queue
// stay as they were. The cases cover water at level 0, water at level 4 and water held inside a
// waterlogged slab.
TEST(UseOnCauldron, LavaUnderWaterIsTakenWithoutEffect) {
  for (const BlockState& above :
       {block("voxelmoor:water", {{"level", "0"}}), block("voxelmoor:water", {{"level", "4"}}),
        block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "true"}})}) {
    UseFixture fx([&](testing::WorldFixture& w) {
      w.set(kCauldron, kEmpty);
      w.set(IVec3{0, 41, 0}, above);
    });
    fx.hold("voxelmoor:lava_bucket");
    // Comparing the object's address with this one also catches an exchange that rebuilt an
    // inventory with equal contents.
    const Shared<PlayerInventory> before = fx.game().inventory;
    EXPECT_TRUE(use_handlers::use_on_cauldron(fx.game(), ItemSlotKind::Main, 0, kCauldron));
    EXPECT_EQ(fx.at(kCauldron), kEmpty);
    EXPECT_EQ(fx.main()->id, "voxelmoor:lava_bucket");
    EXPECT_EQ(fx.game().inventory.get(), before.get());  // no exchange was made
    EXPECT_TRUE(fx.game().queues.item_use_sounds.take().empty());
  }
}

// Dirt and coarse dirt convert, the second through a side face. The bottom face of dirt and the
// top of a grass block are refused, which shows that face and block are both checked.
TEST(UseOnDirt, TurnsDirtToMudFromAnyFaceButTheBottom) {
  const struct {
    BlockState block;
    IVec3 face;
    bool converts;
  } cases[] = {
      {block("voxelmoor:dirt"), {0, 1, 0}, true},
      {block("voxelmoor:coarse_dirt"), {1, 0, 0}, true},
      {block("voxelmoor:dirt"), {0, -1, 0}, false},
      {block("voxelmoor:grass_block", {{"snowy", "false"}}), {0, 1, 0}, false},
  };
  for (const auto& c : cases) {
    UseFixture fx([&](testing::WorldFixture& w) { w.set(kCauldron, c.block); });
    fx.hold("voxelmoor:potion", 3, testing::water_potion());
    EXPECT_EQ(use_handlers::use_on_dirt(fx.game(), ItemSlotKind::Main, 0, face_hit(kCauldron, c.face)), c.converts)
        << c.block.name;
    EXPECT_EQ(fx.at(kCauldron), c.converts ? block("voxelmoor:mud") : c.block);
    const std::vector<ItemUseSound> cues = fx.game().queues.item_use_sounds.take();
    // A refused use must be silent; the remaining checks read two sounds and a spent potion, so
    // they apply only to a conversion.
    if (!c.converts) {
      EXPECT_TRUE(cues.empty());
      continue;
    }
    // Order matters here: kind 7 is queued before kind 6. One of the 3 potions is spent and comes
    // back as a glass bottle.
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].kind, 7);
    EXPECT_EQ(cues[1].kind, 6);
    EXPECT_EQ(fx.main()->count, 2);
    EXPECT_EQ(fx.count_of("voxelmoor:glass_bottle"), 1);
  }
}

// Block and face are ones that convert with a water potion, so the refusal can only come from the
// empty bottle in the hand.
TEST(UseOnDirt, ARefusedPotionLeavesTheDirt) {
  UseFixture fx([&](testing::WorldFixture& w) { w.set(kCauldron, "voxelmoor:dirt"); });
  fx.hold("voxelmoor:glass_bottle");
  EXPECT_FALSE(use_handlers::use_on_dirt(fx.game(), ItemSlotKind::Main, 0, face_hit(kCauldron, IVec3{0, 1, 0})));
  EXPECT_EQ(fx.at(kCauldron), block("voxelmoor:dirt"));
}

}  // namespace
}  // namespace loam
