#include "session/game/services.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "resources/resource_id.h"
#include "session/entities/heightmaps.h"
#include "session/game/loaded_game.h"
#include "session/items/pending_chest_loot.h"
#include "session/items/weather_cycle.h"

namespace loam {

void BlockRules::emit_game_event(LoadedGame&, std::string_view, const DVec3&, const std::optional<EntityUuid>&) {}
std::uint8_t BlockRules::interaction_kind(const LoadedGame&, BlockStateId) { return kInteractionSolid; }
bool BlockRules::cell_free_of_entities(const LoadedGame&, const IVec3&) { return true; }
bool BlockRules::place_block(LoadedGame& game, const IVec3& position, BlockState state) {
  IVec3 relative;
  const IVec3& origin = game.world.origin;
  if (__builtin_sub_overflow(position.x, origin.x, &relative.x) ||
      __builtin_sub_overflow(position.y, origin.y, &relative.y) ||
      __builtin_sub_overflow(position.z, origin.z, &relative.z)) {
    return false;
  }
  return game.place_block_with_event(relative, game.intern_block_state(std::move(state)));
}
Result<std::optional<ItemStack>> BlockRules::banner_pick_stack(const LoadedGame&, std::string, const IVec3&) {
  return std::optional<ItemStack>{};
}

std::optional<std::string> BlockRules::stair_shape_name(const LoadedGame&, const StairsFacingHalf&, const IVec3&) {
  return std::nullopt;
}

// Without the block tick table only fluids are told apart, by the state's fluid.
std::uint8_t BlockRules::block_tick_kind(const LoadedGame& game, BlockStateId state) {
  if (state >= game.states.fluids.size()) return 2;
  return static_cast<std::uint8_t>(game.states.fluids[state].fluid);
}

BlockStateId BlockRules::intern_block_state(LoadedGame& game, BlockState state) {
  return game.intern_block_state(std::move(state));
}

Result<bool> BlockRules::set_block_with_updates(LoadedGame& game, const IVec3& relative, BlockStateId state) {
  return game.set_block_with_updates(relative, state);
}

bool BlockRules::connection_state_update(LoadedGame&, const IVec3&, BlockStateId, const IVec3&, BlockStateId) {
  return false;
}

// Without the fluid rules a level reads as its share of a full block, the plain height of flowing
// fluid.
float FluidRules::fluid_height(const LoadedGame&, const IVec3&, const FluidState& fluid) {
  return static_cast<float>(fluid.amount) / 9.0f;
}

// Block change pipeline.
void BlockRules::update_redstone_lamp(LoadedGame&, const IVec3&) {}
std::optional<bool> BlockRules::redstone_lamp_lit_state(const LoadedGame&, BlockStateId) { return std::nullopt; }
Result<std::vector<ItemStack>> BlockRules::roll_block_loot(LoadedGame&, const IVec3&, BlockStateId) {
  return fail("block loot table unavailable");
}
void BlockRules::destroy_banner(LoadedGame&, const IVec3&) {}
void BlockRules::emit_block_place_event(LoadedGame&, const IVec3&, BlockStateId) {}
void BlockRules::emit_player_block_event(LoadedGame&, std::string_view, const IVec3&) {}
std::optional<std::pair<std::uint8_t, std::uint8_t>> BlockRules::crop_kind_and_age(const BlockState&) {
  return std::nullopt;
}

void FluidRules::bubble_column_neighbour_update(LoadedGame&, const IVec3&, BlockStateId) {}
void FluidRules::schedule_bubble_column_tick(LoadedGame&, const IVec3&, std::uint8_t, std::int32_t) {}
bool FluidRules::mix_lava_and_water(LoadedGame&, const IVec3&) { return false; }
std::optional<bool> FluidRules::bubble_column_drag(const BlockState&) { return std::nullopt; }
void FluidRules::schedule_fluid_tick(LoadedGame&, const IVec3&, const FluidState&, std::int32_t) {}

// A source is level 0, flowing fluid 8 - amount, and falling fluid eight more.
BlockStateId FluidRules::fluid_block_state(LoadedGame& game, const FluidState& fluid) {
  const int level = fluid.source ? 0 : (8 - fluid.amount) + (fluid.falling ? 8 : 0);
  const char* name = fluid.fluid == FluidState::Fluid::Lava ? "voxelmoor:lava" : "voxelmoor:water";
  return game.intern_block_state(BlockState{name, {{"level", std::to_string(level)}}});
}

Result<void> LootServices::check_block_loot(const LoadedGame&, std::string_view, const NbtTag&) {
  return fail("block loot table unavailable");
}
void LootServices::drop_block_loot(LoadedGame&, const IVec3&, std::optional<IVec3>, std::vector<ItemStack>) {}
void LootServices::drop_block_loot_for_change(LoadedGame&, const IVec3&, std::string_view) {}

void LightEngine::set_height_range(LoadedGame&, std::int32_t, std::int32_t) {}

Result<void> LootServices::take_pending_chest_loot(SavedChest& chest, const ResourceId& table_id,
                                                   const ChestLootTable& table, std::optional<float> luck,
                                                   const ItemRegistry& registry) {
  return pending_chest_loot::take(chest, table_id, table, luck, registry);
}

Result<void> LootServices::apply_pending_chest_loot(SavedChest& chest, const ResourceId& table_id,
                                                    const ChestLootTable& table, Lcg48Random& random,
                                                    std::optional<float> luck, const ItemRegistry& registry) {
  return loam::apply_pending_chest_loot(chest, table_id, table, random, luck, registry);
}

Result<void> LootServices::apply_pending_chest_loot_from_sequence(SavedChest& chest, const ResourceId& table_id,
                                                                  const ChestLootTable& table, XoroshiroRandom& random,
                                                                  std::optional<float> luck,
                                                                  const ItemRegistry& registry) {
  return loam::apply_pending_chest_loot(chest, table_id, table, random, luck, registry);
}

void EntityRules::tick_item_entities(LoadedGame&) {}
Result<SpawnAnswer> EntityRules::search_world_spawn(LoadedGame&) {
  return std::unexpected(Error::msg("world spawn search is unavailable"));
}
bool EntityRules::drop_item(LoadedGame&, ItemStack, const DVec3&) { return false; }

Result<HeightmapBehavior> EntityRules::blocks_motion_state(const BlockState& state, const HeightmapBlockTags& tags) {
  return heightmaps::heightmap_behavior(state, tags);
}

bool InventoryRules::passes_tool_check(const ItemStack&) { return false; }
bool InventoryRules::discard_crafting_overlay(PlayerInventory&) { return false; }
void InventoryRules::recompute_crafting_result(PlayerInventory&) {}
std::vector<ItemStack> InventoryRules::take_crafting_result(PlayerInventory&, std::uint8_t) { return {}; }
std::vector<ItemStack> InventoryRules::drop_from_slot(PlayerInventory&, ItemSlotKind, std::uint8_t, bool) { return {}; }
bool InventoryRules::quick_move(PlayerInventory&, ItemSlotKind, std::uint8_t) { return false; }
bool InventoryRules::quick_craft(PlayerInventory&) { return false; }
std::vector<ItemStack> InventoryRules::drop_carried(PlayerInventory&, bool) { return {}; }

void InventoryRules::update_recipe_book(PlayerInventory& inventory, const std::vector<ResourceId>& recipes) {
  RecipeBook& book = RecipeBook::make_mut(inventory.recipe_book);
  for (const ResourceId& id : recipes) book.recipes.insert(RecipeId{id.ns, id.path});
}

void InventoryRules::advance_weather_cycle(WeatherState& weather, Lcg48Random& random) {
  weather::advance_cycle(weather, random);
}

// Without the equipment rules nothing worn counts: the attributes alone, in their bounds.
Result<std::pair<double, double>> InventoryRules::evaluate_armor(const PlayerInventory&, const AttributeInstance& armor,
                                                                 const AttributeInstance& toughness,
                                                                 const EnchantmentRegistry&) {
  const double total = LOAM_TRY(armor.value(0.0, 30.0));
  const double tough = LOAM_TRY(toughness.value(0.0, 20.0));
  return std::pair{total, tough};
}

// Without the respawn rules a saved respawn point is never known to be usable.
std::optional<bool> LootEffects::respawn_condition(const LoadedGame&, const SavedRespawn&, const ClockStates&,
                                                   std::optional<std::pair<float, float>>) {
  return std::nullopt;
}

GameServices GameServices::unavailable() {
  GameServices services;
  services.blocks = std::make_unique<BlockRules>();
  services.fluids = std::make_unique<FluidRules>();
  services.light = std::make_unique<LightEngine>();
  services.entities = std::make_unique<EntityRules>();
  services.inventory = std::make_unique<InventoryRules>();
  services.loot = std::make_unique<LootEffects>();
  services.items = std::make_unique<ItemServices>();
  services.loot_services = std::make_unique<LootServices>();
  return services;
}

}  // namespace loam
