/*
 * Puts the state that belongs to a whole world back into a loaded game, from the random sequences
 * to the weather. Some failures only print a warning and leave that part out, while those under
 * LOAM_TRY end the restore at once, with the earlier steps already applied to the game. The
 * weather part is a chain: the dimension's own mode and the topology lead to a decision, which
 * sets the mode, the tick order and the return value.
 */
#include "app/loaded_game_setup.h"

#include <utility>

#include "app/play_session.h"
#include "app/session_loaders.h"
#include "gamedata/tags.h"
#include "persistence/level_dat.h"
#include "persistence/random_sequences.h"
#include "platform/fs.h"

namespace loam::loaded_game_setup {

using session_loaders::print_warning;

Result<std::uint8_t> restore_world_state(LoadedGame& game, const OpeningServices& services,
                                         const WorldStateInputs& in) {
  const WorldHandle& world = *in.world;
  const GameRules& rules = *in.rules;

  // The sequences are only meaningful with the seed they were drawn from, so without one the document
  // is not even read.
  if (in.world_seed) {
    Result<RandomSequences> sequences = random_sequences::read_document(world);
    if (!sequences) {
      print_warning("World random sequences are unavailable: ", sequences.error());
    } else {
      // The cast keeps the bits of a negative seed, so -1 becomes 18446744073709551615.
      LOAM_TRY(game.set_random_sequences(static_cast<std::uint64_t>(*in.world_seed), std::move(*sequences)));
    }
  }

  const std::int64_t time = LOAM_TRY(level_dat::read_time(world));
  LOAM_TRY(game.set_game_time(time));

  // One flag is enough to print the line, and the restore goes on.
  const std::pair<bool, bool> ordering = LOAM_TRY(game.install_tick_ordering(in.initial_chunks));
  if (!ordering.first || !ordering.second) platform::write_stderr_line(kTickOrderingLine);

  if (Result<void> level = game.set_level_data(world.level); !level)
    print_warning("Level data is not eligible for a save draft: ", level.error());

  Result<IdTextSet> water = tags::require_fluid_tag(*in.resources, "voxelmoor:water");
  if (water) {
    game.set_farmland_water_tag(*water);
  } else {
    print_warning("Farmland water fluid tag is unavailable: ", water.error());
  }

  LOAM_TRY(game.configure_sky_light(in.has_skylight));

  const std::uint8_t own_mode = services.dimension_mode_outside_end(world.dimension, in.has_skylight, in.has_ceiling);
  // Stays empty when weather does not advance, when loading fails or when the loader finds none.
  std::optional<std::vector<DimensionId>> topology;
  if (rules.advance_weather) {
    Result<std::optional<std::vector<DimensionId>>> loaded =
        services.load_weather_topology(*in.resources, world, in.saved_dimensions);
    if (loaded) {
      topology = std::move(*loaded);
    } else {
      print_warning("Weather dimension topology is unavailable: ", loaded.error());
    }
  }
  const play_session::WeatherDecision decision =
      play_session::decide_weather(own_mode, rules.advance_weather, topology, world.dimension);

  Result<std::optional<NbtRoot>> document = weather::read_document(world);
  // Empty for both an absent and an unreadable document, but only the unreadable one gives a
  // warning. A document that can be read but not decoded ends the restore.
  std::optional<WeatherState> values;
  if (!document) {
    print_warning("Saved weather is unavailable: ", document.error());
  } else if (*document) {
    values = LOAM_TRY(weather::decode(**document));
  }
  game.set_weather_state(decision.mode, values, rules.advance_weather);
  // Relies on decide_weather asking for the topology only when there is one, since it is
  // dereferenced here.
  if (decision.use_topology)
    LOAM_TRY(game.set_weather_tick_order(play_session::weather_tick_order(*topology, world.dimension)));
  // An unreadable document is not captured at all: a later save must not take it for an absent one.
  if (document) LOAM_TRY(game.capture_weather_source(std::move(*document)));
  return decision.mode;
}

}  // namespace loam::loaded_game_setup
