#include "testing/session_fakes.h"

namespace loam::testing {

void FakeBlockRules::emit_game_event(LoadedGame&, std::string_view event, const DVec3& position,
                                     const std::optional<EntityUuid>& source) {
  game_events.push_back({std::string(event), position, source});
}

std::uint8_t FakeBlockRules::interaction_kind(const LoadedGame& game, BlockStateId state) {
  const BlockState* s = game.world.world->state(state);
  if (s) {
    if (const auto it = interaction_kinds.find(s->name); it != interaction_kinds.end()) return it->second;
  }
  return default_kind;
}

bool FakeBlockRules::cell_free_of_entities(const LoadedGame&, const IVec3&) { return cells_free; }

bool FakeBlockRules::place_block(LoadedGame&, const IVec3& position, BlockState state) {
  placed.push_back({position, std::move(state)});
  return place_succeeds;
}

Result<std::optional<ItemStack>> FakeBlockRules::banner_pick_stack(const LoadedGame&, std::string item_id,
                                                                   const IVec3& position) {
  banner_requests.emplace_back(std::move(item_id), position);
  return banner_stack;
}

std::optional<std::string> FakeBlockRules::stair_shape_name(const LoadedGame&, const StairsFacingHalf&,
                                                            const IVec3& relative) {
  stair_shape_asks.push_back(relative);
  return stair_shape;
}

Result<bool> FakeBlockRules::set_block_with_updates(LoadedGame& game, const IVec3& relative, BlockStateId state) {
  block_sets.emplace_back(relative, state);
  if (set_block_error) return std::unexpected(Error::msg(*set_block_error));
  return BlockRules::set_block_with_updates(game, relative, state);
}

bool FakeBlockRules::connection_state_update(LoadedGame&, const IVec3& relative, BlockStateId state,
                                             const IVec3& direction, BlockStateId neighbour) {
  connection_updates.push_back({relative, state, direction, neighbour});
  return false;
}

void FakeFluidRules::schedule_fluid_tick(LoadedGame&, const IVec3& relative, const FluidState& fluid,
                                         std::int32_t delay) {
  fluid_ticks.push_back({relative, fluid, delay});
}

float FakeFluidRules::fluid_height(const LoadedGame&, const IVec3& position, const FluidState&) {
  asked.push_back(position);
  return height;
}

void FakeEntityRules::tick_item_entities(LoadedGame& game) {
  ++item_ticks;
  if (on_item_tick) on_item_tick(game);
}

bool FakeEntityRules::drop_item(LoadedGame&, ItemStack stack, const DVec3& position) {
  dropped.emplace_back(std::move(stack), position);
  return drop_succeeds;
}

bool FakeInventoryRules::passes_tool_check(const ItemStack& stack) { return tools.contains(stack.id); }

bool FakeInventoryRules::discard_crafting_overlay(PlayerInventory&) {
  calls.emplace_back("discard_crafting_overlay");
  return std::exchange(has_overlay, false);
}

void FakeInventoryRules::recompute_crafting_result(PlayerInventory&) {
  calls.emplace_back("recompute_crafting_result");
}

std::vector<ItemStack> FakeInventoryRules::take_crafting_result(PlayerInventory&, std::uint8_t) {
  calls.emplace_back("take_crafting_result");
  return {};
}

std::vector<ItemStack> FakeInventoryRules::drop_from_slot(PlayerInventory&, ItemSlotKind, std::uint8_t, bool) {
  calls.emplace_back("drop_from_slot");
  return {};
}

bool FakeInventoryRules::quick_move(PlayerInventory&, ItemSlotKind, std::uint8_t) {
  calls.emplace_back("quick_move");
  return moves;
}

bool FakeInventoryRules::quick_craft(PlayerInventory&) {
  calls.emplace_back("quick_craft");
  return moves;
}

std::vector<ItemStack> FakeInventoryRules::drop_carried(PlayerInventory&, bool whole_stack) {
  calls.emplace_back(whole_stack ? "drop_carried_whole" : "drop_carried_one");
  return {};
}

void FakeInventoryRules::update_recipe_book(PlayerInventory& inventory, const std::vector<ResourceId>& recipes) {
  recipe_book_updates.push_back(recipes);
  InventoryRules::update_recipe_book(inventory, recipes);
}

}  // namespace loam::testing
