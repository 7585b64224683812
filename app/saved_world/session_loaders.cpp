/*
 * Loads the pieces a saved world needs before play: dimension environment, clocks, respawn data,
 * block defaults, tool transformations, loot tables, and entity and POI chunks. Failures take one
 * of two routes. Environment pieces and chunk reads print a warning to standard error and leave a
 * gap, while the loaders that return a Result hand the first error to their caller. The functions
 * keep no state between calls; what one yields reaches another through arguments, as the tool
 * transformations do when the loot tables are read.
 */
#include "app/saved_world/session_loaders.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "gamedata/dimensions/dimension_type.h"
#include "gamedata/environment/world_clocks.h"
#include "platform/fs.h"
#include "session/residency/attributes.h"

namespace loam::session_loaders {

void print_warning(std::string_view text, const Error& error) {
  platform::write_stderr_line(fmt::format("{}{}", text, error.to_string()));
}

// Issues past the limit are dropped without a closing note: with 25 issues, the first 20 are
// printed and nothing tells of the other 5.
void print_issue_lines(std::string_view prefix, std::span<const std::string> issues) {
  const std::size_t shown = std::min(issues.size(), kMaxIssueLines);
  for (std::size_t i = 0; i < shown; ++i) platform::write_stderr_line(fmt::format("{}{}", prefix, issues[i]));
}

std::optional<DimensionClock> optional_dimension_clock(std::string_view name,
                                                       Result<std::optional<ResourceId>> default_clock) {
  // The outer optional says whether the read succeeded, the inner one whether the dimension names
  // a default clock. A failed read warns and gives no DimensionClock at all; a successful read
  // without a clock still gives one, with its name set and default_clock empty.
  std::optional<std::optional<ResourceId>> clock = value_or_warn(std::move(default_clock), kDimensionClockWarning);
  if (!clock) return std::nullopt;
  return DimensionClock{Shared<std::string>::make(std::string(name)), std::move(*clock)};
}

// Each piece is loaded on its own, so one failure costs only that piece and its warning, and the
// function itself cannot report an error. When both an inline type and an identifier are given,
// the inline type wins throughout.
DimensionEnvironment load_dimension_environment(
    const OpeningServices& services, const GameResources& resources, const EnvironmentRequest& request,
    const std::function<Result<std::optional<SavedGenerators>>()>& generators) {
  DimensionEnvironment env;
  const nlohmann::json* inline_type = request.inline_type;
  const std::string* id = request.type_id;
  if (inline_type == nullptr && id == nullptr) return env;
  // The first y above the dimension: min_y -64 with height 384 gives 320.
  const std::int32_t top_y = request.min_y + request.height;

  env.fast_lava = optional_fast_lava_environment(
      inline_type ? services.parse_dimension_attribute(resources, *inline_type, kFastLavaAttribute)
                  : services.load_dimension_attribute(resources, *id, kFastLavaAttribute));
  env.water_evaporation =
      optional_water_evaporation(inline_type ? services.parse_water_evaporation(resources, *inline_type)
                                             : services.load_water_evaporation(resources, *id));
  env.sky_light_timeline =
      optional_sky_light_timeline(inline_type ? services.load_biome_light(resources, *inline_type)
                                              : services.load_biome_light_for_dimension(resources, *id));
  env.sky_background =
      optional_sky_background(inline_type ? services.load_sky_environment(resources, *inline_type, request.min_y, top_y)
                                          : services.load_sky_with_bounds(resources, *id, request.min_y, top_y));
  // Fog generator and sky textures matter only with a sky background, so without one the saved
  // generators are not even read.
  if (env.sky_background) {
    // The lambda gives LOAM_TRY a Result to return into. A failed generators() read thus ends up
    // in fog, next to a failed generator load, and both get the same warning below instead of
    // leaving the outer function. A successful read that found no saved generators passes null on.
    Result<GeneratorKind> fog = [&]() -> Result<GeneratorKind> {
      std::optional<SavedGenerators> saved = LOAM_TRY(generators());
      return services.load_overworld_generator(resources, saved ? &*saved : nullptr);
    }();
    if (fog) {
      env.sky_background->fog_generator = *fog;
    } else {
      print_warning("World generator for fog is unavailable: ", fog.error());
    }
    // The end sky needs its own texture and no sun or moon; a dimension with no skybox needs none
    // of the three. Sun and moon are loaded separately, so either can be present without the
    // other.
    if (env.sky_background->skybox_end) {
      env.end_sky = value_or_warn(services.load_end_sky_texture(resources), "End sky texture is unavailable: ");
    } else if (!env.sky_background->skybox_none) {
      env.sun = value_or_warn(services.build_sun_atlas(resources), "Sun texture is unavailable: ");
      env.moon = value_or_warn(services.build_moon_atlas(resources), "Moon textures are unavailable: ");
    }
  }
  env.clock = inline_type
                  ? optional_dimension_clock(kUnregisteredDimension, dimension_type::parse_default_clock(*inline_type))
                  : optional_dimension_clock(*id, dimension_type::default_clock_of(resources, *id));
  return env;
}

Result<WorldClocksSet> world_clocks_from(std::optional<NbtRoot> document, const std::set<ResourceId>& registered) {
  WorldClocksSet set;
  if (document) set.states = LOAM_TRY(world_clocks::decode(*document));
  // States are keyed by DimensionId and the registry lists ResourceId, so each clock is converted
  // through its "ns:path" text. An identifier that does not parse fails the whole load.
  for (const ResourceId& clock : registered) {
    const DimensionId id = LOAM_TRY(DimensionId::parse(fmt::format("{}:{}", clock.ns, clock.path)));
    set.registered.insert(clock);
    // try_emplace leaves a saved state untouched and adds a default ClockState only for a
    // registered clock the document did not hold. Plain assignment here would reset saved clocks.
    set.states.try_emplace(id, ClockState{});
  }
  // Moved last, because the decode above still reads the document.
  set.document = std::move(document);
  return set;
}

Result<WorldClocksSet> load_world_clocks(const GameResources& resources, std::optional<NbtRoot> document) {
  // The saved document is decoded before the registry is listed, so a broken document is what is reported.
  if (document) LOAM_TRY(world_clocks::decode(*document));
  const std::set<ResourceId> registered = LOAM_TRY(world_clocks::load(resources));
  // The document is decoded a second time here; the earlier decode served only to surface its
  // error first.
  return world_clocks_from(std::move(document), registered);
}

// Three answers besides an error: empty when the player has no saved respawn, InOtherDimension
// when the point lies elsewhere, and otherwise the full record. The cheap checks come first, so
// archive, tags and border are read only for a point in this dimension.
Result<SavedRespawnAnswer> load_saved_respawn(const NbtRoot& player, const WorldHandle& world,
                                              const nlohmann::json* inline_type, const GameResources& resources,
                                              const std::optional<std::string>& snapshot_type_id) {
  std::optional<std::pair<RespawnPoint, bool>> saved = LOAM_TRY(level_dat::read_respawn_forced(player));
  if (!saved) return SavedRespawnAnswer{};
  if (saved->first.dimension != world.dimension) return SavedRespawnAnswer{InOtherDimension{}};
  RespawnEnvironment timelines;
  if (inline_type != nullptr) {
    timelines = LOAM_TRY(dimension_timelines::load(resources, *inline_type));
  } else {
    // Without an inline type or an identifier the timelines cannot be looked up; this gives the
    // same answer as a point in another dimension, not an error.
    if (!snapshot_type_id) return SavedRespawnAnswer{InOtherDimension{}};
    timelines = LOAM_TRY(dimension_timelines::load_for_dimension(resources, *snapshot_type_id));
  }
  std::set<std::string> ids = LOAM_TRY(resources.client_archive().blockstate_ids());
  RespawnBlockTags tags = LOAM_TRY(respawn_tags::resolve(resources, IdTextSet(ids.begin(), ids.end())));
  WorldBorder border = LOAM_TRY(world_border::read_document(world));
  const double max_health = LOAM_TRY(player_data::read_max_health(player.tag));
  SavedRespawnRecord record{SavedRespawn{std::move(saved->first), saved->second, static_cast<float>(max_health)},
                            Shared<RespawnEnvironment>::make(std::move(timelines)),
                            Shared<RespawnBlockTags>::make(std::move(tags)), border};
  return SavedRespawnAnswer{std::move(record)};
}

Result<std::optional<WorldRespawnRecord>> load_world_respawn(const WorldHandle& world, GameMode level_mode,
                                                             std::optional<bool> has_ceiling, const NbtRoot* player,
                                                             const GameRules& rules) {
  RespawnPoint spawn = LOAM_TRY(level_dat::read_world_spawn(world));
  if (spawn.dimension != world.dimension) return std::optional<WorldRespawnRecord>{};
  const bool adventure = level_mode == GameMode::Adventure;
  // An unknown ceiling counts as a ceiling. With has_ceiling empty, a survival level gets no
  // record, while an adventure level goes on and gets one with exact_spawn set.
  if (has_ceiling.value_or(true) && !adventure) return std::optional<WorldRespawnRecord>{};
  WorldBorder border = LOAM_TRY(world_border::read_document(world));
  // Used when there is no player document; a document that is present but unreadable is an error,
  // not a fallback to 20.
  double max_health = 20.0;
  if (player != nullptr) max_health = LOAM_TRY(player_data::read_max_health(player->tag));
  return std::optional{
      WorldRespawnRecord{std::move(spawn), border, static_cast<float>(max_health), rules.respawn_radius, adventure}};
}

Result<Shared<HeightmapBlockTags>> resolve_spawn_heightmap_tags(const GameResources& resources,
                                                                std::set<std::string> blockstate_ids) {
  const IdTextSet ids(std::make_move_iterator(blockstate_ids.begin()), std::make_move_iterator(blockstate_ids.end()));
  blockstate_ids.clear();
  HeightmapBlockTags tags = LOAM_TRY(block_tags::check_registry_and_heightmaps(resources, ids));
  return Shared<HeightmapBlockTags>::make(std::move(tags));
}

Result<BlockStateDefaults> load_vanilla_block_defaults(const GameResources& resources) {
  BlockRegistry registry = LOAM_TRY(with_context(resources.block_registry(), kBlockDefaultsContext));
  BlockStateDefaults defaults;
  for (auto& [name, properties] : BlockRegistry::default_states(registry.templates))
    defaults.emplace(std::move(name), std::move(properties));
  return defaults;
}

Result<ToolTransformations> load_tool_transformations(const TransformerLoader& load) {
  // Each tool is loaded only once the one before it has: the first failure is the answer.
  Shared<BlockTransformer> axe = Shared<BlockTransformer>::make(LOAM_TRY(load(BlockTransformerKind::Axe)));
  Shared<BlockTransformer> shovel = Shared<BlockTransformer>::make(LOAM_TRY(load(BlockTransformerKind::Shovel)));
  Shared<BlockTransformer> hoe = Shared<BlockTransformer>::make(LOAM_TRY(load(BlockTransformerKind::Hoe)));
  return ToolTransformations{std::move(axe), std::move(shovel), std::move(hoe)};
}

Result<ToolTransformations> load_tool_transformations(const GameResources& resources) {
  // The loader lambda refers to this local. That holds because the overload called below runs the
  // loader before returning and does not keep it.
  const BlockTagFiles files(resources);
  return load_tool_transformations(
      [&files](BlockTransformerKind kind) { return block_transformers::load(files, kind); });
}

// Starts from the block tables and then has interaction_tables work on the same object with the
// loot ids the tools name. Transform entries without loot add no id, and an id named by several
// entries is passed on as often as it occurs.
Result<BlockLootTables> load_block_interaction_loot(const GameResources& resources, const ToolTransformations& tools) {
  BlockLootTables tables = LOAM_TRY(loot_json::block_tables(resources));
  std::vector<ResourceId> ids;
  for (const Shared<BlockTransformer>& tool : tools) {
    for (const TransformEntry& entry : tool->definitions) {
      if (entry.loot) ids.push_back(*entry.loot);
    }
  }
  LOAM_TRY(loot_json::interaction_tables(tables, resources, ids));
  return tables;
}

namespace {

// Turns a storage read into the three chunk states: failed (after a warning), absent, or loaded.
// The failure test must come first, since the inner optional exists only in a successful read.
template <typename T>
SessionChunk<T> session_chunk(Result<std::optional<T>> read, std::string_view warning, std::int32_t x, std::int32_t z) {
  if (!read) {
    print_warning(fmt::format("Could not read {} chunk {}, {}: ", warning, x, z), read.error());
    return ReadFailed{};
  }
  if (!*read) return std::monostate{};
  return Shared<T>::make(std::move(**read));
}

}  // namespace

SessionChunk<EntityChunk> load_session_entity_chunk(const WorldHandle& world, std::int32_t x, std::int32_t z) {
  // The word completes the warning, as in "Could not read entity chunk 3, -2: " followed by the
  // error.
  return session_chunk(storage::load_entities(world, x, z), "entity", x, z);
}

SessionChunk<PoiChunk> load_session_poi_chunk(const WorldHandle& world, std::int32_t x, std::int32_t z) {
  return session_chunk(storage::load_poi(world, x, z), "POI", x, z);
}

}  // namespace loam::session_loaders
