/*
 * Implements the rule objects through which the game reaches its block, entity, inventory and item
 * rules; GameServices::standard creates them. Many methods are thin adapters: they resolve a state
 * id, convert between absolute and origin-relative positions or turn a byte into an enum, call the
 * free function that does the work, and reshape its result. Several share their name with that
 * function, so the loam:: in front is needed: without it the call would find the member itself.
 * Questions that cannot be answered, such as those about an unknown state, often come back as
 * none, false or the number 2 instead of an error. The game passed in carries the shared state,
 * and some methods reach other services through it.
 */
#include "session/game/services.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "core/checked_position.h"
#include "gamedata/interaction_loot.h"
#include "resources/resource_id.h"
#include "session/blocks/attached_support.h"
#include "session/blocks/block_entities.h"
#include "session/blocks/block_reads.h"
#include "session/blocks/block_ticks.h"
#include "session/blocks/block_use_tools.h"
#include "session/blocks/bubble_column.h"
#include "session/blocks/bubble_columns.h"
#include "session/blocks/crops.h"
#include "session/blocks/entity_rain.h"
#include "session/blocks/farmland.h"
#include "session/blocks/fluid_ticks.h"
#include "session/blocks/frosted_ice.h"
#include "session/blocks/game_events.h"
#include "session/blocks/location_effects.h"
#include "session/blocks/movement_queries.h"
#include "session/blocks/pick_block.h"
#include "session/blocks/placement.h"
#include "session/blocks/redstone_lamp.h"
#include "session/blocks/replaceable.h"
#include "session/blocks/slabs_stairs.h"
#include "session/entities/block_loot_drops.h"
#include "session/entities/damage.h"
#include "session/entities/entity_worlds.h"
#include "session/entities/fall.h"
#include "session/entities/fire_contact.h"
#include "session/entities/item_drops.h"
#include "session/entities/items.h"
#include "session/entities/movement.h"
#include "session/entities/orbs.h"
#include "session/entities/respawn.h"
#include "session/entities/survival.h"
#include "session/entities/travel.h"
#include "session/entities/world_border.h"
#include "session/entities/world_spawn.h"
#include "session/game/block_breaking.h"
#include "session/game/block_loot.h"
#include "session/game/block_rule_calls.h"
#include "session/game/block_ticks.h"
#include "session/game/block_use_tools.h"
#include "session/game/cauldrons.h"
#include "session/game/chest_access.h"
#include "session/game/crops.h"
#include "session/game/fences.h"
#include "session/game/fluid_containers.h"
#include "session/game/fluid_ticks.h"
#include "session/game/game_events.h"
#include "session/game/item_use_phase.h"
#include "session/game/lava_mixing.h"
#include "session/game/loaded_game.h"
#include "session/game/location_effects.h"
#include "session/game/movement_events.h"
#include "session/game/mud.h"
#include "session/game/placement.h"
#include "session/game/player_damage.h"
#include "session/game/player_survival.h"
#include "session/game/player_travel.h"
#include "session/game/respawn.h"
#include "session/game/respawn_point.h"
#include "session/game/saved_entity_world.h"
#include "session/game/scheduled_ticks.h"
#include "session/game/spawn_obstruction.h"
#include "session/game/spawn_search.h"
#include "session/game/switches.h"
#include "session/game/upkeep.h"
#include "session/game/world_phases.h"
#include "session/items/block_transformations.h"
#include "session/items/component_patch.h"
#include "session/items/damage_resistance.h"
#include "session/items/durability.h"
#include "session/items/equipment_attributes.h"
#include "session/items/hand_exchanges.h"
#include "session/items/location_enchantments.h"
#include "session/items/location_predicates.h"
#include "session/items/pending_chest_loot.h"
#include "session/items/raycast.h"
#include "session/items/tools.h"
#include "session/items/weather_cycle.h"
#include "session/residency/heightmaps.h"
#include "world/block_traits.h"
#include "world/light_block.h"

