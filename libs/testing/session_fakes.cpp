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

std::optional<BlockChange> FakeBlockRules::plan_block_change(const LoadedGame& game, const IVec3& relative,
                                                             BlockStateId state, bool, bool) {
  const IVec3 at{game.world.origin.x + relative.x, game.world.origin.y + relative.y, game.world.origin.z + relative.z};
  if (unplannable.contains(relative) || !game.chunk_full_at(at.x, at.z) || at.y < game.world.min_y ||
      at.y >= game.world.top || game.block_at(at) == state)
    return std::nullopt;
  planned.emplace_back(relative, state);
  BlockChange change;
  change.new_state = *game.world.world->state(state);
  change.x = at.x;
  change.y = at.y;
  change.z = at.z;
  change.old_id = game.block_at(at);
  return change;
}

void FakeBlockRules::commit_block_change(LoadedGame& game, const IVec3& relative, BlockStateId state, bool with_updates,
                                         BlockChange change) {
  committed.emplace_back(relative, state);
  BlockRules::commit_block_change(game, relative, state, with_updates, std::move(change));
}

Result<BlockLootRoll> FakeBlockRules::roll_block_loot(const LoadedGame&, BlockStateId state,
                                                      const std::optional<ItemStack>&) {
  rolled.push_back(state);
  if (!loot_staged) return std::unexpected(Error::msg("block loot table unavailable"));
  return BlockLootRoll{{}, *loot_staged};
}

void FakeBlockRules::schedule_block_tick_of_kind(LoadedGame&, const IVec3& relative, std::uint8_t kind) {
  kind_ticks.emplace_back(relative, kind);
}

FluidTickOutcome FakeFluidRules::tick_fluid(LoadedGame& game, const FluidEnvironment& environment,
                                            const IVec3& relative) {
  ticked.emplace_back(relative, environment);
  return on_tick ? on_tick(game, relative) : FluidTickOutcome{};
}

std::optional<CropInfo> FakeBlockRules::crop_kind_and_age(const BlockState& state) {
  const auto it = crops.find(state.name);
  return it == crops.end() ? std::nullopt : std::optional{it->second};
}

bool FakeBlockRules::neighbour_drop_loot(const LoadedGame&, BlockStateId state) {
  drop_asks.push_back(state);
  return drops_loot.contains(state);
}

void FakeEntityRules::push_orbs_up(LoadedGame&, const IVec3& block) { orb_pushes.push_back(block); }

Result<void> FakeEntityRules::tick_experience_orbs(LoadedGame&, bool alive, std::uint8_t rain) {
  orb_ticks.emplace_back(alive, rain);
  return {};
}

std::optional<LookTarget> FakeInventoryRules::target_block(const LoadedGame&, const DVec3& start,
                                                           const DVec3& direction, double) {
  rays.emplace_back(start, direction);
  return target;
}

std::optional<bool> FakeLootEffects::sky_environment_varies(const LoadedGame&) { return varies; }

Result<std::uint8_t> FakeLootEffects::sky_light_environment(const LoadedGame&, const ClockStates*,
                                                            std::optional<std::pair<float, float>> weather) {
  weathers.push_back(weather);
  return value;
}

bool FakeLightEngine::sky_light_pending(const LoadedGame&) { return sky_pending; }
std::span<const PendingLightChange> FakeLightEngine::pending_light_changes(const LoadedGame&) { return changes; }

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
