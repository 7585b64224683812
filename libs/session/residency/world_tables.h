#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "core/shared.h"
#include "gamedata/block_loot.h"
#include "gamedata/block_tags.h"
#include "gamedata/block_transformer.h"
#include "gamedata/bubble_column_tags.h"
#include "gamedata/chest_loot.h"
#include "gamedata/enchantment_registry.h"
#include "gamedata/mining_tags.h"
#include "gamedata/recipes.h"
#include "gamedata/snow_tags.h"
#include "gamedata/tags.h"
#include "gamedata/timelines.h"
#include "gamedata/vibration_tags.h"
#include "resources/entity_types.h"
#include "resources/item_registry.h"
#include "resources/resource_id.h"
#include "world/collision.h"

namespace loam {

// The shared tables of the world: tags, loot tables, recipes and registries.
struct WorldTables {
  // Out of line: compiled once rather than in every file that holds one.
  WorldTables();
  ~WorldTables();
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
  std::map<std::string, std::optional<CollisionShape>, std::less<>> entity_collision_cache;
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
  // Raised whenever an installer drops values the tick derived from the data it replaced.
  std::uint64_t derived_cache_drops = 0;
  // fluids
  std::optional<Shared<IdTextSet>> washed_away_blocks;  // "voxelmoor:washed_away_by_fluids"
};

}  // namespace loam
