/*
 * Builds small games for tests and reads back what they queued, heard or dropped. Data for a game
 * flows from BlockGameData through tables_of, which turns the id lists into tag and loot tables
 * and then runs the data's own change. make_game lays the terrain and hands world and tables to
 * game_with_tables. The install functions write into a WorldTables before a game takes it, while
 * the sensor and query helpers work on a finished game.
 */
#include "testing/block_game_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "session/blocks/changes/block_reads.h"
#include "session/game/world/tick_scheduling.h"
#include "world/block_traits.h"

namespace loam::testing {
namespace {

Shared<BlockTagSet> tag_set(const IdTextSet& known, std::string_view tag, const IdTextSet& members) {
  BlockTagSet set;
  set.block_ids = known;
  Result<ResourceId> id = ResourceId::parse(tag);
  set.tags.emplace(*id, members);
  return Shared<BlockTagSet>::make(std::move(set));
}

LoadedGame make_game(WorldSpec spec, const std::function<void(WorldFixture&)>& build, WorldTables tables) {
  WorldFixture terrain(spec);
  // Only an air-filled world that reaches below y 32 gets ground. For the standard chunks -1 to 1
  // the fill spans -16 to 1 * 16 + 15 = 31 in x and z.
  if (block_traits::is_named(spec.fill, NamedBlock::Air) && spec.min_y < 32) {
    terrain.fill({spec.min_chunk.x * 16, spec.min_y, spec.min_chunk.z * 16},
                 {spec.max_chunk.x * 16 + 15, 31, spec.max_chunk.z * 16 + 15}, "voxelmoor:stone");
  }
  // Runs after the stone fill, so the caller's blocks replace the ground instead of being
  // overwritten by it.
  if (build) build(terrain);
  return game_with_tables(std::move(terrain.world()), spec.min_y, spec.max_y, std::move(tables));
}

}  // namespace

LoadedGame game_with_tables(LoadedWorld world, std::int32_t min_y, std::int32_t max_y, WorldTables tables) {
  PlayerPlacement placement;
  placement.x = 0.5f;
  placement.y = 40.0f;
  placement.z = 0.5f;
  Result<LoadedGame> game = LoadedGame::create(std::move(world), {}, min_y, max_y, placement, std::move(tables));
  if (!game) ADD_FAILURE() << game.error().to_string();
  return std::move(*game);
}

LootTable single_item_table(const std::string& item) {
  // Splits at the first colon, which the text must contain: "voxelmoor:torch" gives namespace
  // voxelmoor and path torch.
  const std::size_t colon = item.find(':');
  LootEntry entry;
  entry.kind = LootEntry::Kind::item;
  entry.name = ResourceId{item.substr(0, colon), item.substr(colon + 1)};
  LootPool pool;
  pool.entries.push_back(std::move(entry));
  pool.rolls = 1;
  LootTable table;
  table.pools.push_back(std::move(pool));
  return table;
}

// Each queue is sorted by itself, so the result tells nothing about the order between a fluid tick
// and a water-column tick.
QueuedFluidTicks queued_fluid_ticks(const LoadedGame& game) {
  // The sub-tick order of a key is the order its tick was scheduled in.
  const auto by_order = [](const auto& queue) {
    // The pairs are copied with a non-const key, because a map's own entries have const keys that
    // std::sort could not move.
    std::vector<std::pair<TickKey, typename std::decay_t<decltype(queue)>::mapped_type>> entries(queue.begin(),
                                                                                                 queue.end());
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first.order < b.first.order; });
    return entries;
  };
  const TickClock now = frame_driver::tick_clock(game.driver);
  // A tick due at 105 when the clock reads 100 has a delay of 5.
  const auto delay = [now](const TickKey& key) { return static_cast<std::int32_t>(key.due - now); };
  QueuedFluidTicks out;
  for (const auto& [key, tick] : by_order(game.scheduled.queues.fluid.queue)) {
    out.fluid_ticks.push_back(
        {tick.position, tick.lava ? FluidState::Fluid::Lava : FluidState::Fluid::Water, tick.source, delay(key)});
  }
  for (const auto& [key, tick] : by_order(game.scheduled.queues.water_column.queue))
    out.bubble_column_ticks.emplace_back(tick.position, delay(key));
  return out;
}

