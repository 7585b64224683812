/*
 * Bundles parts of the game into the small contexts that block rules and the view ray read. The
 * world, heightmaps and biomes are handed on as addresses, so a context must not outlive the state
 * it was built from. farmland_reads builds on rain_query after reducing the restored weather to
 * dry, raining or unknown.
 */
#include "session/game/state/game_reads.h"

#include "session/blocks/changes/block_reads.h"
#include "session/game/state/loaded_game.h"

namespace loam {

// Outline shapes, not collision shapes: a player aims at what the selection box shows.
SavedBlockView saved_block_view(const BlockReads& reads) {
  return SavedBlockView{&*reads.world.world, reads.world.origin,          reads.world.min_y,  reads.world.top,
                        reads.blocks.air,    reads.states.outline_shapes, reads.states.fluids};
}

IceReads ice_reads(const LoadedGame& game) {
  return IceReads{BlockReads(game),
                  game.changes,
                  game.opening_rules.sky_light_configured,
                  game.opening_rules.has_skylight,
                  game.setup.water_evaporation,
                  game.restores.world_clocks};
}

RainQuery rain_query(const GameWorld& world, const SetupState& setup, bool has_skylight, const IVec3& base,
                     Rain weather) {
  RainQuery query;
  query.precipitation_selector = static_cast<std::uint8_t>(setup.precipitation_first);
  query.dimension_parameter = setup.precipitation_second;
  // The heightmaps and the world are dereferenced unconditionally and must be present; the biome
  // environment is optional and becomes null.
  query.heightmaps = &*world.heightmaps;
  query.biomes = setup.precipitation_environment ? &**setup.precipitation_environment : nullptr;
  query.world = &*world.world;
  query.base = base;
  query.surface = has_skylight;
  query.weather = weather;
  return query;
}

FarmlandReads farmland_reads(const LoadedGame& game) {
  // Participation 2 or missing levels stay Unknown, except that participation 0 is dry regardless
  // of levels. The rain comparison is strict: 0.3 rains, exactly 0.2f is dry.
  Rain weather = Rain::Unknown;
  if (game.restores.weather_participation == 0) {
    weather = Rain::Dry;
  } else if (game.restores.weather_participation != 2 && game.restores.weather_levels) {
    weather = game.restores.weather_levels->rain > 0.2f ? Rain::Raining : Rain::Dry;
  }
  return FarmlandReads{BlockReads(game),
                       rain_query(game.world, game.setup, game.opening_rules.has_skylight, IVec3{}, weather)};
}

}  // namespace loam