namespace loam {

namespace {

// Game events take absolute positions, so the relative cell is converted and 0.5 is added on each
// axis: absolute 10, 64, -3 gives 10.5, 64.5, -2.5. None when the position cannot be converted.
std::optional<DVec3> block_centre(const LoadedGame& game, const IVec3& relative) {
  const std::optional<IVec3> at = BlockReads(game).absolute_position(relative);
  if (!at) return std::nullopt;
  return DVec3{at->x + 0.5, at->y + 0.5, at->z + 0.5};
}

}  // namespace

// The source only chooses between two cases: without one the event has no entity, with one it is
// the player's. The UUID itself is not read.
void BlockRules::emit_game_event(LoadedGame& game, std::string_view event, const DVec3& position,
                                 const std::optional<EntityUuid>& source) {
  if (!source) {
    game_events::emit_game_event(game, event, position, EventSourceEntity{}, EventSource{}, std::nullopt);
    return;
  }
  game_events::emit_game_event(game, event, position, game_events::player_entity(game.player),
                               game_events::player_source(game.player), std::nullopt);
}
// An id without a state counts as solid, as it does in placement_interaction_kind below.
std::uint8_t BlockRules::interaction_kind(const LoadedGame& game, BlockStateId state) {
  const BlockState* block = game.world.world->state(state);
  return block == nullptr ? kInteractionSolid : static_cast<std::uint8_t>(block_interaction_kind(*block));
}
std::uint8_t BlockRules::placement_interaction_kind(const LoadedGame& game, BlockStateId state) {
  const BlockState* block = game.world.world->state(state);
  return block == nullptr ? kInteractionSolid : static_cast<std::uint8_t>(loam::placement_interaction_kind(*block));
}
// Tests the full height of the cell; a position that cannot be made relative counts as not free.
bool BlockRules::cell_free_of_entities(const LoadedGame& game, const IVec3& position) {
  return placement_unobstructed(game, position, 1.0);
}
// The position is converted before the state is interned, so a refused placement adds no state to
// the world.
bool BlockRules::place_block(LoadedGame& game, const IVec3& position, BlockState state) {
  const std::optional<IVec3> relative = local_from_world(game.world, position);
  if (!relative) return false;
  return loam::place_block_with_event(game, *relative, loam::intern_block_state(game, std::move(state)));
}
// Has three outcomes: none when the chunk has no block entity record, an error when the banner's
// components cannot be made, and otherwise the stack.
Result<std::optional<ItemStack>> BlockRules::banner_pick_stack(const LoadedGame& game, std::string item_id,
                                                               const IVec3& position) {
  const ChunkPos chunk = chunk_of(position);
  const BlockEntityData* record = game.world.world->chunk_block_entities(chunk);
  if (record == nullptr) return std::optional<ItemStack>{};
  ItemStack stack = LOAM_TRY(banner_item_components(*record, chunk.x, chunk.z, position, item_id));
  return std::optional<ItemStack>(std::move(stack));
}

// An empty change becomes none, so callers need only test whether there is a plan.
std::optional<BlockChange> BlockRules::plan_block_change(const LoadedGame& game, const IVec3& relative,
                                                         BlockStateId state, bool with_updates, bool replace_banner) {
  BlockChange change = loam::plan_block_change(game, relative, state, with_updates, replace_banner);
  if (change.empty()) return std::nullopt;
  return change;
}

void BlockRules::commit_block_change(LoadedGame& game, const IVec3& relative, BlockStateId state, bool with_updates,
                                     BlockChange change) {
  loam::commit_block_change(game, relative, state, with_updates, std::move(change));
}

Result<BlockLootRoll> BlockRules::roll_block_loot(LoadedGame& game, BlockStateId state,
                                                  const std::optional<ItemStack>& tool, bool player) {
  return loam::roll_block_loot(game, state, tool, player);
}

void BlockRules::schedule_block_tick_of_kind(LoadedGame& game, const IVec3& relative, std::uint8_t kind) {
  loam::schedule_block_tick_of_kind(game, relative, kind);
}

// Only the fluid holders the simulation has a form for take fluid ticks: a saved tick of a waterlogged
// trapdoor or a water plant, whose cell never carries the ticked water, would otherwise come back forever.
FluidState BlockRules::block_tick_kind(const LoadedGame& game, BlockStateId state) {
  // A state without a ticking fluid gives a default FluidState rather than none.
  return loam::ticking_fluid(game, state).value_or(FluidState{});
}

std::optional<CropInfo> BlockRules::crop_kind_and_age(const BlockState& state) {
  return loam::crop_kind_and_age(state);
}
// A block drops loot when something else removes it exactly when the game has a loot table for it.
bool BlockRules::neighbour_drop_loot(const LoadedGame& game, BlockStateId state) {
  const BlockState* block = game.world.world->state(state);
  const BlockLootTables* tables = game.installed.block_loot_tables ? &**game.installed.block_loot_tables : nullptr;
  // Without installed tables, or for an id without a state, nothing is dropped.
  if (block == nullptr || tables == nullptr || !tables->blocks) return false;
  const Result<ResourceId> id = ResourceId::parse(block->name);
  // The table's id is the block's with blocks/ before the path: voxelmoor:sand is looked up as
  // voxelmoor:blocks/sand. A name that does not parse gives false.
  return id && tables->blocks->contains(ResourceId{id->ns, "blocks/" + id->path});
}
std::optional<std::string> BlockRules::stair_shape_name(const LoadedGame& game, const StairsFacingHalf& facing_half,
                                                        const IVec3& relative) {
  return loam::stair_shape_name(facing_half, game, relative);
}

BlockStateId BlockRules::intern_block_state(LoadedGame& game, BlockState state) {
  return loam::intern_block_state(game, std::move(state));
}

Result<bool> BlockRules::set_block_with_updates(LoadedGame& game, const IVec3& relative, BlockStateId state) {
  return loam::set_block_with_updates(game, relative, state);
}

bool BlockRules::connection_state_update(LoadedGame& game, const IVec3& relative, BlockStateId state,
                                         const IVec3& direction, BlockStateId neighbour) {
  return fences::connection_state_update(game, relative, state, direction, neighbour);
}
std::optional<SculkSensorState> BlockRules::parse_sculk_sensor_state(const BlockState& state) {
  return loam::parse_sculk_sensor_state(state);
}
std::optional<BlockState> BlockRules::sculk_sensor_block_state(const SculkSensorState& sensor) {
  return loam::sculk_sensor_block_state(sensor);
}
// Saved vibrations name their game event; only the events the game knows are read back.
Result<std::vector<LoadedSensor>> BlockRules::sculk_sensor_block_entity_load(const LoadedGame&,
                                                                             const BlockEntityData& entities,
                                                                             ChunkPos chunk) {
  std::vector<VibrationListener> listeners =
      LOAM_TRY(loam::sculk_sensor_block_entity_load(entities, chunk.x, chunk.z, game_events::game_event_table()));
  std::vector<LoadedSensor> sensors;
  sensors.reserve(listeners.size());
  for (VibrationListener& listener : listeners) {
    // The position and the calibrated mark are copied out first, because the listener is then
    // moved into the entry.
    const IVec3 position{listener.x, listener.y, listener.z};
    const std::uint8_t calibrated = listener.calibrated ? 1 : 0;
    sensors.push_back(LoadedSensor{position, std::move(listener), calibrated});
  }
  return sensors;
}
void BlockRules::update_redstone_lamp(LoadedGame& game, const IVec3& position) {
  loam::update_redstone_lamp(game, position);
}
// Takes an absolute position, unlike the block setters here. The delay counts from the driver's
// tick clock.
void BlockRules::schedule_sculk_sensor_tick(LoadedGame& game, const IVec3& absolute, std::uint8_t variant,
                                            std::int32_t delay) {
  scheduled_ticks::schedule_sculk_sensor_tick(game.scheduled, game.ticks.scheduled_tick_chunks,
                                              scheduled_ticks::tick_clock(game.driver), absolute, variant, delay);
}
std::uint32_t BlockRules::vibration_frequency(std::string_view event) {
  return game_events::vibration_frequency(event);
}

// Block change pipeline.
std::optional<bool> BlockRules::redstone_lamp_lit_state(const LoadedGame& game, BlockStateId state) {
  const BlockState* block = game.world.world->state(state);
  if (!block) return std::nullopt;
  const std::uint8_t lit = redstone_lamp::redstone_lamp_lit_state(*block);
  // The answer 2 means undecided and must not be read as unlit, so it becomes none.
  if (lit == 2) return std::nullopt;
  return lit == 1;
}
// The state is read at the moment of the call and handed on; in a chunk that is not fully loaded
// nothing happens.
void BlockRules::destroy_banner(LoadedGame& game, const IVec3& position) {
  const auto [loaded, id] = loam::full_chunk_block_at(game, position);
  if (loaded) loam::destroy_banner(game, position, id, false);
}
std::optional<ToolEvaluation> BlockRules::evaluate_held_tool(const LoadedGame& game, std::string_view block_name,
                                                             const std::optional<ItemStack>& held,
                                                             std::uint8_t mining_class) {
  // Only the first field of the mining class is known here; the other two are passed as 0.
  return block_breaking::evaluate_held_tool(*game.services.items, game.installed, block_name, held,
                                            BlockMiningClass{mining_class, 0, 0});
}
void BlockRules::wear_item_in_slot(LoadedGame& game, ItemSlotKind kind, std::uint8_t index, std::uint32_t amount) {
  block_breaking::wear_item_in_slot(game, kind, index, amount);
}
// The event depends on the position alone, so the placed state is not used.
void BlockRules::emit_block_place_event(LoadedGame& game, const IVec3& position, BlockStateId) {
  placement::emit_block_place_event(game, position);
}
void BlockRules::step_on_sculk_sensor(LoadedGame& game, const IVec3& sensor) {
  game_events::sculk_sensor_step_vibration(game, sensor);
}

// The player is the source at each call, unlike in emit_game_event. The position is relative, and
// one that cannot be converted emits nothing.
void BlockRules::emit_player_block_event(LoadedGame& game, std::string_view event, const IVec3& position) {
  if (const std::optional<DVec3> centre = block_centre(game, position))
    game_events::emit_game_event(game, event, *centre, game_events::player_entity(game.player),
                                 game_events::player_source(game.player), std::nullopt);
}

// Answers 0 for dry, 1 for rain and 2 for unknown. Participation 0 is dry whatever the levels say;
// 2, or missing levels, leaves it unknown. The bound itself is still dry: a level of 0.2 gives 0,
// one of 0.25 gives 1.
std::uint8_t entity_rain_state(const RestoreSlots& restores) {
  if (restores.weather_participation == 0) return 0;
  if (restores.weather_participation != 2 && restores.weather_levels)
    return restores.weather_levels->rain > 0.2f ? 1 : 0;
  return 2;
}

// The dropped items after the player moved; the upkeep ticks the orbs after them, once.
void EntityRules::tick_item_entities(LoadedGame& game) {
  entity_ticks::tick_items(game, true, entity_rain_state(game.restores));
}
// A missing chunk is answered with its position, so that the opening loads it and asks again.
Result<SpawnAnswer> EntityRules::search_world_spawn(LoadedGame& game) {
  SpawnResult<SpawnPosition> found = world_spawn_position(game);
  if (!found) {
    if (found.error().missing) return SpawnAnswer{*found.error().missing};
    return std::unexpected(std::move(found).error().error);
  }
  // No error and no position means the search has not finished, so the caller has to ask again.
  if (!found->found) return SpawnAnswer{SpawnAskAgain{}};
  const IVec3& o = game.world.origin;
  // The search works in absolute coordinates and the answer is local: a found x of 100.5 with the
  // origin at 96 gives 4.5.
  return SpawnAnswer{
      std::array<double, 3>{found->position[0] - o.x, found->position[1] - o.y, found->position[2] - o.z}};
}
// Answers true at each call; the stack is handed to the item store at the given position.
bool EntityRules::drop_item(LoadedGame& game, ItemStack stack, const DVec3& position) {
  items::drop_item_at(game.items, position, std::move(stack));
  return true;
}
void EntityRules::push_orbs_up(LoadedGame& game, const IVec3& block) {
  // The block is fixed in the callback, so the orb code asks for the push of a box without knowing
  // which block rose.
  orbs::push_out_of_blocks(game.orbs, [&](const Aabb& box) { return movement::push_up_out_of_block(box, block); });
}
Result<void> EntityRules::tick_experience_orbs(LoadedGame& game, bool alive, std::uint8_t rain) {
  entity_ticks::tick_orbs(game, alive, rain);
  return {};
}

// While the dead player waits, the chunk the respawn needs next: of the respawn block, or of the world
// spawn search's found position, candidate or scan column.
std::optional<RespawnStreamState> EntityRules::respawn_stream_state(const LoadedGame& game) {
  if (game.survival.death.state == kDeathStateAlive) return std::nullopt;
  const RespawnState& r = game.survival.respawn;
  const SpawnRespawnState& st = game.spawn_respawn;
  RespawnStreamState state;
  // Holds while the death's drops have failed or have not been made yet.
  state.death_guard = game.survival.death.drops_failed != 0 || r.death_drops_done == 0;
  state.requested = true;
  // The world spawn is used while its search is active, and also when the player has no saved
  // respawn to go back to.
  state.use_world_spawn = st.world_spawn_search_active || !game.setup.saved_respawn;
  if (st.spawn_search_cache.form != SpawnSearchCache::Form::Empty)
    state.cached_position = spawn_search_focus(st.spawn_search_cache.search);
  return state;
}
// Only x and z can move; the height is kept. The border is measured at the current game time, so
// the answer can differ from one tick to the next. None when the bounds or the column cannot be
// worked out.
std::optional<IVec3> EntityRules::spawn_within_border(const LoadedGame& game, const IVec3& spawn) {
  const WorldBorder& border = game.spawn_respawn.world_border;
  const Result<BorderBounds> bounds = world_border_bounds(border, spawn_game_time(game.driver));
  if (!bounds) return std::nullopt;
  const Result<BorderColumn> column = spawn_column_within_border(spawn, *bounds, border.center_x, border.center_z);
  if (!column) return std::nullopt;
  return IVec3{column->x, spawn.y, column->z};
}
// Takes the set of resident chunks as a whole, as the orbs' counterpart below does.
void EntityRules::import_items_from_chunks(LoadedGame& game, const std::set<ChunkPos>& resident) {
  items::set_resident_chunks(game.items, resident);
}
void EntityRules::import_orbs_from_chunks(LoadedGame& game, const std::set<ChunkPos>& resident) {
  orbs::set_resident_chunks(game.orbs, resident);
}
void EntityRules::import_item_entity(LoadedGame& game, SavedItemRecord item) { items::import_entity(game.items, item); }
// Every column scanned down from the chunk's highest block, with the installed behaviour of each state.
Result<SpawnHeightmaps> EntityRules::build_spawn_heightmaps(const LoadedGame& game, ChunkPos chunk) {
  // The air set is dereferenced below, so its absence is reported before the chunk is looked up.
  if (!game.heightmap.air) return fail("heightmap tags are unavailable");
  const auto found = game.world.world->chunks.find(chunk);
  // A chunk entry with an empty handle counts as not loaded, just as a missing entry does.
  if (found == game.world.world->chunks.end() || !found->second) return fail("heightmap chunk is not loaded");
  SpawnHeightmaps maps;
  // The vertical range has to be in place before the maps are handed over to be primed.
  maps.min_y = game.world.min_y;
  maps.max_y = game.world.top;
  LOAM_TRY(
      heightmaps::prime_chunk_heightmaps(maps, found->second->sections, game.heightmap.behaviors, *game.heightmap.air));
  return maps;
}

Result<HeightmapBehavior> EntityRules::blocks_motion_state(const BlockState& state, const HeightmapBlockTags& tags) {
  return heightmaps::heightmap_behavior(state, tags);
}

// The tool check of the use chain asks the class of wood blocks, which every axe, shovel and hoe rates.
bool InventoryRules::passes_tool_check(const ItemStack& stack) {
  return tools::mining_speed(BlockMiningClass{19, 0, 0}, &stack).has_value();
}
namespace {

// Built at the first use and then shared by the drop, quick move and swap calls. Initialising a
// static local is thread-safe, so no lock is needed.
const ArmorChangeRule& armor_change_rule() {
  static const ArmorChangeRule rule = enchantment_armor_change_rule();
  return rule;
}

// Turns a single optional stack into the list form the callers expect: none becomes an empty list,
// a stack a list of one.
std::vector<ItemStack> as_list(std::optional<ItemStack> stack) {
  std::vector<ItemStack> out;
  if (stack) out.push_back(std::move(*stack));
  return out;
}

}  // namespace

// The overlay is the recipe book's placement record; the caller counts the change.
bool InventoryRules::discard_crafting_overlay(PlayerInventory& inventory) {
  // Clears the record and tells in one step whether there was one, so a second call in a row
  // answers false.
  return std::exchange(inventory.placement, std::nullopt).has_value();
}
void InventoryRules::recompute_crafting_result(PlayerInventory& inventory, const RecipeSet& recipes) {
  inventory.update_crafting_result(recipes);
}
std::vector<ItemStack> InventoryRules::take_crafting_result(PlayerInventory& inventory, const RecipeSet& recipes,
                                                            bool creative) {
  // A take that gives no result comes back as an empty list, so the caller cannot tell it from one
  // that leaves no stacks over.
  return inventory.take_crafting_result(recipes, creative).value_or(std::vector<ItemStack>{});
}
std::vector<ItemStack> InventoryRules::drop_from_slot(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                                      bool whole_stack, bool creative) {
  // A slot can hold worn armour, so the armour rule goes along with the request.
  return as_list(inventory.drop_from_slot(kind, index, whole_stack, creative, armor_change_rule()));
}
bool InventoryRules::quick_move(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index, bool creative) {
  return inventory.quick_move(kind, index, creative, armor_change_rule());
}
std::vector<ItemStack> InventoryRules::quick_craft(PlayerInventory& inventory, const RecipeSet& recipes,
                                                   bool creative) {
  return inventory.quick_craft(recipes, creative).value_or(std::vector<ItemStack>{});
}
std::vector<ItemStack> InventoryRules::drop_carried(PlayerInventory& inventory, bool whole_stack) {
  // Works on the carried stack alone, without the slots, so no armour rule is passed.
  return as_list(PlayerInventory::drop_carried(inventory.carried, whole_stack));
}

void InventoryRules::update_recipe_book(PlayerInventory& inventory, const std::vector<ResourceId>& recipes) {
  // The set removes duplicates, so a recipe named twice is handed over once.
  std::set<RecipeId> ids;
  for (const ResourceId& id : recipes) ids.insert(RecipeId{id.ns, id.path});
  inventory.update_recipe_book(ids);
}

void InventoryRules::advance_weather_cycle(WeatherState& weather, Lcg48Random& random) {
  weather::advance_cycle(weather, random);
}

// What is worn counts with its modifiers and enchantments, as the damage rules count it.
Result<std::pair<double, double>> InventoryRules::evaluate_armor(const PlayerInventory& inventory,
                                                                 const AttributeInstance& armor,
                                                                 const AttributeInstance& toughness,
                                                                 const Shared<EnchantmentRegistry>& enchantments) {
  return inventory::armor_and_toughness(armor, toughness, inventory, ActiveRegistries(enchantments));
}

// Player actions. Without the block rules no use, placement or break acts, except that a used chest
// opens and a closed chest screen's container goes back into its chest's records.
void BlockRules::finish_closed_container(LoadedGame& game) { chest_access::close_chest(game); }
std::uint8_t BlockRules::redstone_ore_lit_state(const LoadedGame& game, BlockStateId state) {
  const BlockState* block = game.world.world->state(state);
  // The number 2 means that the state id is unknown, which is neither lit nor unlit.
  return block == nullptr ? 2 : loam::redstone_ore_lit_state(*block);
}
// Using the ore lights it; redstone_ore_random_tick goes through the same function with false to
// put it out.
bool BlockRules::light_redstone_ore_on_use(LoadedGame& game, const IVec3& position, std::uint8_t) {
  return loam::set_redstone_ore_lit(game, position, true);
}
std::optional<MiningTarget> BlockRules::mining_progress(LoadedGame& game) {
  return block_breaking::mining_target(game);
}
// The caller's position is relative while the breaking code takes an absolute one. A position that
// cannot be converted breaks nothing.
void BlockRules::player_break_block(LoadedGame& game, const IVec3& position) {
  if (const std::optional<IVec3> world = BlockReads(game).absolute_position(position))
    block_breaking::player_break_block(game, *world);
}
bool BlockRules::press_button(LoadedGame& game, const IVec3& position) {
  return switches::press_button(game, position);
}
bool BlockRules::toggle_lever(LoadedGame& game, const IVec3& position) {
  return switches::toggle_lever(game, position);
}
bool BlockRules::open_chest(LoadedGame& game, const IVec3& position) {
  return chest_access::open_chest(game, position);
}
// The hand byte is the number of an ItemSlotKind. The cast does not check it, here or in the use
// methods below, so the caller must pass a valid one.
bool BlockRules::use_on_cauldron(LoadedGame& game, std::uint8_t hand, std::uint8_t slot, const IVec3& position) {
  return cauldrons::use_on_cauldron(game, static_cast<ItemSlotKind>(hand), slot, position);
}
bool BlockRules::use_item_on_block(LoadedGame& game, std::uint8_t hand, std::uint8_t slot, const RayHit& hit) {
  return loam::use_item_on_block(game, hand, slot, hit);
}
std::uint8_t BlockRules::use_compass_on_lodestone(LoadedGame& game, const IVec3& position) {
  return loam::use_compass_on_lodestone(game, position);
}
bool BlockRules::use_on_dirt(LoadedGame& game, std::uint8_t hand, std::uint8_t slot, const RayHit& hit) {
  return loam::use_on_dirt(game, static_cast<ItemSlotKind>(hand), slot, hit);
}
bool BlockRules::use_glass_bottle(LoadedGame& game, std::uint8_t hand, std::uint8_t slot) {
  return loam::use_glass_bottle(game, static_cast<ItemSlotKind>(hand), slot);
}
bool BlockRules::use_bucket(LoadedGame& game, std::uint8_t hand, std::uint8_t slot) {
  return loam::use_bucket(game, static_cast<ItemSlotKind>(hand), slot);
}
bool BlockRules::pour_water_bucket(LoadedGame& game, std::uint8_t hand, std::uint8_t slot) {
  return loam::pour_bucket(game, static_cast<ItemSlotKind>(hand), slot);
}
bool BlockRules::apply_use_transformation(LoadedGame& game, const IVec3& position, const IVec3& face) {
  return loam::apply_use_transformation(game, position, face);
}
// The game behind the const reference must itself be a non-const object, because this call can
// write to it.
std::optional<BlockKind> BlockRules::placed_block_kind(const LoadedGame& game, const IVec3& position, BlockKind kind) {
  // Pushing entities out of a dirt path turned to dirt is part of the adjustment.
  return placement::adjust_placed_soil_kind(const_cast<LoadedGame&>(game), position, kind);
}
// Tests one box that covers the whole cell sideways and reaches up to box_top: 1 is the full cube,
// 0.5 its lower half. Falling blocks are handed over as possible obstacles. A position that cannot
// be made relative counts as obstructed.
bool BlockRules::placement_unobstructed(const LoadedGame& game, const IVec3& position, double box_top) {
  const std::optional<IVec3> relative = loam::relative_position(game, position);
  if (!relative) return false;
  const ShapeBox box{0, 0, 0, 1, static_cast<float>(box_top), 1};
  return placement::placement_unobstructed(game, game.falling.blocks, *relative, std::span(&box, 1));
}
std::optional<BlockState> BlockRules::placement_state(const LoadedGame& game, const IVec3& position, BlockKind kind) {
  return placement::placement_block_state(game, position, kind);
}
std::optional<ItemStack> BlockRules::pick_stack_for_block(const LoadedGame&, const BlockState& state) {
  return pick_block_stack(state);
}
// The overload for a state not yet interned: it interns the state and then takes the same path as
// the one with an id. The position is already relative, and the last argument is not used.
bool BlockRules::set_block_with_updates(LoadedGame& game, const IVec3& position, const BlockState& state,
                                        std::uint8_t) {
  return loam::set_block_with_updates(game, position, loam::intern_block_state(game, state));
}

void EntityRules::select_respawn(LoadedGame& game) { update_respawn_availability(game); }

Result<RespawnCandidate> EntityRules::respawn_position(const LoadedGame& game) {
  SpawnResult<RespawnPosition> found = respawn_block_position(game);
  if (!found) return std::unexpected(std::move(found).error().error);
  // Finding no usable place is not an error; it gives a default candidate.
  if (!found->found()) return RespawnCandidate{};
  // Only this status sets the candidate's first value to 1; other found positions give 0. The
  // charges are passed on in both cases.
  const bool charge = found->status == RespawnPosition::Status::FoundConsumeCharge;
  return RespawnCandidate{static_cast<std::uint8_t>(charge ? 1 : 0), found->position, found->yaw, found->pitch,
                          found->charges};
}

// The world spawn search's result while it is current; the search itself runs in the availability update.
Result<std::optional<IVec3>> EntityRules::resolve_world_spawn(const LoadedGame& game) {
  // A found position holds only for the world it was searched in, so both stamps must still match:
  // one follows changes to the world, the other changes to the resident chunks. A block placed
  // after the search could stand in the found spot. Form Running also covers a finished search,
  // which is why found_stamp is tested as well.
  const SpawnSearchCache& cache = game.spawn_respawn.spawn_search_cache;
  if (cache.form != SpawnSearchCache::Form::Running || !cache.found_stamp ||
      cache.revision != game.world.change_epoch || cache.epoch != game.world.resident_change_epoch) {
    return std::optional<IVec3>{};
  }
  return cache.search.found;
}

// Only success or failure matters to the caller, so the chunk pointer is dropped.
Result<void> EntityRules::respawn_chunk_ready(const LoadedGame& game, std::int32_t x, std::int32_t z) {
  SpawnResult<const Chunk*> chunk = loam::respawn_chunk_ready(game, x, z);
  if (!chunk) return std::unexpected(std::move(chunk).error().error);
  return {};
}

void EntityRules::spawn_experience_orbs(LoadedGame& game, const DVec3& position, std::int32_t amount) {
  loam::spawn_experience_orbs(game.orbs, position, amount);
}
// Items go first and orbs after them, both told that the player is not alive. The orb result can
// be ignored, since tick_experience_orbs returns success on each path.
void EntityRules::tick_items_while_dead(LoadedGame& game, std::uint8_t raining) {
  entity_ticks::tick_items(game, false, raining);
  (void)tick_experience_orbs(game, false, raining);
}
// The box is absolute, three minimum values and then three maximum ones, and is moved by the
// origin before the test: a minimum x of 100 with the origin at 96 becomes 4. True means that no
// saved shape is in the way.
bool EntityRules::scan_blocks(const LoadedGame& game, const std::array<double, 6>& box) {
  const IVec3& o = game.world.origin;
  const Aabb local{{box[0] - o.x, box[1] - o.y, box[2] - o.z}, {box[3] - o.x, box[4] - o.y, box[5] - o.z}};
  const MovementQueryContext context = movement_query_context(game);
  return movement::box_is_free(local, movement::saved_shape_source(context));
}

namespace {

// The view ray over the saved world, started from the eye narrowed to 32 bits.
using SavedRayCast = std::optional<SegmentHit> (*)(const std::array<float, 3>&, const std::array<float, 3>&, float,
                                                   const SavedBlockView&);
// Shared by the two targeting methods, which differ only in the cast they pass. The reach is
// narrowed to 32 bits as well, and a miss gives a default RayHit.
RayHit saved_world_ray(const LoadedGame& game, const std::array<double, 3>& eye, const std::array<float, 3>& direction,
                       double reach, SavedRayCast cast) {
  const std::array<float, 3> start{static_cast<float>(eye[0]), static_cast<float>(eye[1]), static_cast<float>(eye[2])};
  const std::optional<SegmentHit> hit = cast(start, direction, static_cast<float>(reach), saved_block_view(game));
  if (!hit) return RayHit{};
  return RayHit{hit->point, hit->block, hit->face, static_cast<std::uint8_t>(hit->kind)};
}

}  // namespace

RayHit InventoryRules::target_block(const LoadedGame& game, const std::array<double, 3>& eye,
                                    const std::array<float, 3>& direction, double reach) {
  return saved_world_ray(game, eye, direction, reach, raycast::target_block);
}

namespace {

// The rules work with the block's name, so a target whose state id is unknown counts as no target.
// When no mining tags are installed a null pointer is passed on.
std::optional<BreakTarget> break_target_of(const LoadedGame& game, const std::optional<MiningTarget>& target,
                                           const ItemStack* held) {
  if (!target) return std::nullopt;
  const BlockState* state = game.world.world->state(target->state);
  if (!state) return std::nullopt;
  const MiningTags* tags = game.installed.mining_tags ? &**game.installed.mining_tags : nullptr;
  return tools::break_target(state->name, target->position, held, tags);
}

// Only a finished break carries a position; the caller reads the first value to see whether there
// was one.
BreakStep break_step(const BreakReport& report) { return report.broken ? BreakStep{1, report.position} : BreakStep{}; }

}  // namespace

// Starts on the target afresh through restart, while tick_breaking carries the same state on from
// tick to tick.
BreakStep InventoryRules::continue_breaking(const LoadedGame& game, MiningState& state,
                                            const std::optional<MiningTarget>& target, const ItemStack* held,
                                            bool creative, const MiningParams& params) {
  state.active = true;
  const BreakReport report = state.restart(break_target_of(game, target, held), held, creative, params);
  // Written at each start, so a mark left by an earlier instant break is cleared when this one
  // needs more time.
  state.skip_next = report.broken;
  return break_step(report);
}
BreakStep InventoryRules::tick_breaking(const LoadedGame& game, MiningState& state,
                                        const std::optional<MiningTarget>& target, const ItemStack* held, bool creative,
                                        const MiningParams& params) {
  return break_step(state.tick(break_target_of(game, target, held), held, creative, params));
}
bool InventoryRules::begin_item_use(LoadedGame& game, std::uint8_t hand, std::uint8_t slot) {
  return item_use_phase::start(game, hand, slot);
}
void InventoryRules::apply_consume_effects(LoadedGame& game) { survival::apply_consume_results(game); }

namespace {

ThrowLook player_look(const PlayerState& player) { return {player.yaw, player.pitch, player.pose}; }

}  // namespace

void InventoryRules::throw_item_from_player(LoadedGame& game, ItemStack stack, bool no_thrower) {
  inventory::throw_item_from_player(game.items, std::move(stack), game.world.origin, game.player.position,
                                    player_look(game.player), no_thrower);
}
void InventoryRules::drop_item_scattered(LoadedGame& game, ItemStack stack) {
  // No choice of thrower is offered here, unlike in throw_item_from_player above.
  inventory::drop_item_scattered(game.items, std::move(stack), game.world.origin, game.player.position,
                                 player_look(game.player));
}

Result<DrainedInventory> InventoryRules::drain_for_death(PlayerInventory& inventory, bool keep) {
  // A failed drain returns its error here, before the result is taken apart.
  DeathDrainResult drained = LOAM_TRY(inventory.drain_for_death(keep));
  return DrainedInventory{std::move(drained.drained), std::move(drained.closed), drained.remains};
}

std::vector<ItemStack> InventoryRules::hotbar_swap(PlayerInventory& inventory, std::uint8_t slot_kind,
                                                   std::uint8_t index, std::uint8_t target_kind,
                                                   std::uint8_t target_index, bool creative,
                                                   const std::optional<Shared<RecipeSet>>& recipes) {
  // The optional may be empty, and so may the handle in it; both cases give the swap a null recipe
  // set.
  const RecipeSet* data = recipes && *recipes ? &**recipes : nullptr;
  // A swap without a result gives an empty list, as the other slot actions do.
  return inventory
      .hotbar_swap(static_cast<ItemSlotKind>(slot_kind), index, static_cast<ItemSlotKind>(target_kind), target_index,
                   creative, data, armor_change_rule())
      .value_or(std::vector<ItemStack>{});
}
void InventoryRules::place_recipe(PlayerInventory& inventory, const Recipe& recipe, const RecipeSet& recipes,
                                  bool craft_all) {
  inventory.place_recipe(recipe, recipes, craft_all);
}

void InventoryRules::pick_matching_stack(PlayerInventory& inventory, ItemStack stack, bool creative) {
  inventory.pick_matching_stack(std::move(stack), creative);
}

// Fills the four members whose classes are implemented here; other members keep their defaults.
// evaluate_held_tool and hurt dereference services.items without a test, so a game needs it set
// before they run.
GameServices GameServices::standard() {
  GameServices services;
  services.blocks = std::make_unique<BlockRules>();
  services.entities = std::make_unique<EntityRules>();
  services.inventory = std::make_unique<InventoryRules>();
  services.items = std::make_unique<ItemServices>();
  return services;
}

}  // namespace loam