LootTable counted_table(const std::string& item, std::optional<ResourceId> sequence) {
  const std::size_t colon = item.find(':');
  LootEntry entry;
  entry.kind = LootEntry::Kind::item;
  entry.name = ResourceId{item.substr(0, colon), item.substr(colon + 1)};
  LootModifier count;
  count.kind = LootModifier::Kind::set_count_uniform;
  count.min = 1;
  count.max = 3;
  entry.modifiers.push_back(count);
  LootPool pool;
  pool.entries.push_back(std::move(entry));
  pool.rolls = 1;
  LootTable table;
  table.pools.push_back(std::move(pool));
  table.random_sequence = std::move(sequence);
  return table;
}

void install_tables(WorldTables& tables, std::vector<std::pair<std::string, LootTable>> loot) {
  BlockLootTables held;
  // Makes the map exist before it is filled, so an empty loot list still installs a present, empty
  // map.
  held.blocks.emplace();
  // A path given twice keeps its first table, as emplace does not overwrite.
  for (auto& [path, table] : loot) held.blocks->emplace(ResourceId{"voxelmoor", path}, std::move(table));
  tables.block_loot_tables = Shared<BlockLootTables>::make(std::move(held));
}

// Needs blockstate_asset_ids to be set already; tables_of sets it before it runs the data's
// change. The other overload receives a copy, so the stored set is not altered.
void install_vibration_tags(WorldTables& tables) { install_vibration_tags(tables, **tables.blockstate_asset_ids); }

void install_vibration_tags(WorldTables& tables, IdTextSet known_blocks) {
  VibrationGameEventTags events;
  events.vibrations = {"voxelmoor:step", "voxelmoor:block_place", "voxelmoor:block_destroy", "voxelmoor:splash",
                       "voxelmoor:block_open"};
  events.ignore_vibrations_sneaking = {"voxelmoor:step"};
  VibrationTags blocks;
  blocks.all_blocks = std::move(known_blocks);
  // Adds the ids used by the tags and sensors whether or not the caller listed them. With the
  // standard data the plain sensor is already present, so two ids are new.
  blocks.all_blocks.insert({"voxelmoor:white_wool", "voxelmoor:sculk_sensor", "voxelmoor:calibrated_sculk_sensor"});
  blocks.occludes = {"voxelmoor:white_wool"};
  blocks.dampens = {"voxelmoor:white_wool"};
  tables.vibration_tags = Shared<std::pair<VibrationGameEventTags, VibrationTags>>::make(std::move(events), blocks);
}

// Registers a listener without placing a block. A second call for the same position replaces the
// listener together with whatever it had heard.
void add_vibration_sensor(LoadedGame& game, const IVec3& at, SensorVariant variant) {
  game.residency.sculk.sensors.insert_or_assign(at, SensorListener{VibrationListener{}, 0, variant});
}

// A sensor must already be registered at this position. The reference points into the game, so it
// shows later changes and must not outlive the entry.
const std::optional<Vibration>& heard_vibration(const LoadedGame& game, const IVec3& at) {
  return game.residency.sculk.sensors.at(at).listener.selector.event;
}

std::vector<std::pair<IVec3, std::string>> dropped_items(const LoadedGame& game) {
  std::vector<std::pair<IVec3, std::string>> out;
  for (const ItemEntity& item : game.items.items) {
    const DVec3& at = item.spawn_position;
    // Floors before the cast because a plain cast rounds toward zero: x = -0.5 lies in block -1,
    // but would come out as 0.
    out.emplace_back(IVec3{static_cast<std::int32_t>(std::floor(at[0])), static_cast<std::int32_t>(std::floor(at[1])),
                           static_cast<std::int32_t>(std::floor(at[2]))},
                     item.stack.id);
  }
  return out;
}

