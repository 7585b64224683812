#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/shared.h"
#include "gamedata/blocks/block_transformer.h"
#include "gamedata/blocks/bubble_column_tags.h"
#include "gamedata/blocks/snow_tags.h"
#include "gamedata/blocks/vibration_tags.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "gamedata/environment/timelines.h"
#include "gamedata/loot/block_loot.h"
#include "gamedata/loot/chest_loot.h"
#include "gamedata/recipes/recipes.h"
#include "gamedata/tags/block_tags.h"
#include "gamedata/tags/mining_tags.h"
#include "gamedata/tags/tags.h"
#include "resources/entity_types.h"
#include "resources/item_registry.h"
#include "resources/resource_id.h"

namespace loam {

// Bits of the farmland water mask: which fluids of the water tag keep farmland moist.
inline constexpr std::uint8_t kFarmlandEmpty = 1;
inline constexpr std::uint8_t kFarmlandWater = 2;
inline constexpr std::uint8_t kFarmlandFlowingWater = 4;
inline constexpr std::uint8_t kFarmlandLava = 8;
inline constexpr std::uint8_t kFarmlandFlowingLava = 16;

// The shared tables of the world: tags, loot tables, recipes and registries. The opening builds the
// record once, before the game exists, and the game reads it unchanged until it ends; a table that
// could not be read stays empty and the rules that need it do without.
struct WorldTables {
  // Out of line: compiled once rather than in every file that holds one. A copy only shares the
  // tables' handles.
  WorldTables();
  ~WorldTables();
  WorldTables(const WorldTables&);
  WorldTables& operator=(const WorldTables&);
  WorldTables(WorldTables&&) noexcept;
  WorldTables& operator=(WorldTables&&) noexcept;

  std::optional<Shared<RecipeSet>> recipes;
  std::optional<Shared<EnchantmentRegistry>> enchantments;
  std::optional<Shared<ItemRegistry>> item_registry;
  std::optional<Shared<BlockLootTables>> block_loot_tables;
  std::optional<Shared<ChestLootTables>> chest_loot_tables;
  std::optional<Shared<MiningTags>> mining_tags;
  std::optional<Shared<BlockTagSet>> crop_soil_tag;
  std::optional<Shared<BlockTagSet>> crop_support_tag;
  std::optional<Shared<BlockTagSet>> snowy_block_tag;
  std::optional<Shared<TimelineMap>> timelines;
  std::optional<Shared<TimeMarkerMap>> time_markers;
  std::optional<Shared<TimelineIdSet>> world_clock_definitions;
  std::optional<Shared<std::string>> dimension_id;
  std::optional<ResourceId> default_clock;
  std::optional<std::uint8_t> farmland_water_mask;
  std::optional<Shared<EntityTypes>> entity_collision_registry;
  std::optional<Shared<IdTextSet>> blockstate_asset_ids;
  std::optional<Shared<BlockTagSet>> climbable_tag;
  std::optional<Shared<std::pair<VibrationGameEventTags, VibrationTags>>> vibration_tags;
  std::optional<Shared<BlockTagSet>> fluid_block_tag;
  std::optional<Shared<BlockTagSet>> falling_block_fire_tag;
  std::optional<Shared<BlockTagSet>> leaf_support_tag;
  std::optional<Shared<BlockTagSet>> fence_connection_tags;
  std::optional<Shared<BlockTagSet>> bounce_suppression_tag;
  std::optional<Shared<BlockTagSet>> farmland_maintenance_tag;
  std::optional<Shared<SnowTags>> snow_support_tags;
  std::optional<Shared<BubbleColumnTags>> bubble_column_tags;
  std::array<std::optional<Shared<BlockTransformer>>, 3> tool_transformations;
  // Derived from `fluid_block_tag` by `world_tables::add_fluid_block_tag`.
  std::optional<Shared<IdTextSet>> washed_away_blocks;  // "voxelmoor:washed_away_by_fluids"
};

namespace world_tables {

// The mask of the fluids in the water tag that keep farmland moist (the kFarmland bits).
std::uint8_t farmland_water_mask(const IdTextSet& water_tag);

// Adds the fluid tag set with what the fluid cells read from it: the blocks fluids wash away.
void add_fluid_block_tag(WorldTables& tables, Shared<BlockTagSet> tag);

}  // namespace world_tables

}  // namespace loam
