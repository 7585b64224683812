/*
 * Checks the operations that swap the item in a hand for another one, such as filling a bottle,
 * pouring a bucket, washing a banner or binding a compass. Each test puts a stack in a hand of a
 * fresh inventory, runs the exchange and inspects both the cells and the outcome. The outcome
 * tells apart a refusal, an exchange with nothing left to drop, and a leftover stack that the
 * caller has to deal with. The last argument selects creative behaviour, where the hand keeps its
 * item.
 */
#include "session/items/hand_exchanges.h"

#include <gtest/gtest.h>

#include "session/items/tests/inventory_test_support.h"

namespace loam {
namespace {

using testing::checked_stack;
using testing::plain;
using testing::snbt;

using Cell = std::optional<ItemStack>;

// The stack is built once and shared by reference. Comparing against it checks the component patch
// as well as the item id.
const ItemStack& hand_exchanges_water_potion() {
  static const ItemStack potion =
      *ItemStack::make("voxelmoor:potion", 1, 1, snbt(R"({"voxelmoor:potion_contents": {potion: "voxelmoor:water"}})"));
  return potion;
}

// Takes the list's inner text, so several patterns are passed as one string joined with commas.
ItemStack banner(std::string_view patterns) {
  return checked_stack("voxelmoor:white_banner",
                       snbt(std::string(R"({"voxelmoor:banner_patterns": [)") + std::string(patterns) + "]}"));
}

constexpr std::string_view kPattern = R"({pattern: "voxelmoor:stripe_top", color: "red"})";

TEST(HandExchanges, GlassBottleFillsWithWater) {
  PlayerInventory inv = PlayerInventory::make();
  inv.main[0] = plain("voxelmoor:glass_bottle", 16);
  // With 16 bottles one is used up and 15 stay in the hand, so the potion needs another cell and
  // lands in the first free one, slot 1.
  EXPECT_TRUE(std::holds_alternative<ExchangeNothingToDrop>(
      inventory::fill_glass_bottle_in_hand(inv, ItemSlotKind::Main, 0, false)));
  EXPECT_EQ(inv.main[0], plain("voxelmoor:glass_bottle", 15));
  EXPECT_EQ(inv.main[1], hand_exchanges_water_potion());

  // The last bottle leaves its cell empty, so the potion takes that place.
  inv.main[0] = plain("voxelmoor:glass_bottle", 1);
  inventory::fill_glass_bottle_in_hand(inv, ItemSlotKind::Main, 0, false);
  EXPECT_EQ(inv.main[0], hand_exchanges_water_potion());
}

TEST(HandExchanges, HandAddressesAndHandItems) {
  PlayerInventory inv = PlayerInventory::make();
  inv.main[3] = plain("voxelmoor:glass_bottle", 1);
  inv.offhand = plain("voxelmoor:glass_bottle", 1);
  // None of the three refusals below may raise the revision, since nothing in the inventory
  // changes.
  const std::uint64_t revision = inv.revision;
  EXPECT_TRUE(std::holds_alternative<ExchangeRefused>(
      inventory::fill_glass_bottle_in_hand(inv, ItemSlotKind::Main, 3, false)));  // not selected
  EXPECT_TRUE(std::holds_alternative<ExchangeRefused>(
      inventory::fill_glass_bottle_in_hand(inv, ItemSlotKind::Main, 40, false)));
  // The offhand holds a bottle, not a bucket, so the bucket exchange refuses it.
  EXPECT_TRUE(std::holds_alternative<ExchangeRefused>(
      inventory::fill_bucket_in_hand(inv, ItemSlotKind::Offhand, 0, "voxelmoor:water_bucket", false)));
  EXPECT_EQ(inv.revision, revision);
  // The offhand has one cell and its index is ignored, so 17 still addresses it.
  inventory::fill_glass_bottle_in_hand(inv, ItemSlotKind::Offhand, 17, false);
  EXPECT_EQ(inv.offhand, hand_exchanges_water_potion());

  inv.main[0] = plain("voxelmoor:bucket", 1);
  EXPECT_TRUE(
      std::holds_alternative<ExchangeRefused>(inventory::fill_bucket_in_hand(inv, ItemSlotKind::Main, 0, "", false)));
  inventory::fill_bucket_in_hand(inv, ItemSlotKind::Main, 0, "voxelmoor:lava_bucket", false);
  EXPECT_EQ(inv.main[0], ItemStack::make("voxelmoor:lava_bucket", 1, 1, NbtCompound{}));
  // The lava bucket filled above turns back into an empty bucket with no component patch.
  inventory::empty_bucket_in_cauldron(inv, ItemSlotKind::Main, 0, false);
  EXPECT_EQ(inv.main[0], ItemStack::make("voxelmoor:bucket", 1, 16, NbtCompound{}));
}

TEST(HandExchanges, OnlyPlainWaterPotionsEmpty) {
  // The potion id is water, but the custom effects make it more than plain water, so an id check
  // alone would let it through and lose them.
  const ItemStack custom = *ItemStack::make(
      "voxelmoor:potion", 1, 1,
      snbt(R"({"voxelmoor:potion_contents": {potion: "voxelmoor:water", custom_effects: [{id: "voxelmoor:speed"}]}})"));
  const ItemStack swiftness = *ItemStack::make(
      "voxelmoor:potion", 1, 1, snbt(R"({"voxelmoor:potion_contents": {potion: "voxelmoor:swiftness"}})"));
  // Each refused stack gets its own inventory, so one case cannot affect the next.
  for (const ItemStack& refused : {custom, swiftness}) {
    PlayerInventory inv = PlayerInventory::make();
    inv.main[0] = refused;
    EXPECT_TRUE(
        std::holds_alternative<ExchangeRefused>(inventory::empty_potion_in_hand(inv, ItemSlotKind::Main, 0, false)));
  }
  PlayerInventory inv = PlayerInventory::make();
  inv.main[0] = hand_exchanges_water_potion();
  inventory::empty_potion_in_hand(inv, ItemSlotKind::Main, 0, false);
  EXPECT_EQ(inv.main[0], ItemStack::make("voxelmoor:glass_bottle", 1, 64, NbtCompound{}));
}

TEST(HandExchanges, PouringKeepsTheBucketOnlyInCreative) {
  PlayerInventory inv = PlayerInventory::make();
  inv.main[0] = plain("voxelmoor:water_bucket", 1);
  // In creative the call reports success and leaves the full bucket in place, which the next call
  // then empties.
  EXPECT_TRUE(inventory::pour_bucket_result(inv, ItemSlotKind::Main, 0, true));
  EXPECT_EQ(inv.main[0], plain("voxelmoor:water_bucket", 1));
  EXPECT_TRUE(inventory::pour_bucket_result(inv, ItemSlotKind::Main, 0, false));
  EXPECT_EQ(inv.main[0], ItemStack::make("voxelmoor:bucket", 1, 16, NbtCompound{}));
  // The hand now holds an empty bucket, which has nothing to pour, so the call returns false.
  EXPECT_FALSE(inventory::pour_bucket_result(inv, ItemSlotKind::Main, 0, false));
}

TEST(HandExchanges, WashingRemovesTheLastPattern) {
  // Two equal patterns in front show that removal goes by position: the cross at the end is taken
  // off and both equal entries stay.
  const std::string two = std::string(kPattern) + "," + std::string(kPattern);
  PlayerInventory inv = PlayerInventory::make();
  inv.main[0] = banner(two + "," + R"({pattern: "voxelmoor:cross", color: "blue"})");
  EXPECT_TRUE(
      std::holds_alternative<ExchangeNothingToDrop>(inventory::wash_banner_in_hand(inv, ItemSlotKind::Main, 0, false)));
  EXPECT_EQ(inv.main[0], banner(two));

  // Removing the last remaining pattern drops the whole component instead of leaving an empty
  // list. The banner then equals a plain one and stacks with it, and a further wash is refused.
  inv.main[0] = banner(kPattern);
  inventory::wash_banner_in_hand(inv, ItemSlotKind::Main, 0, false);
  EXPECT_EQ(inv.main[0], checked_stack("voxelmoor:white_banner", NbtCompound{}));
  EXPECT_TRUE(
      std::holds_alternative<ExchangeRefused>(inventory::wash_banner_in_hand(inv, ItemSlotKind::Main, 0, false)));

  // Washing one of several puts the washed banner beside the rest; a full inventory hands it back.
  ItemStack three = banner(kPattern);
  three.count = 3;
  inv.main[0] = three;
  // Every other main cell is filled with full stacks, so the washed banner has nowhere to go while
  // two unwashed ones still occupy the hand.
  for (std::size_t i = 1; i < kMainSlots; ++i) inv.main[i] = plain("voxelmoor:dirt", 64);
  const ExchangeOutcome outcome = inventory::wash_banner_in_hand(inv, ItemSlotKind::Main, 0, false);
  ASSERT_TRUE(std::holds_alternative<ExchangeLeftover>(outcome));
  // The leftover is handed to the caller, who must place or drop it; ignoring the outcome would
  // lose the banner.
  EXPECT_EQ(std::get<ExchangeLeftover>(outcome).stack, checked_stack("voxelmoor:white_banner", NbtCompound{}));
  EXPECT_EQ(inv.main[0]->count, 2);
}

TEST(HandExchanges, BindingReplacesEveryTrackerEntry) {
  const LodestoneTracker tracker{GlobalPos{ResourceId{"voxelmoor", "overworld"}, {1, 2, 3}}, true};
  PlayerInventory inv = PlayerInventory::make();
  // The compass starts with a removal marker for the tracker component. Binding must replace that
  // marker, and the second call must replace the first binding.
  inv.main[0] = checked_stack("voxelmoor:compass", snbt(R"({"!voxelmoor:lodestone_tracker": {}})"));
  inventory::bind_compass_to_lodestone(inv, ItemSlotKind::Main, 0, tracker, false);
  inventory::bind_compass_to_lodestone(inv, ItemSlotKind::Main, 0, tracker, false);
  const NbtCompound& patch = *inv.main[0]->components.compound();
  // The patch is a list of named entries, so appending would leave duplicates. A size of 1 after
  // two calls proves that both the marker and the earlier entry were removed.
  ASSERT_EQ(patch.entries.size(), 1u);
  EXPECT_TRUE(tarn::eq_str(patch.entries[0].name, "voxelmoor:lodestone_tracker"));
  EXPECT_EQ(custom_tool::read_lodestone_tracker(patch.entries[0].value), tracker);
}

TEST(HandExchanges, CreativeKeepsTheHandAndDiscardsWhatDoesNotFit) {
  const LodestoneTracker tracker{std::nullopt, false};
  PlayerInventory inv = PlayerInventory::make();
  // All cells are full and the hand keeps its compass, so the bound copy cannot be stored.
  for (auto& cell : inv.main) cell = plain("voxelmoor:dirt", 64);
  inv.main[0] = plain("voxelmoor:compass", 1);
  // In creative the copy that does not fit is discarded, so the outcome reports nothing to drop
  // instead of a leftover.
  EXPECT_TRUE(std::holds_alternative<ExchangeNothingToDrop>(
      inventory::bind_compass_to_lodestone(inv, ItemSlotKind::Main, 0, tracker, true)));
  EXPECT_EQ(inv.main[0], plain("voxelmoor:compass", 1));
  // Washing follows the same rule: the banner in the hand keeps its pattern and the washed copy is
  // discarded.
  inv.main[0] = banner(kPattern);
  EXPECT_TRUE(
      std::holds_alternative<ExchangeNothingToDrop>(inventory::wash_banner_in_hand(inv, ItemSlotKind::Main, 0, true)));
  EXPECT_EQ(inv.main[0], banner(kPattern));
}

}  // namespace
}  // namespace loam
