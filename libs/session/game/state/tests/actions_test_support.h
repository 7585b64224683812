#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/items/saved_chest.h"
#include "session/items/tests/item_test_support.h"
#include "testing/breaking_state.h"
#include "testing/view_aim.h"

// A game over a 3x3-chunk stone floor (top at y 63) with an empty inventory, for the tests of the
// player's actions; the block, entity and inventory rules and the view ray are the game's own.
namespace loam::testing {

inline ItemStack stack_of(std::string_view id, std::int32_t count = 1, std::string_view patch = "{}") {
  return checked_stack(id, snbt(patch), count);
}

struct ActionGame {
  LoadedGame game;

  static ActionGame make(const std::function<void(WorldFixture&)>& build = {}, WorldTables tables = {}) {
    WorldFixture fixture(chunks_around_origin(1));
    fixture.fill({-16, 0, -16}, {31, 63, 31}, "voxelmoor:stone");
    if (build) build(fixture);
    LoadedGame game = game_over(fixture, placement_at(0.5f, 64.0f, 0.5f), {}, std::move(tables));
    game.inventory = Shared<PlayerInventory>::make(PlayerInventory::make());  // empty hands
    return ActionGame{std::move(game)};
  }

  PlayerInventory& inv() { return PlayerInventory::make_mut(game.inventory); }
  void hold(ItemStack stack) { inv().main[game.inventory->selected_slot] = std::move(stack); }
  void push(PlayerInput input) { game.push_input(std::move(input)); }
  // The player looks at the centre of `block`'s (local) face `face` from where they stand.
  void aim_at(IVec3 block, IVec3 face = {0, 1, 0}) { look_at(game, face_centre(block, face)); }
  // The stacks of the dropped items the game holds: what the player threw or scattered.
  std::vector<ItemStack> dropped() const {
    std::vector<ItemStack> out;
    for (const ItemEntity& item : game.items.items) out.push_back(item.stack);
    return out;
  }
  const ChatEntry& last_answer() const { return game.messages.command_feedback->back(); }
  // A chest at `at` (world) whose closed screen left its container attached, holding `stack` in its
  // first slot: the next closing step writes it back into the chest's record.
  void attach_closed_chest(const IVec3& at, ItemStack stack) {
    Result<SavedChest> record = saved_chest::read_items("voxelmoor:chest", at, nullptr, nullptr);
    ASSERT_TRUE(record) << record.error().to_string();
    game.chests.records.insert_or_assign(at, std::move(*record));
    std::vector<std::optional<ItemStack>> slots(kSavedChestSlots);
    slots[0] = std::move(stack);
    inv().container = OpenContainer{std::move(slots), std::nullopt, std::nullopt, std::nullopt, at};
  }
  // Whether the attached container was closed and its first slot written back.
  bool chest_written_back(const IVec3& at, const ItemStack& stack) const {
    return !game.inventory->container && game.chests.records.at(at).items[0] == stack;
  }
  // The experience the game's orbs hold, and whether every orb stands at `position`.
  std::int32_t orb_experience() const {
    std::int32_t total = 0;
    for (const ExperienceOrb& orb : game.orbs.orbs) total += orb.value * orb.count;
    return total;
  }
  bool orbs_at(const DVec3& position) const {
    for (const ExperienceOrb& orb : game.orbs.orbs)
      if (orb.position != position) return false;
    return !game.orbs.orbs.empty();
  }
};

}  // namespace loam::testing
