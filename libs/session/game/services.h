#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/random.h"
#include "gamedata/block_transformer.h"
#include "gamedata/enchantment_registry.h"
#include "gamedata/loot.h"
#include "gamedata/mining_tags.h"
#include "persistence/data_documents.h"
#include "persistence/nbt_tag.h"
#include "session/entities/equipment_rules.h"
#include "session/entities/item_store.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/saved_entities.h"
#include "session/blocks/block_uses.h"
#include "session/game/restore.h"
#include "session/blocks/rule_records.h"
#include "session/game/sculk_phase.h"
#include "session/game/tick.h"
#include "session/blocks/world_tick_types.h"
#include "session/items/custom_tool.h"
#include "session/items/inventory.h"
#include "session/items/item_ids.h"
#include "session/items/item_stack.h"
#include "session/items/item_use.h"
#include "session/items/mining_state.h"
#include "session/residency/attribute_instance.h"
#include "session/residency/deferred_updates.h"
#include "session/residency/player_data.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/block_state.h"
#include "world/block_world.h"
#include "world/collision.h"

namespace loam {

struct LoadedGame;
struct FallingBlock;
struct BubbleStaging;
struct SavedChest;
struct ChestLootTable;
class ItemRegistry;
class Lcg48Random;
struct XoroshiroRandom;
struct WeatherState;
struct Recipe;
struct RecipeSet;
struct BlockLootTables;
struct ItemEntity;
struct RepairOutcome;
// World spawn and respawn, location effects (spawn group).
struct RespawnRuleValues;
struct DiskApplication;
struct DiskPredicate;
struct LocationEffectOutcome;
struct LocationEffectInput;
struct LocationEffectState;
// damage and survival
struct ArmorCache;
struct ItemDamageRules;
struct StatusEffect;
struct ActiveRegistries;
// demo
struct Session;

// What the game state calls of each subsystem. Each member's body is the game's own rule (answering
// as the rule does when its data is missing); the running game uses them as they are, and tests
// replace single members to script an answer (libs/testing/session_fakes).

inline constexpr std::uint8_t kInteractionSolid = 2;

// One breaking step's answer: kind 1 breaks the block at `position` (world coordinates) now.
struct BreakStep {
  std::uint8_t kind = 0;
  IVec3 position;
};

// Where a respawn at the saved point would put the player: kind 0 a saved point, 1 a respawn anchor
// (with the charge count to store in it), 2 none.
struct RespawnCandidate {
  std::uint8_t kind = 2;
  std::array<double, 3> position{};  // world coordinates
  float yaw = 0.0f, pitch = 0.0f;    // degrees
  std::uint8_t charges = 0;
};

// What a death drain took out: the inventory's contents and the stacks the closed screen gave back.
struct DrainedInventory {
  std::vector<ItemStack> contents;
  std::vector<ItemStack> returned;
  // Inventory shortcuts, crafting and drops.
  bool remains = false;  // a stack stayed in the main, armour or offhand slots
};

// What the streaming of the chunks round a pending respawn reads of the respawn decision.
struct RespawnStreamState {
  bool death_guard = false;  // either of the two death-state guards
  bool requested = false;
  bool use_world_spawn = false;  // the saved respawn point was found unusable
  std::optional<IVec3> cached_position;
};

class BlockRules {
 public:
  virtual ~BlockRules() = default;
  // Announces a game event to the vibration listeners round `position` (world coordinates).
  void emit_game_event(LoadedGame& game, std::string_view event, const DVec3& position,
                       const std::optional<EntityUuid>& source);
  // How a use on the block acts: 0 places beside it, 1 replaces it, 2 neither.
  std::uint8_t interaction_kind(const LoadedGame& game, BlockStateId state);
  // Whether no entity stands in the full cube at `position` (world coordinates).
  bool cell_free_of_entities(const LoadedGame& game, const IVec3& position);
  // Interns `state` and places it at `position` (world coordinates) with its placement event; false
  // when nothing was placed.
  bool place_block(LoadedGame& game, const IVec3& position, BlockState state);
  // The stack that picking the banner at `position` gives, from the chunk's block entities.
  Result<std::optional<ItemStack>> banner_pick_stack(const LoadedGame& game, std::string item_id,
                                                     const IVec3& position);
  // Scheduled ticks.
  // Stages the change of the block at `relative` (origin-relative) to `state`; none when it cannot be
  // set now.
  std::optional<BlockChange> plan_block_change(const LoadedGame& game, const IVec3& relative, BlockStateId state,
                                               bool with_updates, bool replace_banner);
  // Applies a change planned for exactly this position and state, with no other change in between.
  void commit_block_change(LoadedGame& game, const IVec3& relative, BlockStateId state, bool with_updates,
                           BlockChange change);
  // Rolls the loot of a broken block; the advance is kept unless the roll's staged state is restored.
  virtual Result<BlockLootRoll> roll_block_loot(LoadedGame& game, BlockStateId state,
                                                const std::optional<ItemStack>& tool, bool player);
  // Schedules the block tick of one kind of the game's per-kind table at `relative` (falling
  // blocks: 0 sand, 1 red sand, 2 gravel).
  void schedule_block_tick_of_kind(LoadedGame& game, const IVec3& relative, std::uint8_t kind);
  // The fluid the block takes fluid ticks as; fluid None when it takes none.
  FluidState block_tick_kind(const LoadedGame& game, BlockStateId state);
  // Tick-side helpers.
  std::optional<CropInfo> crop_kind_and_age(const BlockState& state);
  // Whether the block drops loot when a neighbour change removes it.
  bool neighbour_drop_loot(const LoadedGame& game, BlockStateId state);
  // World tick phases.
  // 1 when a falling block may move into the block at `relative`, 0 when not, 2 when unknown.
  std::uint8_t falling_block_can_enter(const LoadedGame& game, const IVec3& relative);
  // Sets the "powered" property of the button at `relative`; true when the state changed.
  bool set_powered(LoadedGame& game, const IVec3& relative, std::string_view button, bool powered);
  // 1 when a neighbour powers the lamp at `relative`, 0 when none does, 2 when one cannot be read.
  std::uint8_t lamp_has_power(const LoadedGame& game, const IVec3& relative);
  // Fills `out` with the frosted ice cascade at `relative`, drawing from `random`.
  Result<void> frosted_ice_tick(LoadedGame& game, std::vector<FrostedIceEntry>& out, const IVec3& relative,
                                std::uint8_t age, Lcg48Random& random);
  // 1 solid, 0 not solid, 2 unknown to the block tables.
  std::uint8_t support_class(std::string_view id);
  // Of a slab or stairs state: 0 keeps farmland, 1 turns it to dirt (with the maintenance tag), 2 neither.
  std::uint8_t slab_or_stairs_form(const LoadedGame& game, BlockStateId state);
  // Random ticks. True when a lit redstone ore at `relative` went out.
  bool redstone_ore_random_tick(LoadedGame& game, const IVec3& relative);
  // The farmland rule: 0 no change, 1 new moisture in `moisture`, 2 turns to dirt.
  std::uint8_t farmland_random_tick(LoadedGame& game, const IVec3& relative, BlockStateId state,
                                    std::uint8_t& moisture);
  // Whether some listed farmland would change (cells as section indices).
  bool section_farmland_changes(const LoadedGame& game, ChunkPos chunk, std::int8_t section_y,
                                std::span<const std::uint16_t> cells);
  // The crop's new age, or none when it does not grow; draws from `random`.
  std::optional<std::uint8_t> roll_crop_growth(LoadedGame& game, const IVec3& relative, BlockStateId state, bool lit,
                                               std::uint8_t level, Lcg48Random& random);
  // Falling blocks. Whether the block name may be replaced by a landing block; none: undecided.
  std::optional<bool> falling_block_replaces(std::string_view name);
  // What the cell under a landing block (world coordinates) lets it do.
  FallingLanding falling_block_landing(const LoadedGame& game, const IVec3& below);
  void retire_falling_block(LoadedGame& game, const FallingBlock& block);
  // A game event with its context word; without rules of their own it announces as the plain one.
  void emit_context_game_event(LoadedGame& game, std::string_view event, const DVec3& position,
                               const std::optional<EntityUuid>& source, std::uint32_t context);
  // Player actions. Positions are local unless named world; a use answers whether it handled it.
  void finish_closed_container(LoadedGame& game);
  // 2 when the state is no redstone ore, else its lit state.
  std::uint8_t redstone_ore_lit_state(const LoadedGame& game, BlockStateId state);
  bool light_redstone_ore_on_use(LoadedGame& game, const IVec3& position, std::uint8_t mode);
  std::optional<MiningTarget> mining_progress(LoadedGame& game);
  void player_break_block(LoadedGame& game, const IVec3& position);
  bool press_button(LoadedGame& game, const IVec3& position);
  bool toggle_lever(LoadedGame& game, const IVec3& position);
  bool open_chest(LoadedGame& game, const IVec3& position);
  bool use_on_cauldron(LoadedGame& game, std::uint8_t hand, std::uint8_t slot, const IVec3& position);
  bool use_item_on_block(LoadedGame& game, std::uint8_t hand, std::uint8_t slot, const RayHit& hit);
  // The hand that bound a compass, or `kNoHandAnswer`.
  std::uint8_t use_compass_on_lodestone(LoadedGame& game, const IVec3& position);
  bool use_on_dirt(LoadedGame& game, std::uint8_t hand, std::uint8_t slot, const RayHit& hit);
  bool use_glass_bottle(LoadedGame& game, std::uint8_t hand, std::uint8_t slot);
  bool use_bucket(LoadedGame& game, std::uint8_t hand, std::uint8_t slot);
  bool pour_water_bucket(LoadedGame& game, std::uint8_t hand, std::uint8_t slot);
  bool apply_use_transformation(LoadedGame& game, const IVec3& position, const IVec3& face);
  // The kind to place at `position` (a dirt path or farmland may become dirt), or none.
  std::optional<BlockKind> placed_block_kind(const LoadedGame& game, const IVec3& position, BlockKind kind);
  // Whether no entity box stands in a block of height `box_top` at `position` (world coordinates).
  bool placement_unobstructed(const LoadedGame& game, const IVec3& position, double box_top);
  std::optional<BlockState> placement_state(const LoadedGame& game, const IVec3& position, BlockKind kind);
  // The stack that picking the block state gives, or none.
  std::optional<ItemStack> pick_stack_for_block(const LoadedGame& game, const BlockState& state);
  // Interns `state`, plans its change at `position` with `flags` and commits it; false when the plan
  // had nothing to do.
  bool set_block_with_updates(LoadedGame& game, const IVec3& position, const BlockState& state, std::uint8_t flags);
  // Chunk residency.
  // The shape text of stairs with `facing_half` at `relative` from their neighbours; none while a
  // neighbour it needs is not available.
  std::optional<std::string> stair_shape_name(const LoadedGame& game, const StairsFacingHalf& facing_half,
                                              const IVec3& relative);
  // Interns `state` and extends the per-state tables when it is new.
  BlockStateId intern_block_state(LoadedGame& game, BlockState state);
  // Sets the block at `relative` with its consequences; true when it was set.
  Result<bool> set_block_with_updates(LoadedGame& game, const IVec3& relative, BlockStateId state);
  // Recomputes the connections of the fence-like block at `relative` toward its neighbour; true when
  // the connection rules handled the block.
  bool connection_state_update(LoadedGame& game, const IVec3& relative, BlockStateId state, const IVec3& direction,
                               BlockStateId neighbour);
  // Block change pipeline.
  // Positions below are relative to the world origin. Without the lamp rules no block is a lamp.
  void update_redstone_lamp(LoadedGame& game, const IVec3& position);
  std::optional<bool> redstone_lamp_lit_state(const LoadedGame& game, BlockStateId state);
  // Breaks the banner at `position` with its drops and game event.
  void destroy_banner(LoadedGame& game, const IVec3& position);
  void emit_block_place_event(LoadedGame& game, const IVec3& position, BlockStateId state);
  void emit_player_block_event(LoadedGame& game, std::string_view event, const IVec3& position);
  // The step of a player standing on the sculk sensor at `sensor` (world coordinates).
  void step_on_sculk_sensor(LoadedGame& game, const IVec3& sensor);
  std::optional<SculkSensorState> parse_sculk_sensor_state(const BlockState& state);
  // None when the properties are inconsistent.
  std::optional<BlockState> sculk_sensor_block_state(const SculkSensorState& sensor);
  // The sculk sensors among a chunk's block entities, in load order.
  Result<std::vector<LoadedSensor>> sculk_sensor_block_entity_load(const LoadedGame& game,
                                                                   const BlockEntityData& entities, ChunkPos chunk);
  void schedule_sculk_sensor_tick(LoadedGame& game, const IVec3& absolute, std::uint8_t variant, std::int32_t delay);
  // The vibration frequency (0 to 15) of a game event.
  std::uint32_t vibration_frequency(std::string_view event);
  // Player phases. Positions are origin-relative unless named world.
  // The block's speed factor for jumps and walking: 0.5 on honey, 1.0 elsewhere.
  float velocity_factor_at(const LoadedGame& game, const IVec3& position);
  // 0 not climbable, 1 climbable, 2 cannot tell.
  std::uint8_t climbable_at(const LoadedGame& game, const IVec3& position);
  // 0 no rain at the player, 1 rain at the feet or head, 2 cannot tell; `raining` as the weather gives it.
  std::uint8_t rain_at_player(const LoadedGame& game, const std::array<double, 3>& position, double height,
                              std::uint8_t raining);
  // Game events and chests. Without the breaking rules a held stack has no evaluation and wears nothing.
  std::optional<ToolEvaluation> evaluate_held_tool(const LoadedGame& game, std::string_view block_name,
                                                   const std::optional<ItemStack>& held, std::uint8_t mining_class);
  void wear_item_in_slot(LoadedGame& game, ItemSlotKind kind, std::uint8_t index, std::uint32_t amount);
  // Block placement.
  // `interaction_kind` with the replacement rules deciding the blocks it leaves unclassified.
  std::uint8_t placement_interaction_kind(const LoadedGame& game, BlockStateId state);
  // Player phases: landing (phases2).
  // The fall sound of the block's sound group, or none.
  std::optional<std::string> fall_sound_for_block(std::string_view block_name);
  // The "voxelmoor:hit_ground" event at the player's position (world coordinates) with the block landed on.
  void emit_hit_ground(LoadedGame& game, const DVec3& position, const BlockState& block, bool spectator, bool sneaking);
};

// Whether it rains on the dropped items and orbs: 0 dry, 1 raining, 2 unknown, as the game's weather
// gives it.
std::uint8_t entity_rain_state(const RestoreSlots& restores);

class EntityRules {
 public:
  // The tick's step for dropped items (the upkeep ticks the experience orbs after it).
  void tick_item_entities(LoadedGame& game);
  // Drops `stack` as an item entity at `position` (world coordinates); false when it was not dropped.
  bool drop_item(LoadedGame& game, ItemStack stack, const DVec3& position);
  // One answer of the initial spawn search round the world respawn.
  Result<SpawnAnswer> search_world_spawn(LoadedGame& game);
  // Tick-side helpers.
  // Lifts the experience orbs that overlap the top of the block at `block` (world coordinates).
  void push_orbs_up(LoadedGame& game, const IVec3& block);
  // The experience orb tick; `rain` is 0 dry, 1 raining, 2 unknown.
  Result<void> tick_experience_orbs(LoadedGame& game, bool alive, std::uint8_t rain);
  // World tick phases.
  // Moves a falling block one tick (gravity, drag, bubble columns, collisions).
  FallingTravel travel_falling_block(LoadedGame& game, FallingBlock& block);
  // Player actions.
  // The respawn choice of each tick, made from the two operations below.
  void select_respawn(LoadedGame& game);
  Result<RespawnCandidate> respawn_position(const LoadedGame& game);
  // The block the world spawn resolves to now, or none.
  Result<std::optional<IVec3>> resolve_world_spawn(const LoadedGame& game);
  // Whether the chunk of a world block position is loaded and complete.
  Result<void> respawn_chunk_ready(const LoadedGame& game, std::int32_t x, std::int32_t z);
  void spawn_experience_orbs(LoadedGame& game, const DVec3& position, std::int32_t amount);
  // The dropped items and orbs of a dead player's tick; `raining` 0 dry, 1 raining, 2 unknown.
  void tick_items_while_dead(LoadedGame& game, std::uint8_t raining);
  // Whether no block collision box intersects the box (world coordinates, min then max).
  bool scan_blocks(const LoadedGame& game, const std::array<double, 6>& box);
  // Chunk residency.
  // What `state` means to the heightmaps under `tags`.
  Result<HeightmapBehavior> blocks_motion_state(const BlockState& state, const HeightmapBlockTags& tags);
  // The respawn decision as far as the streaming of the respawn chunks reads it; none while there is none.
  std::optional<RespawnStreamState> respawn_stream_state(const LoadedGame& game);
  // The world spawn fitted into the world border; none when the border does not validate.
  std::optional<IVec3> spawn_within_border(const LoadedGame& game, const IVec3& spawn);
  // The item and orb stores bring in the live entities they keep waiting for these chunks.
  void import_items_from_chunks(LoadedGame& game, const std::set<ChunkPos>& resident);
  void import_orbs_from_chunks(LoadedGame& game, const std::set<ChunkPos>& resident);
  // Turns one saved dropped item into a live item.
  void import_item_entity(LoadedGame& game, SavedItemRecord item);
  // The spawn heightmaps of a resident chunk's columns, from the installed heightmap behaviours.
  Result<SpawnHeightmaps> build_spawn_heightmaps(const LoadedGame& game, ChunkPos chunk);
  // Player phases.
  // Hurts the health record (a copy or the player's own); the damage that took effect, 0 when none.
  Result<float> hurt(const LoadedGame& game, HealthAndFood& health, float amount, std::string_view damage_type);
  // Hurts the player and records a death it causes; the damage that took effect.
  Result<float> damage_player(LoadedGame& game, float amount, std::string_view damage_type, DeathCause cause);
  // Sets the player burning for at least `ticks`, scaled by the burning time; never lowers the fire.
  void ignite_player(LoadedGame& game, std::int32_t ticks);
  // Moves the player by one of the four travel variants, updating the motion state in place.
  TravelResult travel(LoadedGame& game, const TravelValues& values);
  // Player phases: landing and upkeep (phases2).
  // The block (origin-relative) whose collision shape holds up the box, moved by `offset`; none when
  // nothing does.
  std::optional<IVec3> supporting_block(const LoadedGame& game, const PlayerBox& box,
                                        const std::array<double, 3>& offset);
  // The fall damage of landing on `on_block` after falling `fall_distance`.
  Result<FallDamageOutcome> apply_fall_damage(LoadedGame& game, double fall_distance, BlockStateId on_block);
  void movement_game_events(LoadedGame& game, const MovementEventInput& input);
  // The food step of the tick, from the health and food values and the world's rules.
  FoodStepAnswer food_step(LoadedGame& game);
};

class InventoryRules {
 public:
  // Whether the stack passes the tool check of the mining rules.
  bool passes_tool_check(const ItemStack& stack);
  // Discards the pending crafting overlay; true when there was one.
  bool discard_crafting_overlay(PlayerInventory& inventory);
  void recompute_crafting_result(PlayerInventory& inventory, const RecipeSet& recipes);
  // Takes the whole crafting result onto the cursor; returns the stacks to throw.
  std::vector<ItemStack> take_crafting_result(PlayerInventory& inventory, const RecipeSet& recipes, bool creative);
  std::vector<ItemStack> drop_from_slot(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                        bool whole_stack, bool creative);
  bool quick_move(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index, bool creative);
  // Crafts repeatedly into the inventory; returns the stacks to throw.
  std::vector<ItemStack> quick_craft(PlayerInventory& inventory, const RecipeSet& recipes, bool creative);
  std::vector<ItemStack> drop_carried(PlayerInventory& inventory, bool whole_stack);
  void update_recipe_book(PlayerInventory& inventory, const std::vector<ResourceId>& recipes);
  // One step of the weather cycle's timers and flags.
  void advance_weather_cycle(WeatherState& weather, Lcg48Random& random);
  // Total armour and toughness of the worn equipment with the two attributes.
  Result<std::pair<double, double>> evaluate_armor(const PlayerInventory& inventory, const AttributeInstance& armor,
                                                   const AttributeInstance& toughness,
                                                   const Shared<EnchantmentRegistry>& enchantments);
  // Player actions.
  // The first block whose outline shape a ray from `eye` (local coordinates) meets within `reach`.
  RayHit target_block(const LoadedGame& game, const std::array<double, 3>& eye, const std::array<float, 3>& direction,
                      double reach);
  // The start-breaking input (active, a restart, skip next on a break) and every later tick.
  BreakStep continue_breaking(const LoadedGame& game, MiningState& state, const std::optional<MiningTarget>& target,
                              const ItemStack* held, bool creative, const MiningParams& params);
  BreakStep tick_breaking(const LoadedGame& game, MiningState& state, const std::optional<MiningTarget>& target,
                          const ItemStack* held, bool creative, const MiningParams& params);
  // Starts eating or drinking the item of a hand slot; true when handled.
  bool begin_item_use(LoadedGame& game, std::uint8_t hand, std::uint8_t slot);
  void apply_consume_effects(LoadedGame& game);
  void throw_item_from_player(LoadedGame& game, ItemStack stack, bool no_thrower);
  void drop_item_scattered(LoadedGame& game, ItemStack stack);
  Result<DrainedInventory> drain_for_death(PlayerInventory& inventory, bool keep);
  std::vector<ItemStack> hotbar_swap(PlayerInventory& inventory, std::uint8_t slot_kind, std::uint8_t index,
                                     std::uint8_t target_kind, std::uint8_t target_index, bool creative,
                                     const std::optional<Shared<RecipeSet>>& recipes);
  void place_recipe(PlayerInventory& inventory, const Recipe& recipe, const RecipeSet& recipes, bool craft_all);
  void pick_matching_stack(PlayerInventory& inventory, ItemStack stack, bool creative);
  // Player phases: item use (phases2).
  // Ends the active use when the used stack left its slot.
  void validate_item_use(LoadedGame& game);
  // One tick of the active use: countdown, use effects, completion.
  void tick_item_use(LoadedGame& game);
  // demo
  // The throw and the death scatter of the demo world's player into its item store.
  void session_throw_item_from_player(Session& session, ItemStack stack, bool no_thrower);
  void session_drop_item_scattered(Session& session, ItemStack stack);
};

// What block rules and entity rules call of the inventory and items subsystem.
class ItemServices final : public EquipmentRules {
 public:
  // items and orbs
  // kNotResistant, kResistant or kResistanceUndecided: whether the stack resists the damage type.
  Result<std::uint8_t> read_damage_resistant(const LoadedGame& game, const ItemStack& stack,
                                             const EnchantmentRegistry& damage_types, std::string_view damage_type);
  // The path bookkeeping of a spawned dropped item.
  void move_item_entity(ItemEntity& item, const DVec3& from, const DVec3& to, bool plain);
  // Mending by an experience orb's value, drawing from `random`.
  Result<RepairOutcome> repair_with_experience(const PlayerInventory& inventory, std::int32_t value,
                                               Lcg48Random& random);
  float block_slipperiness(std::string_view block_name);
  // Block placement.
  // The bone-meal step of a crop (kind 3 the four-stage crop): (applicable, new age); draws from `random`.
  std::pair<bool, std::uint8_t> bonemeal_crop_age(std::uint8_t kind, std::uint8_t age, Lcg48Random& random);
  // The growth speed of the 3x3 soil cells (index 4 under the crop) and the same-crop flags (0-1 west
  // and east, 2-3 north and south, 4-7 diagonal).
  float growth_speed_from_cells(const std::array<std::uint8_t, 9>& cells, const std::array<bool, 8>& same_crop);
  // use chain and block breaking
  // The view ray that also stops at the surface of fluid sources (local coordinates).
  RayHit target_block_for_use(const LoadedGame& game, const std::array<double, 3>& eye,
                              const std::array<float, 3>& direction, double reach);
  // The hand exchanges of bottles, buckets, potions, banners, dyed items and compasses; each refuses
  // a hand that holds nothing it can exchange.
  ExchangeOutcome fill_bucket_in_hand(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                      std::string_view filled_bucket, bool creative);
  // True when the poured bucket is accounted for in the hand.
  bool pour_bucket_result(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index, bool creative);
  ExchangeOutcome fill_glass_bottle_in_hand(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                            bool creative);
  ExchangeOutcome empty_potion_in_hand(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                       bool creative);
  ExchangeOutcome empty_bucket_in_cauldron(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                           bool creative);
  ExchangeOutcome wash_banner_in_hand(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index, bool creative);
  ExchangeOutcome wash_dyed_item_in_hand(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index);
  ExchangeOutcome bind_compass_to_lodestone(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                            const LodestoneTracker& tracker, bool creative);
  // The tool rules: a block outside the class table has no mining class, and a stack that is neither
  // hand, shears nor a checked tool has no evaluation.
  std::optional<BlockMiningClass> block_mining_class(std::string_view block_name);
  std::optional<ToolEvaluation> mining_speed(const BlockMiningClass& mining_class, const ItemStack* held);
  std::optional<ToolEvaluation> mining_evaluation(const BlockMiningClass& mining_class, const ItemStack* held,
                                                  std::uint16_t tag_bits);
  std::optional<ToolEvaluation> tool_rule_speed(const BlockMiningClass& mining_class, const ItemStack& held,
                                                std::string_view block_name, const MiningTags& tags);
  // Wears the stack in a slot by `amount`; true when it broke.
  bool damage_held_item(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index, std::uint32_t amount,
                        Lcg48Random& random);
  // (applies, amount): the experience a mined block grants through the tool's enchantments; (false, 0)
  // for a block that grants none.
  Result<std::pair<bool, std::int32_t>> block_experience_bonus(std::string_view block_name, const ItemStack* held,
                                                               const EnchantmentRegistry* enchantments,
                                                               Lcg48Random& random);
  // damage and survival
  // (armor 0..30, armor toughness 0..20) of the attributes with the worn items' modifiers.
  Result<std::pair<double, double>> armor_and_toughness(const AttributeInstance& armor,
                                                        const AttributeInstance& toughness,
                                                        const PlayerInventory& inventory,
                                                        const ActiveRegistries& registries) override;
  // Recomputes the cached armour values when the inventory's revision is not the cached one.
  Result<void> refresh_armor_cache(ArmorCache& cache, const PlayerInventory& inventory) override;
  // Wears the worn pieces that take damage when their wearer is hurt; on error nothing changes.
  Result<void> damage_equipment_on_hurt(PlayerInventory& inventory, float amount, std::string_view damage_type,
                                        Lcg48Random& random, const ItemDamageRules& rules) override;
  // A copy of `base` with the worn items' modifiers of one attribute, named by its path.
  Result<AttributeInstance> collect_attribute_modifiers(const AttributeInstance& base, const PlayerInventory& inventory,
                                                        const ActiveRegistries& registries,
                                                        std::string_view attribute) override;
  // Whether an item use event's effects apply, with its sounds; hands its particles to `particles`.
  ConsumeEventOutcome consume_effect_outcome(const ItemUseEvent& event, Lcg48Random& random,
                                             ConsumeParticleSink* particles);
  // Merges a new effect into an occupied slot's effect; whether it changed.
  bool apply_effect(StatusEffect& current, const StatusEffect& incoming) override;
};

// The rules both game states hold; `standard` fills each with the game's own.
struct GameServices {
  std::unique_ptr<BlockRules> blocks;
  std::unique_ptr<EntityRules> entities;
  std::unique_ptr<InventoryRules> inventory;
  std::unique_ptr<ItemServices> items;

  static GameServices standard();
};

}  // namespace loam
