/*
 * Runs dropped apples through the item tick and checks where they end up: at rest on the floor,
 * merged with a neighbour, then in the player's inventory. One test ticks a loaded game, the other
 * ticks a bare item store over a hand-built block world. Both floors have their top at y 63, so
 * both items must come to rest at the same height.
 */
#include <gtest/gtest.h>

#include "session/entities/entity_worlds.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/saved_entity_world.h"
#include "session/game/state/tests/game_test_support.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

ItemStack apple() { return *ItemStack::make("voxelmoor:apple", 1, 64, NbtTag(NbtCompound{})); }

TEST(EntityTicksEndToEnd, ADroppedItemLandsMergesAndIsPickedUp) {
  testing::WorldFixture fixture(testing::chunks_around_origin(1));
  fixture.fill({-16, 0, -16}, {31, 62, 31}, "voxelmoor:stone");
  LoadedGame game = testing::game_over(fixture, testing::placement_at(0.5f, 63.0f, 0.5f));
  game.player.position = {0.5, 63.0, 0.5};
  // Fixed bytes in place of real randomness make the drops the same on each run.
  game.items.system_random = [](std::span<std::uint8_t> out) {
    std::ranges::fill(out, std::uint8_t{7});
    return true;
  };
  items::drop_item_at(game.items, {8.5, 66.5, 8.5}, apple());
  // The player stands 8 blocks off on both x and z, so the item can fall its 3.5 blocks and settle
  // without being picked up.
  for (int t = 0; t < 60; ++t) entity_ticks::tick_items(game, true, Rain::Dry);
  ASSERT_EQ(game.items.items.size(), 1u);
  EXPECT_NEAR(game.items.items[0].position[1], 63.0, 1e-9);
  EXPECT_TRUE(game.items.items[0].on_ground);
  const DVec3 rested = game.items.items[0].position;

  items::drop_item_at(game.items, {rested[0] + 0.2, 63.0, rested[2]}, apple());
  game.items.items[1].motion = {0, 0.2, 0};  // lands where it was dropped
  // Stops at the merge; 80 ticks is only the limit, and the size check below fails if it is
  // reached first.
  for (int t = 0; t < 80 && game.items.items.size() > 1; ++t) entity_ticks::tick_items(game, true, Rain::Dry);
  ASSERT_EQ(game.items.items.size(), 1u);
  EXPECT_EQ(game.items.items[0].stack.count, 2);

  const DVec3 merged = game.items.items[0].position;
  game.player.position = {merged[0], 63.0, merged[2]};
  entity_ticks::tick_items(game, true, Rain::Dry);
  EXPECT_TRUE(game.items.items.empty());
  std::int32_t apples = 0;
  for (const std::optional<ItemStack>& slot : game.inventory->main) {
    if (slot && slot->id == "voxelmoor:apple") apples += slot->count;
  }
  EXPECT_EQ(apples, 2);
  ASSERT_EQ(game.items.pickup_sounds.size(), 1u);
  EXPECT_EQ(game.items.pickup_sounds[0], merged);
}

TEST(EntityTicksEndToEnd, TheDemoWorldRunsTheSameItemTick) {
  BlockWorld world;
  for (std::int32_t x = -4; x < 4; ++x) {
    for (std::int32_t z = -4; z < 4; ++z) world.set_block({x, 62, z}, BlockKind::of(BlockKind::kStone));
  }
  DemoEntityWorld demo(world);
  ItemStore store;
  items::drop_item_at(store, {0.5, 66.5, 0.5}, apple());
  Shared<PlayerInventory> inventory = Shared<PlayerInventory>::make(PlayerInventory::make());
  ItemTickInputs inputs;
  // Far from the item, so that nothing is picked up and the store keeps it.
  inputs.player_position = {40, 63, 40};
  inputs.inventory = &inventory;
  for (int t = 0; t < 60; ++t) ItemEntity::tick_session(store, inputs, demo);
  ASSERT_EQ(store.items.size(), 1u);
  EXPECT_NEAR(store.items[0].position[1], 63.0, 1e-9);
  EXPECT_TRUE(store.items[0].on_ground);
}

}  // namespace
}  // namespace loam