BlockGameData BlockGameData::standard() {
  BlockGameData data;
  data.known_block_ids = {"voxelmoor:air",         "voxelmoor:stone",        "voxelmoor:cobblestone",
                          "voxelmoor:dirt",        "voxelmoor:grass_block",  "voxelmoor:sand",
                          "voxelmoor:gravel",      "voxelmoor:oak_log",      "voxelmoor:oak_leaves",
                          "voxelmoor:lever",       "voxelmoor:ladder",       "voxelmoor:torch",
                          "voxelmoor:snow",        "voxelmoor:water",        "voxelmoor:oak_slab",
                          "voxelmoor:oak_stairs",  "voxelmoor:farmland",     "voxelmoor:dirt_path",
                          "voxelmoor:wheat",       "voxelmoor:white_banner", "voxelmoor:white_wall_banner",
                          "voxelmoor:poppy",       "voxelmoor:glowstone",    "voxelmoor:frosted_ice",
                          "voxelmoor:sculk_sensor"};
  data.leaf_support = {"voxelmoor:oak_log"};
  data.snowy_blocks = {"voxelmoor:snow"};
  data.looted_blocks = {"voxelmoor:lever", "voxelmoor:ladder", "voxelmoor:wheat", "voxelmoor:torch",
                        "voxelmoor:white_banner"};
  // The wall banner is absent from looted_blocks, so this entry alone gives it a loot table.
  data.drops = {{"voxelmoor:white_wall_banner", "voxelmoor:white_banner"}};
  return data;
}

WorldSpec BlockGameFixture::standard_spec() {
  WorldSpec spec;
  spec.min_chunk = {-1, -1};
  spec.max_chunk = {1, 1};
  spec.min_y = 0;
  spec.max_y = 64;
  return spec;
}

BlockGameData BlockGameData::with_tables(std::function<void(WorldTables&)> change) {
  BlockGameData data = standard();
  data.tables = std::move(change);
  return data;
}

BlockGameData BlockGameData::with_vibration_tags() {
  return with_tables([](WorldTables& t) { install_vibration_tags(t); });
}

BlockGameData BlockGameData::with_loot(std::vector<std::pair<std::string, LootTable>> loot) {
  // The captured list is const inside the lambda, so install_tables gets a copy and the change can
  // run again on other tables. It replaces the loot built from looted_blocks and drops.
  return with_tables([loot = std::move(loot)](WorldTables& t) { install_tables(t, loot); });
}

BlockGameFixture::BlockGameFixture(WorldSpec spec, const std::function<void(WorldFixture&)>& build, BlockGameData data)
    : game_(make_game(std::move(spec), build, tables_of(data))) {}

// The data's id lists are read in full before its change runs, so a change works on finished
// tables and does not affect how they are built.
WorldTables BlockGameFixture::tables_of(const BlockGameData& data) {
  WorldTables out;
  const IdTextSet known(data.known_block_ids.begin(), data.known_block_ids.end());
  out.blockstate_asset_ids = Shared<IdTextSet>::make(known);
  out.leaf_support_tag = tag_set(known, "voxelmoor:prevents_nearby_leaf_decay",
                                 IdTextSet(data.leaf_support.begin(), data.leaf_support.end()));
  out.snowy_block_tag = tag_set(known, "voxelmoor:snow", IdTextSet(data.snowy_blocks.begin(), data.snowy_blocks.end()));
  BlockLootTables tables;
  tables.blocks.emplace();
  for (const std::string& name : data.looted_blocks) {
    const std::size_t colon = name.find(':');
    // "voxelmoor:torch" is stored under namespace voxelmoor and path blocks/torch.
    tables.blocks->emplace(ResourceId{name.substr(0, colon), "blocks/" + name.substr(colon + 1)},
                           single_item_table(name));
  }
  for (const auto& [name, item] : data.drops) {
    const std::size_t colon = name.find(':');
    // Overwrites, so a block listed in both looted_blocks and drops yields the item named in
    // drops.
    tables.blocks->insert_or_assign(ResourceId{name.substr(0, colon), "blocks/" + name.substr(colon + 1)},
                                    single_item_table(item));
  }
  out.block_loot_tables = Shared<BlockLootTables>::make(std::move(tables));
  // Runs last, so the change sees the tables built above and its edits stand.
  if (data.tables) data.tables(out);
  return out;
}

BlockState BlockGameFixture::state_at(const IVec3& position) const {
  const auto [loaded, id] = BlockReads(game_).full_chunk_block_at(position);
  const BlockState* state = game_.world.world->state(id);
  // An id the world has no state for gives a default-built BlockState instead of a null
  // dereference.
  return state != nullptr ? *state : BlockState{};
}

}  // namespace loam::testing
