#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "core/position.h"
#include "core/random.h"
#include "gamedata/enchantment_registry.h"
#include "persistence/data_documents.h"
#include "persistence/nbt_tag.h"
#include "session/entities/item_store.h"
#include "session/game/restore.h"
#include "session/items/inventory.h"
#include "session/items/item_stack.h"
#include "session/residency/attribute_instance.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/block_state.h"
#include "world/collision.h"

namespace loam {

struct LoadedGame;
struct SavedChest;
struct ChestLootTable;
class ItemRegistry;
class Lcg48Random;
struct XoroshiroRandom;
struct WeatherState;

// The seams to the subsystems that come later. Each interface holds only what the game state calls
// of that subsystem; its default answers as the rules do when their data is missing, and the issue
// that builds a subsystem replaces the default. Tests script answers through libs/testing/session_fakes.

inline constexpr std::uint8_t kInteractionSolid = 2;

class BlockRules {
 public:
  virtual ~BlockRules() = default;
  // Announces a game event to the vibration listeners round `position` (world coordinates).
  virtual void emit_game_event(LoadedGame& game, std::string_view event, const DVec3& position,
                               const std::optional<EntityUuid>& source);
  // How a use on the block acts: 0 places beside it, 1 replaces it, 2 neither.
  virtual std::uint8_t interaction_kind(const LoadedGame& game, BlockStateId state);
  // Whether no entity stands in the full cube at `position` (world coordinates).
  virtual bool cell_free_of_entities(const LoadedGame& game, const IVec3& position);
  // Interns `state` and places it at `position` (world coordinates) with its placement event; false
  // when nothing was placed.
  virtual bool place_block(LoadedGame& game, const IVec3& position, BlockState state);
  // The stack that picking the banner at `position` gives, from the chunk's block entities.
  virtual Result<std::optional<ItemStack>> banner_pick_stack(const LoadedGame& game, std::string item_id,
                                                             const IVec3& position);
  // Chunk residency.
  // The shape text of stairs with `facing_half` at `relative` from their neighbours; none while a
  // neighbour it needs is not available.
  virtual std::optional<std::string> stair_shape_name(const LoadedGame& game, const StairsFacingHalf& facing_half,
                                                      const IVec3& relative);
  // The per-state tick kind: 0 water, 1 lava, 2 none, other kinds above.
  virtual std::uint8_t block_tick_kind(const LoadedGame& game, BlockStateId state);
  // Interns `state` and extends the per-state tables when it is new.
  virtual BlockStateId intern_block_state(LoadedGame& game, BlockState state);
  // Sets the block at `relative` with its consequences; true when it was set.
  virtual Result<bool> set_block_with_updates(LoadedGame& game, const IVec3& relative, BlockStateId state);
  // Recomputes the connections of the fence-like block at `relative` toward its neighbour; true when
  // the connection rules handled the block.
  virtual bool connection_state_update(LoadedGame& game, const IVec3& relative, BlockStateId state,
                                       const IVec3& direction, BlockStateId neighbour);
  // Block change pipeline.
  // Positions below are relative to the world origin. Without the lamp rules no block is a lamp.
  virtual void update_redstone_lamp(LoadedGame& game, const IVec3& position);
  virtual std::optional<bool> redstone_lamp_lit_state(const LoadedGame& game, BlockStateId state);
  // The loot of the block at `position` broken without a tool; fails without the block loot rules.
  virtual Result<std::vector<ItemStack>> roll_block_loot(LoadedGame& game, const IVec3& position, BlockStateId state);
  // Breaks the banner at `position` with its drops and game event.
  virtual void destroy_banner(LoadedGame& game, const IVec3& position);
  virtual void emit_block_place_event(LoadedGame& game, const IVec3& position, BlockStateId state);
  virtual void emit_player_block_event(LoadedGame& game, std::string_view event, const IVec3& position);
  // The crop kind and age of a crop state; none when the state does not read as a crop.
  virtual std::optional<std::pair<std::uint8_t, std::uint8_t>> crop_kind_and_age(const BlockState& state);
};

class FluidRules {
 public:
  virtual ~FluidRules() = default;
  // The surface height of the fluid in a cell, 0 to 1, from its fluid state.
  virtual float fluid_height(const LoadedGame& game, const IVec3& position, const FluidState& fluid);
  // Chunk residency.
  // Schedules the tick of `fluid` at `relative`, `delay` ticks ahead.
  virtual void schedule_fluid_tick(LoadedGame& game, const IVec3& relative, const FluidState& fluid,
                                   std::int32_t delay);
  // Block change pipeline.
  // Positions below are relative to the world origin; without the fluid rules nothing reacts.
  virtual void bubble_column_neighbour_update(LoadedGame& game, const IVec3& position, BlockStateId state);
  // `kind` 0 water, 1 bubble column.
  virtual void schedule_bubble_column_tick(LoadedGame& game, const IVec3& position, std::uint8_t kind,
                                           std::int32_t delay);
  // Whether lava at `position` met water and was turned into stone.
  virtual bool mix_lava_and_water(LoadedGame& game, const IVec3& position);
  // The "drag" of a bubble column state; none when it is not one.
  virtual std::optional<bool> bubble_column_drag(const BlockState& state);
  // The block that stands for a fluid.
  virtual BlockStateId fluid_block_state(LoadedGame& game, const FluidState& fluid);
};

class LightEngine {
 public:
  virtual ~LightEngine() = default;
  // The vertical range the sky-light step of this tick works in: [min_y, top).
  virtual void set_height_range(LoadedGame& game, std::int32_t min_y, std::int32_t top);
};

class EntityRules {
 public:
  virtual ~EntityRules() = default;
  // The tick's step for dropped items and experience orbs.
  virtual void tick_item_entities(LoadedGame& game);
  // Drops `stack` as an item entity at `position` (world coordinates); false when it was not dropped.
  virtual bool drop_item(LoadedGame& game, ItemStack stack, const DVec3& position);
  // One answer of the initial spawn search round the world respawn.
  virtual Result<SpawnAnswer> search_world_spawn(LoadedGame& game);
  // Chunk residency.
  // What `state` means to the heightmaps under `tags`.
  virtual Result<HeightmapBehavior> blocks_motion_state(const BlockState& state, const HeightmapBlockTags& tags);
};

class InventoryRules {
 public:
  virtual ~InventoryRules() = default;
  // Whether the stack passes the tool check of the mining rules.
  virtual bool passes_tool_check(const ItemStack& stack);
  // Discards the pending crafting overlay; true when there was one.
  virtual bool discard_crafting_overlay(PlayerInventory& inventory);
  virtual void recompute_crafting_result(PlayerInventory& inventory);
  // Takes the crafting result as a click with `button` would; returns the stacks to throw.
  virtual std::vector<ItemStack> take_crafting_result(PlayerInventory& inventory, std::uint8_t button);
  virtual std::vector<ItemStack> drop_from_slot(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                                bool whole_stack);
  virtual bool quick_move(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index);
  virtual bool quick_craft(PlayerInventory& inventory);
  virtual std::vector<ItemStack> drop_carried(PlayerInventory& inventory, bool whole_stack);
  virtual void update_recipe_book(PlayerInventory& inventory, const std::vector<ResourceId>& recipes);
  // One step of the weather cycle's timers and flags.
  virtual void advance_weather_cycle(WeatherState& weather, Lcg48Random& random);
  // Total armour and toughness of the worn equipment with the two attributes.
  virtual Result<std::pair<double, double>> evaluate_armor(const PlayerInventory& inventory,
                                                           const AttributeInstance& armor,
                                                           const AttributeInstance& toughness,
                                                           const EnchantmentRegistry& enchantments);
};

class LootEffects {
 public:
  virtual ~LootEffects() = default;
  // Whether the respawn rule's environment condition holds for the saved respawn point under the
  // clocks and weather (rain level, rain times thunder level; none without weather); none when it
  // cannot be evaluated.
  virtual std::optional<bool> respawn_condition(const LoadedGame& game, const SavedRespawn& respawn,
                                                const ClockStates& clocks,
                                                std::optional<std::pair<float, float>> weather);
};

// What block rules and entity rules call of the inventory and items subsystem.
class ItemServices {
 public:
  virtual ~ItemServices() = default;
};

// What block rules and entity rules call of loot generation and enchantment effects.
class LootServices {
 public:
  virtual ~LootServices() = default;
  // Rolls a chest's pending loot from its own non-zero seed; `luck` is present when it was computed.
  virtual Result<void> take_pending_chest_loot(SavedChest& chest, const ResourceId& table_id,
                                               const ChestLootTable& table, std::optional<float> luck,
                                               const ItemRegistry& registry);
  // Rolls it with a world generator, which moves only when the chest was filled.
  virtual Result<void> apply_pending_chest_loot(SavedChest& chest, const ResourceId& table_id,
                                                const ChestLootTable& table, Lcg48Random& random,
                                                std::optional<float> luck, const ItemRegistry& registry);
  virtual Result<void> apply_pending_chest_loot_from_sequence(SavedChest& chest, const ResourceId& table_id,
                                                              const ChestLootTable& table, XoroshiroRandom& random,
                                                              std::optional<float> luck, const ItemRegistry& registry);
  // Block change pipeline.
  // Whether a block carrying block-entity components can have its loot rolled.
  virtual Result<void> check_block_loot(const LoadedGame& game, std::string_view block_name, const NbtTag& components);
  // Spawns rolled stacks at a block (world coordinates), at `face` when given.
  virtual void drop_block_loot(LoadedGame& game, const IVec3& position, std::optional<IVec3> face,
                               std::vector<ItemStack> stacks);
  // Spawns the drops of a block a consequence removed (world coordinates).
  virtual void drop_block_loot_for_change(LoadedGame& game, const IVec3& position, std::string_view block_name);
};

// The seams both game states hold; `unavailable` fills each with its default.
struct GameServices {
  std::unique_ptr<BlockRules> blocks;
  std::unique_ptr<FluidRules> fluids;
  std::unique_ptr<LightEngine> light;
  std::unique_ptr<EntityRules> entities;
  std::unique_ptr<InventoryRules> inventory;
  std::unique_ptr<LootEffects> loot;
  std::unique_ptr<ItemServices> items;
  std::unique_ptr<LootServices> loot_services;

  static GameServices unavailable();
};

}  // namespace loam
