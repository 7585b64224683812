#include "session/game/services.h"

#include <fmt/format.h>

#include <utility>

#include "resources/resource_id.h"
#include "session/game/loaded_game.h"
#include "session/items/pending_chest_loot.h"
#include "session/items/weather_cycle.h"

namespace loam {

void BlockRules::emit_game_event(LoadedGame&, std::string_view, const DVec3&, const std::optional<EntityUuid>&) {}
std::uint8_t BlockRules::interaction_kind(const LoadedGame&, BlockStateId) { return kInteractionSolid; }
bool BlockRules::cell_free_of_entities(const LoadedGame&, const IVec3&) { return true; }
bool BlockRules::place_block(LoadedGame&, const IVec3&, BlockState) { return false; }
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
  const std::size_t before = game.world.world->block_states.size();
  const BlockStateId id = game.world_mut().intern_state(std::move(state));
  if (game.world.world->block_states.size() != before) game.extend_state_tables();
  return id;
}

// Without the block change pipeline the block is written plainly, and only into a complete chunk.
Result<bool> BlockRules::set_block_with_updates(LoadedGame& game, const IVec3& relative, BlockStateId state) {
  const std::optional<IVec3> absolute = game.absolute_position(relative);
  if (!absolute || !game.chunk_full_at(absolute->x, absolute->z)) return false;
  if (absolute->y < game.world.min_y || absolute->y >= game.world.top) return false;
  const auto written = game.world_mut().set_block_state(absolute->x, absolute->y, absolute->z, state);
  if (!written) return false;
  if (*written) ++game.world.change_epoch;
  return *written;
}

void BlockRules::connection_state_update(LoadedGame&, const IVec3&, BlockStateId, const IVec3&, BlockStateId) {}
std::optional<SculkSensorState> BlockRules::parse_sculk_sensor_state(const BlockState&) { return std::nullopt; }
std::optional<BlockState> BlockRules::sculk_sensor_block_state(const SculkSensorState&) { return std::nullopt; }
// Without the block-entity rules no sensor is known.
Result<std::vector<LoadedSensor>> BlockRules::sculk_sensor_block_entity_load(const LoadedGame&, const BlockEntityData&,
                                                                             ChunkPos) {
  return std::vector<LoadedSensor>{};
}
void BlockRules::update_redstone_lamp(LoadedGame&, const IVec3&) {}
void BlockRules::schedule_sculk_sensor_tick(LoadedGame&, const IVec3&, std::uint8_t, std::int32_t) {}
std::uint32_t BlockRules::vibration_frequency(std::string_view) { return 0; }

// Without the fluid rules a level reads as its share of a full block, the plain height of flowing
// fluid.
float FluidRules::fluid_height(const LoadedGame&, const IVec3&, const FluidState& fluid) {
  return static_cast<float>(fluid.amount) / 9.0f;
}

void FluidRules::schedule_fluid_tick(LoadedGame&, const IVec3&, const FluidState&, std::int32_t) {}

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

std::optional<RespawnStreamState> EntityRules::respawn_stream_state(const LoadedGame&) { return std::nullopt; }
std::optional<IVec3> EntityRules::spawn_within_border(const LoadedGame&, const IVec3&) { return std::nullopt; }
void EntityRules::import_items_from_chunks(LoadedGame&, const std::set<ChunkPos>&) {}
void EntityRules::import_orbs_from_chunks(LoadedGame&, const std::set<ChunkPos>&) {}
void EntityRules::import_item_entity(LoadedGame&, SavedItemRecord) {}
Result<SpawnHeightmaps> EntityRules::build_spawn_heightmaps(const LoadedGame&, ChunkPos) {
  return std::unexpected(Error::msg("heightmap builder is unavailable"));
}

Result<HeightmapBehavior> EntityRules::blocks_motion_state(const BlockState& state, const HeightmapBlockTags& tags) {
  if (const auto it = state.properties.find("waterlogged");
      it != state.properties.end() && it->second != "true" && it->second != "false")
    return std::unexpected(Error::msg("invalid waterlogged state"));
  const ResourceId id = LOAM_TRY(ResourceId::parse(state.name));
  const std::string canonical = id.to_string();
  if (!tags.block_ids.contains(canonical))
    return std::unexpected(Error::msg(fmt::format("block {} is absent from the registry", canonical)));
  HeightmapBehavior behavior;
  behavior.blocks_motion = tags.blocks_motion.contains(canonical);
  const FluidState fluid = LOAM_TRY(state.fluid_state());
  behavior.has_fluid = fluid.fluid != FluidState::Fluid::None;
  behavior.is_air =
      state.name == "voxelmoor:air" || state.name == "voxelmoor:cave_air" || state.name == "voxelmoor:void_air";
  return behavior;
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
