/*
 * Stores the tag sets, registries and recipes a game works from, and drops what was derived from
 * the ones they replace. The setters overwrite and do not merge; where other data is built from a
 * table, its setter also raises `derived_cache_drops`, resets `fluid_cell_forms` or clears a
 * cache. Two setters do more than store: the entity collision registry is refused once a tick has
 * completed, and the fence tags set off the deferred connections at once.
 */
#include "session/game/installed_tables.h"

#include <utility>

#include "session/blocks/farmland.h"
#include "session/game/loaded_game.h"

namespace loam {

void LoadedGame::set_farmland_water_tag(const IdTextSet& water_tag) {
  static constexpr std::array<std::pair<std::string_view, std::uint8_t>, 5> kBits = {{
      {"voxelmoor:empty", kFarmlandEmpty},
      {"voxelmoor:water", kFarmlandWater},
      {"voxelmoor:flowing_water", kFarmlandFlowingWater},
      {"voxelmoor:lava", kFarmlandLava},
      {"voxelmoor:flowing_lava", kFarmlandFlowingLava},
  }};
  // Built from zero, so bits of an earlier tag do not survive. A tag holding only water and
  // flowing water gives `kFarmlandWater | kFarmlandFlowingWater`; ids outside the five are
  // ignored.
  std::uint8_t mask = 0;
  for (const auto& [id, bit] : kBits) {
    if (water_tag.contains(id)) mask = static_cast<std::uint8_t>(mask | bit);
  }
  installed.farmland_water_mask = mask;
}

void LoadedGame::set_enchantments(Shared<EnchantmentRegistry> enchantments) {
  installed.enchantments = std::move(enchantments);
}

// Writes the same `enchantments` field as `set_enchantments`, so whichever of the two runs last
// decides it.
void LoadedGame::set_item_damage_rules(Shared<ItemRegistry> registry, Shared<EnchantmentRegistry> enchantments) {
  installed.item_registry = std::move(registry);
  installed.enchantments = std::move(enchantments);
}

Result<void> LoadedGame::set_entity_collision_registry(Shared<EntityTypes> registry) {
  // On refusal the old registry and its cache stay as they were.
  if (driver.ticks_completed != 0)
    return std::unexpected(Error::msg("entity collision registry must be set before the first tick"));
  installed.entity_collision_registry = std::move(registry);
  installed.entity_collision_cache.clear();
  return {};
}

void LoadedGame::set_blockstate_asset_ids(Shared<IdTextSet> ids) {
  installed.blockstate_asset_ids = std::move(ids);
  installed.derived_cache_drops += 2;
  fluid_cell_forms = {};
}

void LoadedGame::set_climbable_tag(Shared<BlockTagSet> tag) { installed.climbable_tag = std::move(tag); }

void LoadedGame::set_vibration_tags(Shared<std::pair<VibrationGameEventTags, VibrationTags>> tags) {
  installed.vibration_tags = std::move(tags);
}

// The fluid tag set carries the blocks fluids wash away; the fluid cells read them by name.
void LoadedGame::set_fluid_block_tag(Shared<BlockTagSet> tag) {
  // Must run before `tag` is moved into `installed` below. The tag is dereferenced here, so the
  // caller has to pass a set, not an empty handle.
  const auto washed = tag->tags.find(ResourceId{"voxelmoor", "washed_away_by_fluids"});
  if (washed != tag->tags.end()) {
    installed.washed_away_blocks = Shared<IdTextSet>::make(washed->second);
  } else {
    // Without this, the names from an earlier tag set would go on being washed away.
    installed.washed_away_blocks.reset();
  }
  installed.fluid_block_tag = std::move(tag);
  fluid_cell_forms = {};
}

void LoadedGame::set_falling_block_fire_tag(Shared<BlockTagSet> tag) {
  installed.falling_block_fire_tag = std::move(tag);
  ++installed.derived_cache_drops;
}

void LoadedGame::set_leaf_support_tag(Shared<BlockTagSet> tag) {
  installed.leaf_support_tag = std::move(tag);
  ++installed.derived_cache_drops;
}

// The deferred fence connections of loaded chunks are applied by the chunk bookkeeping once it
// exists; the tags are what it needs.
void LoadedGame::set_fence_connection_tags(Shared<BlockTagSet> tags) {
  // Stored first, because the deferred connections need these tags.
  installed.fence_connection_tags = std::move(tags);
  apply_deferred_connections();
}

void LoadedGame::set_bounce_suppression_tag(Shared<BlockTagSet> tag) {
  installed.bounce_suppression_tag = std::move(tag);
}

void LoadedGame::set_farmland_maintenance_tag(Shared<BlockTagSet> tag) {
  installed.farmland_maintenance_tag = std::move(tag);
  ++installed.derived_cache_drops;
}

void LoadedGame::set_snow_support_tags(Shared<SnowTags> tags) { installed.snow_support_tags = std::move(tags); }

void LoadedGame::set_bubble_column_tags(Shared<BubbleColumnTags> tags) {
  installed.bubble_column_tags = std::move(tags);
  installed.derived_cache_drops += 4;
}

void LoadedGame::set_crafting_recipes(Shared<RecipeSet> recipes) { installed.recipes = std::move(recipes); }

void LoadedGame::set_tool_block_transformations(std::uint8_t slot, Shared<BlockTransformer> transformer) {
  // A slot past the table is ignored without any report to the caller.
  if (slot >= installed.tool_transformations.size()) return;
  installed.tool_transformations[slot] = std::move(transformer);
}

}  // namespace loam