// World tick phases.
namespace loam {

std::uint8_t BlockRules::falling_block_can_enter(const LoadedGame& game, const IVec3& relative) {
  return replaceable::falling_block_can_enter(game, relative);
}

bool BlockRules::set_powered(LoadedGame& game, const IVec3& relative, std::string_view button, bool powered) {
  return switches::set_powered(game, relative, button, powered);
}
std::uint8_t BlockRules::lamp_has_power(const LoadedGame& game, const IVec3& relative) {
  return loam::lamp_has_power(game, relative);
}
Result<void> BlockRules::frosted_ice_tick(LoadedGame& game, std::vector<FrostedIceEntry>& out, const IVec3& relative,
                                          std::uint8_t age, Lcg48Random& random) {
  // The tick works on a staging object that reads the game and gathers the changes, so the game's
  // blocks stay as they are and the caller applies the list. On an error the line below returns
  // first, and out keeps its former contents.
  IceStaging staging(ice_reads(game), age);
  LOAM_TRY(frosted_ice::frosted_ice_tick(staging, relative, age, random));
  out = std::move(staging.changes);
  return {};
}
std::uint8_t BlockRules::support_class(std::string_view id) { return loam::support_class(id); }
// A well-formed slab or stairs state turns covered farmland to dirt; anything else leaves it undecided.
std::uint8_t BlockRules::slab_or_stairs_form(const LoadedGame& game, BlockStateId state) {
  const BlockState* block = game.world.world->state(state);
  // Answers 1 for a well-formed slab or stairs and 2 for everything else, an unknown state
  // included; 0 is not given.
  return block != nullptr && collision::is_slab_or_stairs(*block) == OptionalBool::True ? 1 : 2;
}
bool BlockRules::redstone_ore_random_tick(LoadedGame& game, const IVec3& relative) {
  return loam::set_redstone_ore_lit(game, relative, false);
}
std::uint8_t BlockRules::farmland_random_tick(LoadedGame& game, const IVec3& relative, BlockStateId,
                                              std::uint8_t& moisture) {
  const FarmlandStep step = loam::farmland_moisture_step(game, relative);
  moisture = step.moisture;
  // Code 255 reaches the caller as 0, and other codes pass unchanged. The moisture has been
  // written by then in either case.
  return step.code == 255 ? 0 : step.code;
}
bool BlockRules::section_farmland_changes(const LoadedGame& game, ChunkPos chunk, std::int8_t section_y,
                                          std::span<const std::uint16_t> cells) {
  // The cell indices are widened from 16 to 64 bits, because the farmland check takes them in that
  // form.
  const std::vector<std::uint64_t> indices(cells.begin(), cells.end());
  return loam::farmland_needs_tick(game, chunk.x, chunk.z, section_y, indices);
}
// The tick reads the light before it asks, so a level is always at hand here.
std::optional<std::uint8_t> BlockRules::roll_crop_growth(LoadedGame& game, const IVec3& relative, BlockStateId state,
                                                         bool, std::uint8_t level, Lcg48Random& random) {
  const BlockState* block = game.world.world->state(state);
  if (block == nullptr) return std::nullopt;
  const std::optional<CropInfo> crop = loam::crop_kind_and_age(*block);
  if (!crop) return std::nullopt;
  const crop::GrowthRoll roll =
      crop::growth_roll(crop->kind, crop->age, true, level, crop::GrowthContext{game, relative, block->name}, random);
  // An undecided roll and an unchanged age both give none, so the caller has a new age only when
  // there is something to write: age 3 rolled to 3 gives none, rolled to 4 gives 4. The generator
  // was handed to the roll either way.
  if (!roll.decided || roll.age == crop->age) return std::nullopt;
  return roll.age;
}
// Keeps three answers apart: none when the name does not decide it, true for a clear yes and false
// for what remains.
std::optional<bool> BlockRules::falling_block_replaces(std::string_view name) {
  const std::uint8_t answer = replaceable_by_name(name);
  if (answer == kUndecided) return std::nullopt;
  return answer == kAnswerYes;
}

// Without the fall rules a block rests on anything that has collision boxes.
FallingLanding BlockRules::falling_block_landing(const LoadedGame& game, const IVec3& below) {
  // In a chunk that is not fully loaded there is no ground to land on.
  if (!loam::chunk_full_at(game, below.x, below.z)) return FallingLanding::Free;
  const BlockStateId id = loam::block_at(game, below);
  // Only a state known to have an empty shape lets the block fall on. An id past the table or
  // without a stored shape counts as ground. The size test must come first, as it guards the
  // index.
  if (id < game.states.collision_shapes.size() && game.states.collision_shapes[id] &&
      game.states.collision_shapes[id]->empty())
    return FallingLanding::Free;
  return FallingLanding::Place;
}
void BlockRules::retire_falling_block(LoadedGame& game, const FallingBlock& block) {
  // Indexed by the number of the block's kind, so the order must match that enum, and a new kind
  // needs a name here.
  static constexpr std::array<std::string_view, 3> kNames = {"voxelmoor:sand", "voxelmoor:red_sand",
                                                             "voxelmoor:gravel"};
  EndedFallingBlock record;
  // Only a falling block that came from a save has data to carry over; it is copied, not moved, as
  // the block is const.
  if (block.saved) record.saved_data = *(*block.saved)->saved;
  record.position = block.position;
  record.previous_position = block.previous_position;
  record.state = BlockState{std::string(kNames[static_cast<std::size_t>(block.kind)]), {}};
  // The two flags are known only for a block that has a start record; otherwise the record keeps
  // its defaults.
  if (block.start) {
    record.first_flag = block.start->first_flag ? 1 : 0;
    record.second_flag = block.start->second_flag ? 1 : 0;
  }
  block_ticks::file_ended_falling_block(game.changes, std::move(record));
}
// The last argument is not used; the event goes the way of emit_game_event, with the same choice
// of source.
void BlockRules::emit_context_game_event(LoadedGame& game, std::string_view event, const DVec3& position,
                                         const std::optional<EntityUuid>& source, std::uint32_t) {
  emit_game_event(game, event, position, source);
}

FallingTravel EntityRules::travel_falling_block(LoadedGame& game, FallingBlock& block) {
  return travel::falling_block_step(game, block);
}

// Player phases.
namespace {

// A null result has two meanings, which loaded tells apart: the chunk is not fully loaded, or it
// is and the id has no state. The traits are written only when the chunk is loaded, so otherwise
// the caller's value stays.
const BlockState* full_chunk_state(const LoadedGame& game, const IVec3& relative, bool& loaded,
                                   BlockTraits* traits = nullptr) {
  const auto [ok, id] = loam::full_chunk_block_at(game, relative);
  loaded = ok;
  if (!ok) return nullptr;
  if (traits != nullptr) *traits = game.world.world->traits(id);
  return game.world.world->state(id);
}

}  // namespace

float BlockRules::velocity_factor_at(const LoadedGame& game, const IVec3& position) {
  bool loaded = false;
  BlockTraits traits;
  const BlockState* state = full_chunk_state(game, position, loaded, &traits);
  // Honey halves the speed. An unloaded chunk and an unknown state both leave it unchanged at 1.
  return state != nullptr && traits.is(NamedBlock::HoneyBlock) ? 0.5f : 1.0f;
}

// The climbable tag with trapdoors over ladders; without the tag only the plain climbing blocks count.
std::uint8_t BlockRules::climbable_at(const LoadedGame& game, const IVec3& position) {
  bool loaded = false;
  BlockTraits traits;
  const BlockState* state = full_chunk_state(game, position, loaded, &traits);
  // Answers 2 when the cell cannot be read, and below that 1 for climbable and 0 for not.
  if (!loaded || state == nullptr) return 2;
  if (game.installed.climbable_tag)
    return loam::climbable_at(movement_query_context(game), position, **game.installed.climbable_tag) != kNotClimbable
               ? 1
               : 0;
  return traits.is(NamedBlock::Ladder) || traits.is(NamedBlock::Vine) ? 1 : 0;
}

// The sky above the player is not known here, so only a dry world answers for certain.
std::uint8_t BlockRules::rain_at_player(const LoadedGame& game, const std::array<double, 3>& position, double height,
                                        std::uint8_t raining) {
  return entity_in_rain(DVec3{position[0], position[1], position[2]}, height,
                        rain_query(game, game.world.origin, raining));
}

// A hit worked out on copies of everything but the health record it is given; what the game holds
// stays as it is.
Result<float> EntityRules::hurt(const LoadedGame& game, HealthAndFood& health, float amount,
                                std::string_view damage_type) {
  AttributeInstance safe_fall_distance = game.survival.fall_damage.safe_fall_distance;
  AttributeInstance fall_damage_multiplier = game.survival.fall_damage.fall_damage_multiplier;
  ActiveEffects effects = game.player.effects;
  const PlayerDamageContext context{safe_fall_distance, fall_damage_multiplier,
                                    game.installed.enchantments ? &**game.installed.enchantments : nullptr, effects};
  // The hit is given the inventory to change, so it gets a clone rather than the game's own.
  PlayerInventory inventory = game.inventory->clone();
  ArmorCache armor = damage::armor_cache(game);
  HurtCooldown cooldown = damage::hurt_cooldown(game.player, game.survival);
  // A copied generator leaves the game's sequence where it was: two calls from the same game state
  // start from the same random state.
  Lcg48Random random = game.survival.equipment_random;
  // Copied out of the armour cache, so the item rules are built on registries of their own and not
  // on a cache that is also handed to the hit.
  const ActiveRegistries enchantments = *armor.registries;
  const ItemDamageRules rules = damage::item_damage_rules(game.installed, enchantments);
  const HurtResult hit = LOAM_TRY(damage::hurt(context, amount, damage_type, inventory, armor, health,
                                               game.player.game_mode, cooldown, random, &rules, *game.services.items));
  // A hit that did not land gives 0, so the caller cannot tell it from one that landed for
  // nothing.
  return hit ? hit->amount : 0.0f;
}

// Acts on the game itself, where hurt above works on copies, and takes the cause of death along. A
// hit that did not land gives 0 here too.
Result<float> EntityRules::damage_player(LoadedGame& game, float amount, std::string_view damage_type,
                                         DeathCause cause) {
  const HurtResult hit = LOAM_TRY(damage::damage_player(game, amount, damage_type, cause));
  return hit ? hit->amount : 0.0f;
}

void EntityRules::ignite_player(LoadedGame& game, std::int32_t ticks) { survival::ignite_player(game, ticks); }

TravelResult EntityRules::travel(LoadedGame& game, const TravelValues& values) {
  return travel::player_travel(game, values);
}

// items and orbs
// Without the game's item registry only the stack's own component decides.
Result<std::uint8_t> ItemServices::read_damage_resistant(const LoadedGame& game, const ItemStack& stack,
                                                         const EnchantmentRegistry& damage_types,
                                                         std::string_view damage_type) {
  if (game.installed.item_registry)
    return items::read_damage_resistant(stack, **game.installed.item_registry, damage_types, damage_type);
  return items::resists_damage_with_default(stack, 0, NbtTag{}, &damage_types, damage_type);
}

// The two functions take the points in opposite order: from, to here and to, from below. Both are
// of the same type, so the compiler would not notice a swap.
void ItemServices::move_item_entity(ItemEntity& item, const DVec3& from, const DVec3& to, bool plain) {
  items::move_item_entity(item, to, from, plain);
}

Result<RepairOutcome> ItemServices::repair_with_experience(const PlayerInventory& inventory, std::int32_t value,
                                                           Lcg48Random& random) {
  return inventory::repair_with_experience(inventory, value, random);
}

float ItemServices::block_slipperiness(std::string_view block_name) { return items::block_slipperiness(block_name); }
// Player phases: landing and upkeep (phases2). The landing event carries the player as its source.
std::optional<std::string> BlockRules::fall_sound_for_block(std::string_view block_name) {
  return loam::fall_sound_for_block(block_name);
}
// The block landed on is the affected block, so a landing on a dampening block stays quiet.
void BlockRules::emit_hit_ground(LoadedGame& game, const DVec3& position, const BlockState& block, bool spectator,
                                 bool sneaking) {
  // Built from the caller's two values and not from the player's state, in the order spectator,
  // sneaking.
  const EventSource source{static_cast<std::uint8_t>(spectator ? 1 : 0), static_cast<std::uint8_t>(sneaking ? 1 : 0),
                           0};
  game_events::emit_game_event(game, "voxelmoor:hit_ground", position, game_events::player_entity(game.player), source,
                               block.name);
}

// The block nearest the feet whose boxes reach into the thin probe under the shifted box.
std::optional<IVec3> EntityRules::supporting_block(const LoadedGame& game, const PlayerBox& box,
                                                   const std::array<double, 3>& offset) {
  // The feet are the centre of the box's bottom face. Half the width is taken from x alone, so the
  // box is treated as square: x from 4.2 to 4.8 gives a centre of 4.5 and a half width of 0.3.
  const DVec3 feet{(box.min[0] + box.max[0]) / 2, box.min[1], (box.min[2] + box.max[2]) / 2};
  const MovementQueryContext context = movement_query_context(game);
  const SupportingBlock support = movement::find_supporting_block(feet, (box.max[0] - box.min[0]) / 2, offset,
                                                                  movement::saved_shape_source(context));
  if (!support.found) return std::nullopt;
  return support.pos;
}

// The fall damage, the break effects of armour it broke and the reaction to the hit, knockback
// included; the landing step records a death with its own cause.
Result<FallDamageOutcome> EntityRules::apply_fall_damage(LoadedGame& game, double fall_distance,
                                                         BlockStateId on_block) {
  // An id without a state passes a null block on to the landing.
  const FallDamageResult result = LOAM_TRY(fall::land(game, fall_distance, game.world.world->state(on_block)));
  FallDamageOutcome outcome;
  outcome.damage = result.damage;
  // Health is read after the landing has dealt its damage. Both parts are needed: without the hit
  // test, a player who was already dead would be reported as killed by this fall.
  outcome.died = result.hit.has_value() && !(game.survival.health_and_food.health > 0.0f);
  return outcome;
}
void EntityRules::movement_game_events(LoadedGame& game, const MovementEventInput& input) {
  loam::movement_game_events(game, input);
}
FoodStepAnswer EntityRules::food_step(LoadedGame& game) {
  // The step gets the player's own health and food record, together with the rules chosen when the
  // game was opened.
  return survival::food_exhaustion_step(game.survival.health_and_food, game.opening_rules.natural_health_regeneration,
                                        game.opening_rules.difficulty);
}

void InventoryRules::validate_item_use(LoadedGame& game) { item_use_phase::validate(game); }
void InventoryRules::tick_item_use(LoadedGame& game) { item_use_phase::tick(game); }

// use chain and block breaking
// The use ray also stops at fluid sources; the exchanges and the tool rules are the inventory's and
// the tools' own, and wear goes through the durability rules, which need no data of their own.
RayHit ItemServices::target_block_for_use(const LoadedGame& game, const std::array<double, 3>& eye,
                                          const std::array<float, 3>& direction, double reach) {
  // Differs from InventoryRules::target_block only in the cast it passes; the narrowing and the
  // answer to a miss are shared.
  return saved_world_ray(game, eye, direction, reach, raycast::target_block_for_use);
}
// In this and the other hand exchanges, kind and index together name the slot that holds the item.
ExchangeOutcome ItemServices::fill_bucket_in_hand(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                                  std::string_view filled_bucket, bool creative) {
  return inventory::fill_bucket_in_hand(inventory, kind, index, filled_bucket, creative);
}
bool ItemServices::pour_bucket_result(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                      bool creative) {
  return inventory::pour_bucket_result(inventory, kind, index, creative);
}
ExchangeOutcome ItemServices::fill_glass_bottle_in_hand(PlayerInventory& inventory, ItemSlotKind kind,
                                                        std::uint8_t index, bool creative) {
  return inventory::fill_glass_bottle_in_hand(inventory, kind, index, creative);
}
ExchangeOutcome ItemServices::empty_potion_in_hand(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                                   bool creative) {
  return inventory::empty_potion_in_hand(inventory, kind, index, creative);
}
ExchangeOutcome ItemServices::empty_bucket_in_cauldron(PlayerInventory& inventory, ItemSlotKind kind,
                                                       std::uint8_t index, bool creative) {
  return inventory::empty_bucket_in_cauldron(inventory, kind, index, creative);
}
ExchangeOutcome ItemServices::wash_banner_in_hand(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                                  bool creative) {
  return inventory::wash_banner_in_hand(inventory, kind, index, creative);
}
// Takes no creative argument, unlike the other exchanges here, so the game mode cannot change its
// result.
ExchangeOutcome ItemServices::wash_dyed_item_in_hand(PlayerInventory& inventory, ItemSlotKind kind,
                                                     std::uint8_t index) {
  return inventory::wash_dyed_item_in_hand(inventory, kind, index);
}
ExchangeOutcome ItemServices::bind_compass_to_lodestone(PlayerInventory& inventory, ItemSlotKind kind,
                                                        std::uint8_t index, const LodestoneTracker& tracker,
                                                        bool creative) {
  return inventory::bind_compass_to_lodestone(inventory, kind, index, tracker, creative);
}
std::optional<BlockMiningClass> ItemServices::block_mining_class(std::string_view block_name) {
  return tools::block_mining_class(block_name);
}
std::optional<ToolEvaluation> ItemServices::mining_speed(const BlockMiningClass& mining_class, const ItemStack* held) {
  return tools::mining_speed(mining_class, held);
}
std::optional<ToolEvaluation> ItemServices::mining_evaluation(const BlockMiningClass& mining_class,
                                                              const ItemStack* held, std::uint16_t tag_flags) {
  return tools::mining_evaluation(mining_class, held, tag_flags);
}
// The held stack is a reference here, so the caller must have one; the two methods above take a
// pointer.
std::optional<ToolEvaluation> ItemServices::tool_rule_speed(const BlockMiningClass& mining_class, const ItemStack& held,
                                                            std::string_view block_name, const MiningTags& tags) {
  return tools::tool_rule_speed(mining_class, held, block_name, tags);
}
// The caller chooses the generator, which the durability rules may advance, so the order of calls
// that share one matters.
bool ItemServices::damage_held_item(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                    std::uint32_t amount, Lcg48Random& random) {
  return inventory::damage_held_item(inventory, kind, index, amount, random);
}
Result<std::pair<bool, std::int32_t>> ItemServices::block_experience_bonus(std::string_view block_name,
                                                                           const ItemStack* held,
                                                                           const EnchantmentRegistry* enchantments,
                                                                           Lcg48Random& random) {
  const std::optional<std::int32_t> bonus =
      LOAM_TRY(inventory::block_experience_bonus(block_name, held, enchantments, random));
  // The pair keeps no answer apart from a bonus of zero: none gives false and 0, while a bonus of
  // 0 gives true and 0.
  if (!bonus) return std::pair<bool, std::int32_t>{false, 0};
  return std::pair<bool, std::int32_t>{true, *bonus};
}

// damage and survival
Result<std::pair<double, double>> ItemServices::armor_and_toughness(const AttributeInstance& armor,
                                                                    const AttributeInstance& toughness,
                                                                    const PlayerInventory& inventory,
                                                                    const ActiveRegistries& registries) {
  return inventory::armor_and_toughness(armor, toughness, inventory, registries);
}
Result<void> ItemServices::refresh_armor_cache(ArmorCache& cache, const PlayerInventory& inventory) {
  return cache.refresh(inventory);
}
Result<void> ItemServices::damage_equipment_on_hurt(PlayerInventory& inventory, float amount,
                                                    std::string_view damage_type, Lcg48Random& random,
                                                    const ItemDamageRules& rules) {
  // The rule bundle is taken apart here, as the inventory function takes its three parts one by
  // one.
  return inventory::damage_equipment_on_hurt(inventory, amount, damage_type, random, rules.enchantments, rules.items,
                                             rules.damage_types);
}
Result<AttributeInstance> ItemServices::collect_attribute_modifiers(const AttributeInstance& base,
                                                                    const PlayerInventory& inventory,
                                                                    const ActiveRegistries& registries,
                                                                    std::string_view attribute) {
  return inventory::collect_attribute_modifiers(base, inventory, registries, attribute);
}
ConsumeEventOutcome ItemServices::consume_effect_outcome(const ItemUseEvent& event, Lcg48Random& random,
                                                         ConsumeParticleSink* particles) {
  return items::consume_effect_outcome(event, random, particles);
}
// The incoming effect is merged into current in place, and the result of the merge is passed back
// as it is.
bool ItemServices::apply_effect(StatusEffect& current, const StatusEffect& incoming) {
  return EffectSlot::apply(current, incoming);
}

}  // namespace loam
