#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "app/saved_world/opening_services.h"
#include "core/error.h"
#include "core/shared.h"
#include "gamedata/blocks/block_transformer.h"
#include "gamedata/blocks/block_transformer_files.h"
#include "gamedata/blocks/respawn_tags.h"
#include "gamedata/dimensions/dimension_timelines.h"
#include "gamedata/environment/timelines.h"
#include "gamedata/loot/block_loot.h"
#include "gamedata/loot/loot_json.h"
#include "gamedata/tags/block_tags.h"
#include "gamedata/tags/tags.h"
#include "persistence/chunk_batch.h"
#include "persistence/data_documents.h"
#include "persistence/level_dat.h"
#include "persistence/nbt_tag.h"
#include "persistence/storage.h"
#include "persistence/world.h"
#include "persistence/world_clocks.h"
#include "resources/game_resources.h"
#include "session/game/state/setup_state.h"
#include "session/residency/game_mode.h"

namespace loam::session_loaders {

// Issue lists stop here, however many issues a loader reports.
inline constexpr std::size_t kMaxIssueLines = 20;

// "{text}{full error text}" on standard error.
void print_warning(std::string_view text, const Error& error);
// At most `kMaxIssueLines` lines, each the prefix followed by the issue ("recipe issue: ").
void print_issue_lines(std::string_view prefix, std::span<const std::string> issues);

// The value of an optional piece, or none after its warning.
template <typename T>
std::optional<T> value_or_warn(Result<T> result, std::string_view warning) {
  if (!result) {
    print_warning(warning, result.error());
    return std::nullopt;
  }
  return std::move(*result);
}

inline constexpr std::string_view kFastLavaWarning = "Fast lava environment is unavailable; using dimension fallback: ";
inline constexpr std::string_view kWaterEvaporationWarning = "Water evaporation rules are unavailable: ";
inline constexpr std::string_view kSkyLightTimelineWarning = "Sky light timeline unavailable: ";
inline constexpr std::string_view kSkyBackgroundWarning = "Sky background is unavailable: ";
inline constexpr std::string_view kDimensionClockWarning = "Dimension clock is unavailable: ";

template <typename T>
std::optional<T> optional_fast_lava_environment(Result<T> result) {
  return value_or_warn(std::move(result), kFastLavaWarning);
}
template <typename T>
std::optional<T> optional_water_evaporation(Result<T> result) {
  return value_or_warn(std::move(result), kWaterEvaporationWarning);
}
// An empty timeline is a dimension without one, not a failure: none without a warning.
template <typename T>
std::optional<T> optional_sky_light_timeline(Result<T> result) {
  std::optional<T> timeline = value_or_warn(std::move(result), kSkyLightTimelineWarning);
  if (timeline && timeline->empty()) return std::nullopt;
  return timeline;
}
template <typename T>
std::optional<T> optional_sky_background(Result<T> result) {
  return value_or_warn(std::move(result), kSkyBackgroundWarning);
}

// The clock a dimension follows, named by its type identifier ("[unregistered]" for an inline type).
struct DimensionClock {
  Shared<std::string> name;
  std::optional<ResourceId> default_clock;
};

inline constexpr std::string_view kUnregisteredDimension = "[unregistered]";

std::optional<DimensionClock> optional_dimension_clock(std::string_view name,
                                                       Result<std::optional<ResourceId>> default_clock);

// The dimension's optional environment, each piece none after its warning.
struct DimensionEnvironment {
  std::optional<BooleanAttribute> fast_lava;
  std::optional<BooleanAttribute> water_evaporation;
  std::optional<LightmapTracks> sky_light_timeline;
  std::optional<EnvironmentData> sky_background;
  std::optional<EndSkyTexture> end_sky;
  std::optional<CelestialAtlas> sun;
  std::optional<CelestialAtlas> moon;
  std::optional<DimensionClock> clock;
};

inline constexpr std::string_view kFastLavaAttribute = "gameplay/fast_lava";

// Where the dimension's type was named: its inline document, or its identifier; with neither every
// piece is none. `generators` is the read of the saved world-generation dimensions for the fog.
struct EnvironmentRequest {
  const nlohmann::json* inline_type = nullptr;
  const std::string* type_id = nullptr;
  std::int32_t min_y = 0;
  std::int32_t height = 0;
};
DimensionEnvironment load_dimension_environment(
    const OpeningServices& services, const GameResources& resources, const EnvironmentRequest& request,
    const std::function<Result<std::optional<SavedGenerators>>()>& generators);

// The saved clocks document with every registered clock's state; saved states of clocks the registry
// no longer lists are kept, so that a later save does not lose them.
struct WorldClocksSet {
  std::optional<NbtRoot> document;
  ClockStates states;
  TimelineIdSet registered;
};

// `registered` is what the world clock registry lists, in its order.
Result<WorldClocksSet> world_clocks_from(std::optional<NbtRoot> document, const std::set<ResourceId>& registered);
Result<WorldClocksSet> load_world_clocks(const GameResources& resources, std::optional<NbtRoot> document);

// The player's saved respawn with what checking it later needs.
struct SavedRespawnRecord {
  SavedRespawn respawn;
  Shared<RespawnEnvironment> timelines;
  Shared<RespawnBlockTags> tags;
  WorldBorder border;
};
struct InOtherDimension {};
using SavedRespawnAnswer = std::variant<std::monostate, InOtherDimension, SavedRespawnRecord>;

// `snapshot_type_id` is the dimension-type identifier of the game's current world snapshot, none when
// the snapshot holds no world or no identifier.
// `inline_type` is the dimension's inline type document, null when its type has an identifier.
Result<SavedRespawnAnswer> load_saved_respawn(const NbtRoot& player, const WorldHandle& world,
                                              const nlohmann::json* inline_type, const GameResources& resources,
                                              const std::optional<std::string>& snapshot_type_id);

// The world spawn a player without a usable respawn point returns to.
struct WorldRespawnRecord {
  RespawnPoint spawn;
  WorldBorder border;
  float max_health = 20.0f;
  std::int32_t radius = 0;
  bool exact_spawn = false;
  WorldRespawn respawn() const { return WorldRespawn{spawn, radius, max_health}; }
};

// None for a spawn in another dimension, and for a dimension that has or may have a ceiling unless the
// level plays in adventure.
Result<std::optional<WorldRespawnRecord>> load_world_respawn(const WorldHandle& world, GameMode level_mode,
                                                             std::optional<bool> has_ceiling, const NbtRoot* player,
                                                             const GameRules& rules);

Result<Shared<HeightmapBlockTags>> resolve_spawn_heightmap_tags(const GameResources& resources,
                                                                std::set<std::string> blockstate_ids);

inline constexpr std::string_view kBlockDefaultsContext = "cannot load vanilla block state defaults";
Result<BlockStateDefaults> load_vanilla_block_defaults(const GameResources& resources);

// Axe, shovel, hoe.
using ToolTransformations = std::array<Shared<BlockTransformer>, 3>;
// The loader of one tool's transformations; the real one reads "data/voxelmoor/block_transformer/".
using TransformerLoader = std::function<Result<BlockTransformer>(BlockTransformerKind)>;
Result<ToolTransformations> load_tool_transformations(const TransformerLoader& load);
Result<ToolTransformations> load_tool_transformations(const GameResources& resources);

// The block loot tables with the "block_interact" tables the tools' transformations name.
Result<BlockLootTables> load_block_interaction_loot(const GameResources& resources, const ToolTransformations& tools);

// A chunk read that failed (after its warning) is kept apart from an absent chunk.
struct ReadFailed {};
template <typename T>
using SessionChunk = std::variant<std::monostate, ReadFailed, Shared<T>>;

SessionChunk<EntityChunk> load_session_entity_chunk(const WorldHandle& world, std::int32_t x, std::int32_t z);
SessionChunk<PoiChunk> load_session_poi_chunk(const WorldHandle& world, std::int32_t x, std::int32_t z);

}  // namespace loam::session_loaders
