#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/saved_world/opening_services.h"
#include "app/saved_world/session_loaders.h"
#include "core/error.h"
#include "persistence/data_documents.h"
#include "persistence/level_dat.h"
#include "persistence/world.h"
#include "persistence/world_gen.h"
#include "resources/game_resources.h"
#include "session/game/state/loaded_game.h"

namespace loam::loaded_game_setup {

inline constexpr std::string_view kTickOrderingLine = "Saved tick ordering is unavailable for one or more registries";

// What the world-level restores read beside the game itself.
struct WorldStateInputs {
  const WorldHandle* world = nullptr;
  const GameResources* resources = nullptr;
  const GameRules* rules = nullptr;
  std::optional<std::int64_t> world_seed;
  bool has_skylight = false;
  std::optional<bool> has_ceiling;
  const std::map<DimensionId, SavedDimensionType>* saved_dimensions = nullptr;
  std::vector<ChunkPos> initial_chunks;
  // What the world's tables printed about the farmland water tag, shown in its place in the series.
  std::vector<std::string> table_lines;
};

// The world-level restores from the random sequences to the weather source, in their fixed order;
// returns the weather mode the game was given.
Result<std::uint8_t> restore_world_state(LoadedGame& game, const OpeningServices& services, const WorldStateInputs& in);

inline constexpr std::string_view kBlockstateIdsContext =
    "월드의 블록 등록 정보를 읽을 수 없습니다. Voxelmoor 26.3 설치를 확인하세요";
inline constexpr std::string_view kMiningTagsContext =
    "월드의 도구 채굴 태그를 읽을 수 없습니다. 활성 데이터팩과 Voxelmoor 26.3 설치를 확인하세요";

// A world without saved player data starts at its spawn: the spawn as saved, the checked border and
// the start position (absolute, the column centred) the game was constructed with.
struct WorldSpawnStart {
  RespawnPoint spawn;
  WorldBorder border;
  std::array<double, 3> position{};
};

// Everything the opening read before the game exists.
struct GameInputs {
  LoadedWorld world{""};
  IVec3 origin;
  PlayerPlacement start;
  std::int32_t min_y = 0;
  std::int32_t height = 0;
  bool has_skylight = false;
  std::optional<bool> has_ceiling;
  const WorldHandle* world_handle = nullptr;
  const GameResources* resources = nullptr;
  const BlockStateDefaults* defaults = nullptr;
  GameRules rules;
  level_dat::DifficultySettings difficulty;
  std::optional<std::int64_t> world_seed;
  std::optional<Shared<HeightmapBlockTags>> heightmap_tags;
  session_loaders::DimensionEnvironment environment;
  const nlohmann::json* inline_type = nullptr;  // the dimension's inline type document
  const std::map<DimensionId, SavedDimensionType>* saved_dimensions = nullptr;
  // The saved player with its position (absolute), or the world-spawn start.
  const NbtRoot* player = nullptr;
  std::array<double, 3> saved_position{};
  std::optional<WorldSpawnStart> spawn_start;
};

// The steps of the series that report on the world's tables, in their order.
enum class TableStep : std::uint8_t { FarmlandWater, TimeTables, Registries, BlockTags, LootAndRecipes, Count };

// The lines one step prints about the tables it read, then the failure that ends the opening there.
struct TableStepReport {
  std::vector<std::string> lines;
  std::optional<Error> failure;
};

// The world's tables as the opening reads them before the game exists, with what each step of the
// series reports about them: the player sees the same lines in the same places as when each step read
// its own.
struct OpeningTables {
  WorldTables tables;
  std::array<TableStepReport, static_cast<std::size_t>(TableStep::Count)> reports;
  // The clocks' states and source go to the clock restore, the definitions to the tables.
  Result<session_loaders::WorldClocksSet> clocks = std::unexpected(Error::msg("world clocks were not read"));
  Error enchantments_error = Error::msg("enchantments were not loaded");
};

OpeningTables read_world_tables(const GameInputs& in);

struct BuiltGame {
  LoadedGame game;
  std::size_t spawn_chunks_loaded = 0;
  // The identity a new player was given.
  std::optional<std::array<std::uint32_t, 4>> new_identity;
};

// Constructs the game and runs the whole restore series on it, in its fixed order; an error is a
// failure that ends the opening.
Result<BuiltGame> build_loaded_game(GameInputs in, const OpeningServices& services);

}  // namespace loam::loaded_game_setup
