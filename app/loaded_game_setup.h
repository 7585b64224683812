#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "app/opening_services.h"
#include "core/error.h"
#include "persistence/data_documents.h"
#include "persistence/world.h"
#include "persistence/world_gen.h"
#include "resources/game_resources.h"
#include "session/game/loaded_game.h"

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
};

// The world-level restores from the random sequences to the weather source, in their fixed order;
// returns the weather mode the game was given.
Result<std::uint8_t> restore_world_state(LoadedGame& game, const OpeningServices& services, const WorldStateInputs& in);

}  // namespace loam::loaded_game_setup
