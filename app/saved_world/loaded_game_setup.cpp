/*
 * Turns a saved world into a running game in two stages. read_world_tables first reads the
 * data-pack tables while no game exists yet and stores the warnings and failures of each step in
 * its report. build_loaded_game then creates the game with those tables and runs the restore steps
 * in a fixed order: world state, world tables, player position, rules and tags, player state, loot
 * and recipes. Each report is written out or raised at the restore step it belongs to, so messages
 * follow the order of the restore and not of the reading. A failure either ends the opening
 * through LOAM_TRY or becomes a warning that leaves the feature unset.
 */
#include "app/saved_world/loaded_game_setup.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "app/saved_world/session_loaders.h"
#include "gamedata/blocks/bubble_column_tags.h"
#include "gamedata/blocks/snow_tags.h"
#include "gamedata/blocks/vibration_tags.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "gamedata/environment/timelines.h"
#include "gamedata/loot/loot_tables.h"
#include "gamedata/recipes/recipes.h"
#include "gamedata/tags/block_tags.h"
#include "gamedata/tags/mining_tags.h"
#include "gamedata/tags/single_tag.h"
#include "gamedata/tags/tags.h"
#include "persistence/chunk_batch.h"
#include "persistence/level_dat.h"
#include "persistence/random_sequences.h"
#include "persistence/storage.h"
#include "persistence/world_clocks.h"
#include "persistence/world_gen.h"
#include "platform/fs.h"
#include "platform/repeated_lines.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/game_events.h"
#include "session/entities/saved_effects.h"
#include "session/game/player/spawn_search.h"
#include "session/game/setup/player_restore.h"
#include "session/game/setup/world_opening.h"
#include "session/game/state/player_attribute_restores.h"
#include "session/game/state/restore.h"
#include "session/game/tick/world_clocks.h"
#include "session/game/world/spawn_chunks.h"
#include "session/game/world/tick_scheduling.h"
#include "session/items/inventory.h"
#include "session/residency/attributes.h"
#include "session/residency/player_data.h"

namespace loam::loaded_game_setup {

using session_loaders::print_issue_lines;
using session_loaders::print_warning;

// Returns the decided weather mode, which build_loaded_game passes on to restore_world_tables.
// Unreadable random sequences, ineligible level data, a failed weather topology and an unreadable
// weather document cost only a warning; a failure in the game time, the tick ordering, the sky
// light or the decoding of weather that was read ends the opening.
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
      // Sequences that were read but that the game refuses end the opening, unlike sequences that
      // cannot be read. The cast keeps the bits of a negative seed: -1 becomes 0xFFFFFFFFFFFFFFFF.
      LOAM_TRY(restore::set_random_sequences(game.driver, game.restores, game.setup,
                                             static_cast<std::uint64_t>(*in.world_seed), std::move(*sequences)));
    }
  }

  const std::int64_t time = LOAM_TRY(level_dat::read_time(world));
  LOAM_TRY(restore::set_game_time(game.driver, game.setup, game.scheduled, time));

  const std::pair<bool, bool> ordering = LOAM_TRY(
      tick_scheduling::install_tick_ordering(game.driver, game.setup, game.world, game.scheduled, in.initial_chunks));
  // The same line stands for both flags: it is written once when either is false, and the opening
  // goes on.
  if (!ordering.first || !ordering.second) platform::write_stderr_line(kTickOrderingLine);

  if (Result<void> level = restore::set_level_data(game.driver, game.setup, world.level); !level)
    print_warning("Level data is not eligible for a save draft: ", level.error());

  // These are the farmland water lines, gathered before the game existed. They are written here
  // directly and not through report_tables, so they appear for each world opened.
  for (const std::string& line : in.table_lines) platform::write_stderr_line(line);

  LOAM_TRY(restore::configure_sky_light(game.driver, game.setup, game.opening_rules, game.changes, in.has_skylight));

  // The mode from this dimension's own skylight and ceiling; decide_weather weighs it against the
  // rule and the topology.
  const OutsideEndMode own_mode = restore::dimension_mode_outside_end(world.dimension, in.has_skylight, in.has_ceiling);
  std::optional<std::vector<DimensionId>> topology;
  // Without advancing weather the topology is not loaded, so decide_weather sees an empty one,
  // just as it does after a failed load.
  if (rules.advance_weather) {
    Result<std::optional<std::vector<DimensionId>>> loaded =
        services.load_weather_topology(*in.resources, world, in.saved_dimensions);
    if (loaded) {
      topology = std::move(*loaded);
    } else {
      print_warning("Weather dimension topology is unavailable: ", loaded.error());
    }
  }
  const world_opening::WeatherDecision decision =
      world_opening::decide_weather(own_mode, rules.advance_weather, topology, world.dimension);

  Result<std::optional<NbtRoot>> document = weather::read_document(world);
  std::optional<WeatherState> values;
  if (!document) {
    print_warning("Saved weather is unavailable: ", document.error());
  } else if (*document) {
    // Stays empty both for an absent and for an unreadable document, and set_weather_state is
    // called either way. A document that is there but does not decode ends the opening.
    values = LOAM_TRY(weather::decode(**document));
  }
  restore::set_weather_state(game.driver, game.setup, game.restores, decision.mode, values, rules.advance_weather);
  // Dereferencing the topology relies on decide_weather setting use_topology only when it was
  // given one.
  if (decision.use_topology)
    LOAM_TRY(restore::set_weather_tick_order(game.driver, game.restores, game.setup,
                                             world_opening::weather_tick_order(*topology, world.dimension)));
  // An unreadable document is not captured at all: a later save must not take it for an absent one.
  if (document) LOAM_TRY(restore::capture_weather_source(game.driver, game.setup, std::move(*document)));
  return decision.mode;
}

namespace {

// The inputs of the steps after the world state, beside the game.
struct Series {
  // The references point at locals and arguments of build_loaded_game, so a Series must not
  // outlive that call. The game is moved out once the last step has run.
  LoadedGame& game;
  const OpeningServices& services;
  // Its world has already been moved into the game when the Series is made; steps that want the
  // chunks take them from game.world.
  GameInputs& in;
  const WorldHandle& world;
  const GameResources& resources;
  // Its tables have likewise gone into the game. What is still read from here is the clocks, the
  // reports and the enchantment error.
  OpeningTables& read;
  // Counts the chunks the spawn search had to import, not those the opening already held; it stays
  // 0 for a saved player.
  std::size_t spawn_chunks = 0;
  // Set only when the world holds no saved player and an identity is created for a new one.
  std::optional<std::array<std::uint32_t, 4>> new_identity;
};

// For steps the game can do without: the failure becomes a warning and the caller carries on.
template <typename T>
void warn_on_failure(const Result<T>& result, std::string_view warning) {
  if (!result) print_warning(warning, result.error());
}

// One step's lines about its tables, then the failure that ends the opening there. The tables are the
// game's and its packs', alike for every world opened: a missing loot table is told by the first only.
Result<void> report_tables(const OpeningTables& read, TableStep step) {
  // The step's enum value is its index in the reports. The lines go out before the failure is
  // returned, so warnings gathered ahead of a fatal table in the same step are still seen.
  const TableStepReport& report = read.reports[static_cast<std::size_t>(step)];
  for (const std::string& line : report.lines) platform::write_stderr_line_once(line);
  if (report.failure) return std::unexpected(*report.failure);
  return {};
}

// The world-level restores after the weather: precipitation to the spawn heightmaps.
Result<void> restore_world_tables(Series& s, std::uint8_t weather_mode) {
  LoadedGame& game = s.game;
  const GameResources& resources = s.resources;
  const WorldHandle& world = s.world;
  const GameRules& rules = s.in.rules;

  // Only weather mode 1 gets a precipitation environment; for other modes neither the biomes nor
  // the generator settings are read.
  if (weather_mode == 1) {
    // The lambda gives LOAM_TRY a function of its own to return from. Written inline, a failed
    // biome list or generator read would end the whole opening instead of becoming the warning
    // below.
    Result<std::pair<PrecipitationBiomes, std::optional<std::int32_t>>> precipitation =
        [&]() -> Result<std::pair<PrecipitationBiomes, std::optional<std::int32_t>>> {
      PrecipitationBiomes biomes = LOAM_TRY(s.services.load_biome_list(resources));
      std::optional<std::map<DimensionId, NbtTag>> saved = LOAM_TRY(world_gen::read_dimension_generators(world));
      std::optional<std::int32_t> sea_level =
          LOAM_TRY(s.services.generator_settings(resources, world.dimension, saved ? &*saved : nullptr));
      return std::pair{std::move(biomes), sea_level};
    }();
    if (precipitation) {
      // The optional sea level is passed as a flag and a value, so a level of 0 stays distinct
      // from none: 63 gives 1 and 63, 0 gives 1 and 0, none gives 0 and 0.
      restore::set_precipitation_environment(game.setup,
                                             Shared<PrecipitationBiomes>::make(std::move(precipitation->first)),
                                             precipitation->second ? 1 : 0, precipitation->second.value_or(0));
    } else {
      print_warning("Precipitation environment unavailable: ", precipitation.error());
    }
  }

  constexpr std::string_view kClocksWarning = "World clocks are unavailable: ";
  // The clocks were read by read_time_tables, which keeps their error in the result and not in its
  // report; it is told here. A saved document is restored, and without one the clocks start from
  // their defaults. A failure in either leaves the opening running.
  const Result<session_loaders::WorldClocksSet>& clocks = s.read.clocks;
  if (!clocks) {
    print_warning(kClocksWarning, clocks.error());
  } else {
    Result<void> started =
        clocks->document
            ? restore::restore_world_clocks(game.driver, game.restores, game.setup, *clocks->document, clocks->states,
                                            rules.advance_time)
            : restore::default_world_clocks(game.driver, game.restores, game.setup, clocks->states, rules.advance_time);
    warn_on_failure(started, kClocksWarning);
  }

  // Written after the clock warnings to keep the messages in step order. The time tables only ever
  // collect lines, so this call does not end the opening; the same holds for the registries below.
  LOAM_TRY(report_tables(s.read, TableStep::TimeTables));

  // An environment without this attribute leaves the game's setting as it was created. The lava
  // setting can be refused and then warns, while the water one below reports no result.
  if (s.in.environment.fast_lava) {
    warn_on_failure(restore::set_fast_lava_environment(
                        game.restores, game.setup, Shared<BooleanAttribute>::make(*s.in.environment.fast_lava), 0.0),
                    session_loaders::kFastLavaWarning);
  }
  if (s.in.environment.water_evaporation)
    restore::set_water_evaporation_environment(game.setup,
                                               Shared<BooleanAttribute>::make(*s.in.environment.water_evaporation));

  // A failed read ends the opening here, unlike the world spawn below.
  restore::restore_singleplayer_uuid(game.opening_rules, LOAM_TRY(level_dat::read_singleplayer_uuid_ints(world)));

  // Only an unreadable spawn is tolerated. One that was read but that the game refuses ends the
  // opening.
  Result<RespawnPoint> spawn = level_dat::read_world_spawn(world);
  if (spawn) {
    LOAM_TRY(restore::set_world_spawn(game.driver, std::move(*spawn)));
  } else {
    print_warning("World spawn is unavailable for compass rendering: ", spawn.error());
  }

  LOAM_TRY(report_tables(s.read, TableStep::Registries));

  // Without the tags no heightmaps are prepared, neither here nor for the chunks
  // import_spawn_chunk brings in later.
  if (s.in.heightmap_tags) {
    warn_on_failure(
        spawn_chunks::set_heightmap_tags(game.driver, game.world, game.states, game.heightmap, *s.in.heightmap_tags),
        "Spawn heightmaps are unavailable: ");
    // The chunks the opening already holds get theirs from their blocks; the spawn chunks read later
    // bring their own.
    std::vector<ChunkPos> held;
    // The positions are copied out first so that the loop below does not iterate the chunk map
    // while the preparation is handed the same world.
    for (const auto& [chunk, data] : game.world.world->chunks) held.push_back(chunk);
    // A chunk that fails is warned about by its position and the remaining chunks are still
    // prepared.
    for (const ChunkPos& chunk : held) {
      warn_on_failure(spawn_chunks::prepare_chunk_spawn_heightmaps(game.driver, game.world, game.heightmap, chunk),
                      fmt::format("Could not prepare spawn heightmaps for chunk {}, {}: ", chunk.x, chunk.z));
    }
  }
  return {};
}

// Keeps "nothing there" apart from "could not be read": an empty result becomes an absent slot,
// while a failed read becomes a wanted one, so the failure is not taken for an absence.
template <typename T>
ChunkSideSlot<T> side_slot(session_loaders::SessionChunk<T> read) {
  if (std::holds_alternative<std::monostate>(read)) return ChunkSideSlot<T>::absent();
  if (std::holds_alternative<session_loaders::ReadFailed>(read)) return ChunkSideSlot<T>::wanted();
  return ChunkSideSlot<T>{ChunkSideSlot<T>::State::Present, std::get<Shared<T>>(std::move(read))};
}

// Reads, decodes and imports one chunk the spawn search asked for.
Result<void> import_spawn_chunk(Series& s, ChunkPos chunk) {
  // Fatal are a document that cannot be read, is missing or does not decode, and a chunk the game
  // refuses. The entities, points of interest and heightmaps are side data whose failures do not
  // stop the import.
  const WorldHandle& world = s.world;
  std::optional<ChunkDocument> document = LOAM_TRY(with_context(storage::load_chunk(world, chunk.x, chunk.z), [&] {
    return fmt::format("cannot read initial spawn chunk {}, {}", chunk.x, chunk.z);
  }));
  if (!document)
    return fail(fmt::format("initial spawn chunk {}, {} is missing and cannot yet be generated", chunk.x, chunk.z));
  // Shared because two readers need it: the batch decodes from it, and the heightmap preparation
  // below reads the same document again.
  Shared<ChunkDocument> shared = Shared<ChunkDocument>::make(std::move(*document));
  ChunkBatch batch;
  batch.center_x = chunk.x;
  batch.center_z = chunk.z;
  batch.documents.emplace(chunk, shared);
  LoadedWorld decoded = LOAM_TRY(chunk_nbt::decode_chunk(batch, world, *s.in.defaults));
  EntitySlot entities = side_slot(session_loaders::load_session_entity_chunk(world, chunk.x, chunk.z));
  session_loaders::SessionChunk<PoiChunk> poi_read = session_loaders::load_session_poi_chunk(world, chunk.x, chunk.z);
  std::optional<PoiSlot> poi;
  // A failed read leaves the optional empty instead of making a wanted slot as it does for the
  // entities, so the import can tell three cases apart: no answer, absent and present.
  if (!std::holds_alternative<session_loaders::ReadFailed>(poi_read)) poi = side_slot(std::move(poi_read));
  std::optional<SpawnHeightmaps> heightmaps;
  if (s.in.heightmap_tags) {
    // The upper bound is one past the highest layer: a min_y of -64 and a height of 384 give -64
    // and 320, with 319 the top layer.
    heightmaps = session_loaders::value_or_warn(
        s.services.prepare_chunk_heightmaps(*shared, decoded, s.in.min_y, s.in.min_y + s.in.height,
                                            **s.in.heightmap_tags),
        fmt::format("Could not prepare spawn heightmaps for chunk {}, {}: ", chunk.x, chunk.z));
  }
  LOAM_TRY(spawn_chunks::take_initial_spawn_chunk(SpawnChunkImport(s.game), chunk.x, chunk.z, decoded,
                                                  std::move(entities), std::move(poi), std::move(heightmaps)));
  // Counted only once the game has taken the chunk.
  ++s.spawn_chunks;
  return {};
}

constexpr std::string_view kSpawnSearchContext = "cannot determine a safe initial player spawn";

// Runs the search as a dialogue: each call answers with a position, which ends it, with a request
// to be called again, or with a chunk it needs. The chunk is imported into the game and the search
// is called afresh, finding it there.
Result<std::array<double, 3>> search_spawn(Series& s) {
  while (true) {
    Result<SpawnAnswer> answer = set_initial_player_spawn(RespawnRecords(s.game));
    if (!answer) return std::unexpected(std::move(answer).error().context(std::string(kSpawnSearchContext)));
    if (const auto* position = std::get_if<std::array<double, 3>>(&*answer)) return *position;
    if (std::holds_alternative<SpawnAskAgain>(*answer)) continue;
    // The last alternative left after the two checks above. A further kind of answer needs its own
    // branch before this line, since std::get throws on a mismatch.
    const ChunkPos chunk = std::get<ChunkPos>(*answer);
    // A chunk asked for again once it is in the game would only loop.
    if (restore::has_loaded_chunk(BlockReads(s.game), chunk.x, chunk.z)) {
      return std::unexpected(
          Error::msg(fmt::format("spawn search asked again for loaded chunk {}, {}", chunk.x, chunk.z))
              .context(std::string(kSpawnSearchContext)));
    }
    LOAM_TRY(import_spawn_chunk(s, chunk));
  }
}

// A saved player returns early with the saved position and motion. Only a new player sets up the
// world respawn, searches for a place and gets a fresh inventory.
Result<void> place_player(Series& s) {
  LoadedGame& game = s.game;
  const IVec3 origin = s.in.origin;
  if (s.in.player != nullptr) {
    // The game's x and z count from the origin while y is kept as saved: a saved x of 1000.5 with
    // an origin x of 992 becomes 8.5.
    const std::array<double, 3> position{s.in.saved_position[0] - origin.x, s.in.saved_position[1],
                                         s.in.saved_position[2] - origin.z};
    const PlayerMotion motion =
        LOAM_TRY(with_context(player_data::read_motion(s.in.player->tag), "cannot read saved player motion"));
    return restore::restore_player_motion(game.player, game.driver, position, motion);
  }
  // The caller must supply a spawn start whenever it supplies no saved player, as it is
  // dereferenced unchecked.
  const WorldSpawnStart& start = *s.in.spawn_start;
  const std::int32_t game_type = LOAM_TRY(level_dat::read_game_type(s.world));
  const bool exact = game_mode::from_saved(game_type) == GameMode::Adventure;
  // An unknown ceiling counts as one, so outside adventure mode the opening is refused unless the
  // dimension is known to have none. Adventure mode passes because its search stays in the spawn
  // column.
  if (!exact && s.in.has_ceiling.value_or(true)) return fail("cannot determine the world spawn in this dimension yet");
  // The world respawn, the cleared saved respawn, the border and the walk flag all have to be in
  // the game before search_spawn, because set_initial_player_spawn is handed only the game's
  // records.
  LOAM_TRY(restore::set_world_respawn(game.driver, game.setup, game.world,
                                      WorldRespawn{start.spawn, s.in.rules.respawn_radius, 20.0f}));
  LOAM_TRY(restore::clear_saved_respawn(game.survival, game.driver, game.setup));
  game.spawn_respawn.world_border = start.border;
  // An exact spawn keeps the world spawn's column; the search then only finds free space in it.
  game.spawn_respawn.walk_disabled = exact;
  const std::array<double, 3> position = LOAM_TRY(search_spawn(s));
  // The position from the search is used as returned, without the origin shift a saved position
  // gets, and a new player starts with default motion.
  LOAM_TRY(restore::restore_player_motion(game.player, game.driver, position, PlayerMotion{}));
  restore::replace_inventory(game, PlayerInventory::make());
  return {};
}

// Wraps the members of one tag as a set that holds just that tag beside the full list of block
// ids. The tag text must be a valid id, since the parse result is dereferenced unchecked; the
// callers pass literals.
Shared<BlockTagSet> one_tag_set(const IdTextSet& block_ids, std::string_view tag, IdTextSet members) {
  BlockTagSet set;
  set.block_ids = block_ids;
  set.tags.emplace(*ResourceId::parse(tag), std::move(members));
  return Shared<BlockTagSet>::make(std::move(set));
}

// Stops at the first text that does not parse and returns its error, not a partial set.
Result<TagIdSet> parse_tag_ids(std::initializer_list<std::string_view> texts) {
  TagIdSet ids;
  for (std::string_view text : texts) ids.insert(LOAM_TRY(ResourceId::parse(text)));
  return ids;
}

// Game mode, flight, permissions, the seed, the block-state ids and the block tags, the rule values.
Result<void> restore_rules_and_tags(Series& s) {
  LoadedGame& game = s.game;
  const WorldHandle& world = s.world;
  const GameRules& rules = s.in.rules;
  // Null for a new player; the mode then comes from the level alone and the flight block below is
  // skipped.
  const NbtTag* player = s.in.player != nullptr ? &s.in.player->tag : nullptr;

  // Runs after place_player, when the game also holds the chunks the spawn search imported.
  LOAM_TRY(restore::publish_initial_weather_terrain(game.driver, game.setup, game.world, game.restores));

  const std::int32_t level_type = LOAM_TRY(level_dat::read_game_type(world));
  const std::optional<GameMode> player_mode =
      player != nullptr ? player_data::read_game_type(*player) : std::optional<GameMode>();
  const GameMode mode = world_opening::game_mode_of(level_type, player_mode);
  restore::set_game_mode(game.driver, game.setup, game.player, game.survival, mode);

  // Saved flight speed, walking speed and flight state are read only for a saved creative or
  // spectator player. In other modes the saved values are ignored, so a bad flight speed there
  // cannot end the opening.
  if (game_mode::is_creative_or_spectator(mode) && player != nullptr) {
    const float flight =
        LOAM_TRY(with_context(player_data::read_flight_speed(*player), "cannot read saved player flight speed"));
    LOAM_TRY(restore::restore_flight_speed(game.player, game.driver, flight));
    LOAM_TRY(restore::restore_walking_speed(game.player, game.driver, LOAM_TRY(player_data::read_walk_speed(*player))));
    LOAM_TRY(restore::restore_flight_state(game.player, game.driver, player_data::read_flying(*player)));
  }

  restore::set_commands_allowed(game.restores, game.setup, LOAM_TRY(level_dat::read_allow_commands(world)));
  // Passed as a flag and a value, so a world whose seed is 0 differs from one without a seed.
  restore::set_world_seed(game.restores, s.in.world_seed.has_value(), s.in.world_seed.value_or(0));

  // A failure met while reading the block tags, before the game was created, ends the opening only
  // here.
  LOAM_TRY(report_tables(s.read, TableStep::BlockTags));

  restore::apply_rule_values(game.phases, game.opening_rules, rules.natural_health_regeneration,
                             static_cast<std::uint8_t>(s.in.difficulty.difficulty), rules.random_tick_speed);
  game.survival.fall_damage_rule = rules.fall_damage;
  // Packs three rules into one word at bits 0, 8 and 16. Keeping the inventory and showing death
  // messages without immediate respawn gives 1 + 0 + 65536 = 65537, or 0x10001. The order must
  // match what set_death_rules unpacks.
  restore::set_death_rules(game.driver, game.restores, game.survival,
                           static_cast<std::uint32_t>(rules.keep_inventory) |
                               (static_cast<std::uint32_t>(rules.immediate_respawn) << 8) |
                               (static_cast<std::uint32_t>(rules.show_death_messages) << 16));
  return {};
}

// Every saved attribute of the player, read and restored in turn.
Result<void> restore_saved_player(Series& s) {
  // Steps depend on earlier ones, above all on the inventory. Most failures end the opening with a
  // context naming the attribute; unreadable luck, saved respawn or world respawn only warn.
  LoadedGame& game = s.game;
  const NbtTag& player = s.in.player->tag;

  const PlayerExperience experience = player_data::read_experience(player);
  restore::restore_experience(game.survival, game.driver, experience.progress, experience.level, experience.total);
  restore::restore_score(game.survival, game.driver, player_data::read_score(player));
  restore::restore_health_and_food(
      game.driver, game.setup, game.survival,
      LOAM_TRY(with_context(player_data::read_health_and_food(player, s.in.difficulty.hardcore ? 1 : 0),
                            "cannot read saved player health and food")));
  // Has to come before the oxygen and armor steps, which are handed game.inventory to evaluate the
  // equipment in it.
  LOAM_TRY(with_context(restore::restore_player_data(game, *s.in.player), "cannot read saved player inventory"));

  BreathingEffects breathing =
      LOAM_TRY(with_context(player_data::read_breathing_effects(player), "cannot read saved breathing effects"));
  const AttributeInstance oxygen =
      LOAM_TRY(with_context(player_data::read_oxygen_attribute(player), "cannot read saved oxygen attribute"));
  // read_registries only kept this error aside. It becomes fatal here because the equipment steps
  // that follow need the enchantments; a new player does not pass this check.
  if (!game.installed.enchantments)
    return std::unexpected(s.read.enchantments_error.context("cannot load enchantments from the active data packs"));
  LOAM_TRY(with_context(restore::restore_breathing_state(game.driver, game.player, game.survival, game.inventory,
                                                         game.installed, std::move(breathing), oxygen),
                        "cannot evaluate oxygen equipment"));

  const auto [armor, toughness] =
      LOAM_TRY(with_context(player_data::read_armor_attributes(player), "cannot read saved armor attributes"));
  LOAM_TRY(with_context(restore::apply_armor_equipment(game.driver, game.player, game.survival, game.inventory,
                                                       game.installed, armor, toughness),
                        "cannot evaluate armor equipment"));

  // Read here but applied only in configure_fall_damage further down, together with the active
  // effects. Moving the read would change which error is reported first when several attributes
  // are bad.
  auto fall = LOAM_TRY(with_context(player_data::read_fall_attributes(player), "cannot read saved fall attributes"));

  AttributeInstance bounciness =
      LOAM_TRY(with_context(player_data::read_bounciness(player), "cannot read saved bounciness"));
  LOAM_TRY(
      with_context(restore::restore_bounciness(game.player, std::move(bounciness)), "cannot restore saved bounciness"));
  AttributeInstance jump =
      LOAM_TRY(with_context(player_data::read_jump_strength(player), "cannot read saved jump strength"));
  LOAM_TRY(
      with_context(restore::restore_jump_strength(game.player, std::move(jump)), "cannot restore saved jump strength"));
  AttributeInstance gravity = LOAM_TRY(with_context(player_data::read_gravity(player), "cannot read saved gravity"));
  LOAM_TRY(with_context(
      restore::restore_gravity(game.player, game.driver, std::move(gravity), player_data::read_no_gravity(player)),
      "cannot restore saved gravity"));
  AttributeInstance water = LOAM_TRY(
      with_context(player_data::read_water_movement_efficiency(player), "cannot read saved water movement efficiency"));
  LOAM_TRY(with_context(restore::restore_water_movement_efficiency(game.player, game.driver, std::move(water)),
                        "cannot restore saved water movement efficiency"));
  AttributeInstance movement =
      LOAM_TRY(with_context(player_data::read_movement_efficiency(player), "cannot read saved movement efficiency"));
  LOAM_TRY(with_context(restore::restore_movement_efficiency(game.player, game.driver, std::move(movement)),
                        "cannot restore saved movement efficiency"));
  player_data::MiningAttributes mining =
      LOAM_TRY(with_context(player_data::read_mining_attributes(player), "cannot read saved mining attributes"));
  LOAM_TRY(with_context(restore::restore_mining_attributes(game.player, game.driver, std::move(mining)),
                        "cannot restore saved mining attributes"));
  ActiveEffects fall_effects =
      LOAM_TRY(with_context(player_data::read_active_effects(player), "cannot read saved fall effects"));
  // Takes both fall attributes and the effects by move, so none of the three can be used after
  // this call.
  LOAM_TRY(with_context(
      restore::configure_fall_damage(game.driver, game.player, game.survival, game.ticks, game.installed,
                                     std::move(fall.first), std::move(fall.second), std::move(fall_effects)),
      "cannot configure fall damage"));

  // Only unreadable luck is tolerated, at the cost of the loot that depends on it. Luck that was
  // read but that the game refuses ends the opening.
  Result<AttributeInstance> luck = player_data::read_luck(player);
  if (!luck) {
    print_warning("Luck-dependent chest loot is unavailable: ", luck.error());
  } else {
    LOAM_TRY(
        with_context(restore::restore_luck(game.player, game.driver, std::move(*luck)), "cannot restore saved luck"));
  }
  AttributeInstance speed =
      LOAM_TRY(with_context(player_data::read_movement_speed(player), "cannot read saved movement speed"));
  LOAM_TRY(with_context(restore::restore_movement_speed(game.player, game.driver, std::move(speed)),
                        "cannot restore saved movement speed"));
  AttributeInstance attack =
      LOAM_TRY(with_context(player_data::read_attack_speed(player), "cannot read saved attack speed"));
  LOAM_TRY(with_context(restore::restore_attack_speed(game.player, game.driver, std::move(attack)),
                        "cannot restore saved attack speed"));

  // Left empty when the game has no dimension id or carries the marker for an unregistered
  // dimension, so that marker is not passed on as a type.
  std::optional<std::string> snapshot_type;
  if (game.installed.dimension_id && **game.installed.dimension_id != session_loaders::kUnregisteredDimension)
    snapshot_type = **game.installed.dimension_id;
  Result<session_loaders::SavedRespawnAnswer> saved =
      session_loaders::load_saved_respawn(*s.in.player, s.world, s.in.inline_type, s.resources, snapshot_type);
  // Four outcomes: an error warns and leaves the records as they are, an empty answer clears the
  // saved respawn, a record restores it, and any other alternative changes nothing.
  if (!saved) {
    print_warning("Saved respawn is unavailable: ", saved.error());
  } else if (std::holds_alternative<std::monostate>(*saved)) {
    LOAM_TRY(restore::clear_saved_respawn(game.survival, game.driver, game.setup));
  } else if (auto* record = std::get_if<session_loaders::SavedRespawnRecord>(&*saved)) {
    LOAM_TRY(restore::restore_saved_respawn(game.driver, game.setup, game.survival, game.restores,
                                            std::move(record->respawn)));
    // The border and tags belong to the restored respawn and are set only after the game has
    // accepted it.
    game.spawn_respawn.respawn_border = record->border;
    game.spawn_respawn.respawn_registry = record->tags;
  }

  // The level's game type decides here, not the mode worked out from the player's own data in
  // restore_rules_and_tags.
  const std::int32_t game_type = LOAM_TRY(level_dat::read_game_type(s.world));
  Result<std::optional<session_loaders::WorldRespawnRecord>> world_respawn = session_loaders::load_world_respawn(
      s.world, game_mode::from_saved(game_type), s.in.has_ceiling, s.in.player, s.in.rules);
  if (!world_respawn) {
    print_warning("World respawn is unavailable: ", world_respawn.error());
  } else if (*world_respawn) {
    // An empty answer, unlike an error, passes without a warning, and the world respawn stays
    // untouched.
    LOAM_TRY(restore::set_world_respawn(game.driver, game.setup, game.world, (*world_respawn)->respawn()));
    game.spawn_respawn.world_border = (*world_respawn)->border;
    // The counterpart of the flag place_player sets for a new player in adventure mode.
    game.spawn_respawn.walk_disabled = (*world_respawn)->exact_spawn;
  }
  return {};
}

// Runs after the game mode and rules are in place. A new player gets default health and food with
// just the hardcore flag taken from the world, plus an identity that goes back to the caller in
// BuiltGame.
Result<void> restore_player_state(Series& s) {
  LoadedGame& game = s.game;
  if (s.in.player == nullptr) {
    LOAM_TRY(restore::begin_new_player(game.player, game.driver));
    HealthAndFood start;
    start.hardcore = s.in.difficulty.hardcore ? 1 : 0;
    restore::restore_health_and_food(game.driver, game.setup, game.survival, start);
    s.new_identity = LOAM_TRY(restore::init_player_identity(game));
    return {};
  }
  return restore_saved_player(s);
}

// The tables themselves entered the game at its creation. What is left is to write their lines,
// raise a fatal failure and apply the drop and source conversion rules.
Result<void> restore_tables(Series& s) {
  LoadedGame& game = s.game;
  LOAM_TRY(report_tables(s.read, TableStep::LootAndRecipes));
  const GameRules& rules = s.in.rules;
  restore::apply_drop_rules(game.restores, game.scheduled, game.opening_rules, rules.block_drops, rules.entity_drops,
                            rules.water_source_conversion, rules.lava_source_conversion);
  return {};
}

// ---- The world's tables, read before the game exists ----

void warn(TableStepReport& report, std::string_view text, const Error& error) {
  // Stores the line where print_warning would write it at once: the tables are read ahead of the
  // steps that tell about them.
  report.lines.push_back(fmt::format("{}{}", text, error.to_string()));
}

// Shows the first kMaxIssueLines issues at most and adds no line for the rest, so one broken pack
// cannot flood the output.
void issue_lines(TableStepReport& report, std::string_view prefix, std::span<const std::string> issues) {
  const std::size_t shown = std::min(issues.size(), session_loaders::kMaxIssueLines);
  for (std::size_t i = 0; i < shown; ++i) report.lines.push_back(fmt::format("{}{}", prefix, issues[i]));
}

// One resolved tag as a tag set of its own, or its warning.
std::optional<Shared<BlockTagSet>> single_tag_or_warn(TableStepReport& report, Result<IdTextSet> resolved,
                                                      const IdTextSet& block_ids, std::string_view tag,
                                                      std::string_view warning) {
  if (!resolved) {
    warn(report, warning, resolved.error());
    return std::nullopt;
  }
  return one_tag_set(block_ids, tag, std::move(*resolved));
}

// A failure leaves the table empty and adds one line to the step's report; it does not set the
// step's failure, so the opening goes on without that table.
template <typename T>
std::optional<Shared<T>> shared_or_warn(TableStepReport& report, Result<T> read, std::string_view warning) {
  if (!read) {
    warn(report, warning, read.error());
    return std::nullopt;
  }
  return Shared<T>::make(std::move(*read));
}

// Has no fatal case: whatever cannot be read stays empty.
void read_time_tables(OpeningTables& out, const GameInputs& in) {
  const GameResources& resources = *in.resources;
  WorldTables& tables = out.tables;
  TableStepReport& report = out.reports[static_cast<std::size_t>(TableStep::TimeTables)];
  // Kept whole in the result, error included, because restore_world_tables later needs the
  // document and the states. The definitions below are therefore copied from it, not moved.
  out.clocks = [&]() -> Result<session_loaders::WorldClocksSet> {
    std::optional<NbtRoot> document = LOAM_TRY(world_clocks::read_document(*in.world_handle));
    return session_loaders::load_world_clocks(resources, std::move(document));
  }();
  if (out.clocks) tables.world_clock_definitions = Shared<TimelineIdSet>::make(out.clocks->registered);
  if (in.environment.clock) {
    tables.dimension_id = in.environment.clock->name;
    tables.default_clock = in.environment.clock->default_clock;
  }
  tables.time_markers = shared_or_warn(report, time_markers::load(resources), "Time markers are unavailable: ");
  tables.timelines = shared_or_warn(report, timelines::load_definitions(resources), "Timelines are unavailable: ");
}

void read_registries(OpeningTables& out, const GameResources& resources) {
  WorldTables& tables = out.tables;
  TableStepReport& report = out.reports[static_cast<std::size_t>(TableStep::Registries)];
  Result<EnchantmentRegistry> enchantments = enchantment_json::load_all(resources);
  if (enchantments) {
    tables.enchantments = Shared<EnchantmentRegistry>::make(std::move(*enchantments));
  } else {
    // Not set as the step's failure, since it is fatal only where a saved player's equipment has
    // to be evaluated.
    out.enchantments_error = enchantments.error();
  }
  Result<ItemRegistry> items = resources.item_registry();
  if (items) {
    tables.item_registry = Shared<ItemRegistry>::make(std::move(*items));
    // The enchantment error is told as missing damage rules, and only when the items themselves
    // loaded. If both fail, just the item registry line appears.
    if (!tables.enchantments) warn(report, "Item damage rules are unavailable: ", out.enchantments_error);
  } else {
    warn(report, "Item registry is unavailable: ", items.error());
  }
  tables.entity_collision_registry =
      shared_or_warn(report, resources.entity_types(), "Spawn entity collision registry is unavailable: ");
}

// The block-state ids and the block tags, in the order the opening has always resolved them; the ids
// and the mining tags are needed to play at all.
void read_block_tags(OpeningTables& out, const GameResources& resources) {
  WorldTables& tables = out.tables;
  TableStepReport& report = out.reports[static_cast<std::size_t>(TableStep::BlockTags)];
  Result<std::set<std::string>> listed =
      with_context(resources.client_archive().blockstate_ids(), kBlockstateIdsContext);
  // Each resolver below needs the ids, so without them nothing more is read. read_world_tables
  // sees this failure and skips the loot as well.
  if (!listed) {
    report.failure = listed.error();
    return;
  }
  const IdTextSet block_ids(std::make_move_iterator(listed->begin()), std::make_move_iterator(listed->end()));
  // Gets a copy, because block_ids is still passed to every resolver that follows.
  tables.blockstate_asset_ids = Shared<IdTextSet>::make(block_ids);
  const BlockTagFiles files(resources);

  tables.climbable_tag = single_tag_or_warn(report, single_tag::resolve_climbable(files, block_ids), block_ids,
                                            "voxelmoor:climbable", "Movement climbable tag is unavailable: ");
  {
    // The events and the blocks stand or fall together: one failed half leaves the whole vibration
    // table empty with a single warning.
    Result<std::pair<VibrationGameEventTags, VibrationTags>> vibrations =
        [&]() -> Result<std::pair<VibrationGameEventTags, VibrationTags>> {
      VibrationGameEventTags events =
          LOAM_TRY(vibration_tags::resolve_game_events(resources, game_events::game_event_table()));
      VibrationTags blocks = LOAM_TRY(vibration_tags::resolve(files, block_ids));
      return std::pair{std::move(events), std::move(blocks)};
    }();
    tables.vibration_tags = shared_or_warn(report, std::move(vibrations), "Vibration tags are unavailable: ");
  }
  // This tag goes in through add_fluid_block_tag instead of being assigned to a field of its own.
  if (std::optional<Shared<BlockTagSet>> fluid =
          single_tag_or_warn(report, fluid_tags::resolve_washed_away(files, block_ids), block_ids,
                             "voxelmoor:washed_away_by_fluids", "Fluid block tag is unavailable: ")) {
    world_tables::add_fluid_block_tag(tables, std::move(*fluid));
  }

  // One of the fatal steps: the tags after it are not resolved when it fails, while warnings
  // gathered before it remain in the report.
  Result<MiningTags> mining = with_context(mining_tags::resolve(files, block_ids), kMiningTagsContext);
  if (!mining) {
    report.failure = mining.error();
    return;
  }
  tables.mining_tags = Shared<MiningTags>::make(std::move(*mining));

  tables.falling_block_fire_tag = single_tag_or_warn(report, fire_tags::resolve(files, block_ids), block_ids,
                                                     "voxelmoor:fire", "Falling-block fire tag is unavailable: ");
  Result<TagIdSet> leaf_support = parse_tag_ids({"voxelmoor:prevents_nearby_leaf_decay"});
  Result<TagIdSet> fence_tags =
      parse_tag_ids({"voxelmoor:fences", "voxelmoor:wooden_fences", "voxelmoor:shulker_boxes"});
  if (!leaf_support || !fence_tags) {
    // When both parses failed, the leaf support error is the one reported.
    report.failure = leaf_support ? fence_tags.error() : leaf_support.error();
    return;
  }
  // From here on nothing is fatal; each tag that cannot be had leaves its own table empty and adds
  // its own line.
  tables.leaf_support_tag = shared_or_warn(report, block_tags::check_registry_ids(files, block_ids, *leaf_support),
                                           "Leaf support tag is unavailable: ");
  tables.fence_connection_tags = shared_or_warn(report, block_tags::check_registry_ids(files, block_ids, *fence_tags),
                                                "Fence connection tags are unavailable: ");
  tables.bounce_suppression_tag =
      single_tag_or_warn(report, single_tag::resolve_suppresses_bounce(files, block_ids), block_ids,
                         "voxelmoor:suppresses_bounce", "Bounce suppression tag is unavailable: ");
  tables.farmland_maintenance_tag =
      single_tag_or_warn(report, single_tag::resolve_maintains_farmland(files, block_ids), block_ids,
                         "voxelmoor:maintains_farmland", "Farmland maintenance tag is unavailable: ");
  tables.crop_soil_tag = single_tag_or_warn(report, single_tag::resolve_grows_crops(files, block_ids), block_ids,
                                            "voxelmoor:grows_crops", "Crop soil tag is unavailable: ");
  tables.crop_support_tag = single_tag_or_warn(report, single_tag::resolve_supports_crops(files, block_ids), block_ids,
                                               "voxelmoor:supports_crops", "Crop support tag is unavailable: ");
  tables.snow_support_tags =
      shared_or_warn(report, snow_tags::resolve(files, block_ids), "Snow support tags are unavailable: ");
  tables.snowy_block_tag = single_tag_or_warn(report, snow_tags::resolve_snowy(files, block_ids), block_ids,
                                              "voxelmoor:snow", "Snowy block tag is unavailable: ");
  tables.bubble_column_tags =
      shared_or_warn(report, BubbleColumnTags::resolve(files, block_ids), "Bubble-column block tags are unavailable: ");
}

// Recipes, the tools' block transformations and the loot; all but the chest loot are needed to play.
void read_loot_and_recipes(OpeningTables& out, const GameResources& resources) {
  // The order is forced by the data: the block loot needs the tool transformations, and the chest
  // loot needs the block loot.
  WorldTables& tables = out.tables;
  TableStepReport& report = out.reports[static_cast<std::size_t>(TableStep::LootAndRecipes)];
  Result<RecipeSet> recipes = with_context(recipes::load_all(resources), "cannot load crafting recipes");
  if (!recipes) {
    report.failure = recipes.error();
    return;
  }
  // Problems with single recipes are only listed and the remaining set is used. This has to come
  // before the set, which holds the problems, is moved into the tables.
  issue_lines(report, "recipe issue: ", recipes->problems);
  tables.recipes = Shared<RecipeSet>::make(std::move(*recipes));

  Result<session_loaders::ToolTransformations> tools =
      with_context(session_loaders::load_tool_transformations(resources), "cannot load tool block transformations");
  if (!tools) {
    report.failure = tools.error();
    return;
  }
  Result<BlockLootTables> loot =
      with_context(session_loaders::load_block_interaction_loot(resources, *tools), "cannot load block loot tables");
  if (!loot) {
    report.failure = loot.error();
    return;
  }
  // Like the recipe issues, these are read before the loot that holds them is moved away below.
  issue_lines(report, "loot issue: ", loot->messages);
  // The block loot has just read its own documents: the chest loot passes over them.
  tables.chest_loot_tables =
      shared_or_warn(report, loot_tables::load_for_session(resources, *loot), "Chest loot is unavailable: ");
  // Moved last, as both the issue lines and the chest loot above still read it.
  tables.block_loot_tables = Shared<BlockLootTables>::make(std::move(*loot));
  for (std::size_t kind = 0; kind < tools->size(); ++kind) tables.tool_transformations[kind] = (*tools)[kind];
}

}  // namespace

// Needs no game and writes nothing itself: each message waits in its step's report. The input is
// only read, so its world is still whole for the creation of the game.
OpeningTables read_world_tables(const GameInputs& in) {
  const GameResources& resources = *in.resources;
  OpeningTables out;
  // Without the water tag the mask keeps its default and the opening goes on with a warning.
  Result<IdTextSet> water = tags::require_fluid_tag(resources, "voxelmoor:water");
  if (water) {
    out.tables.farmland_water_mask = world_tables::farmland_water_mask(*water);
  } else {
    warn(out.reports[static_cast<std::size_t>(TableStep::FarmlandWater)],
         "Farmland water fluid tag is unavailable: ", water.error());
  }
  read_time_tables(out, in);
  read_registries(out, resources);
  read_block_tags(out, resources);
  // A failure there ends the opening before the rest is wanted.
  if (!out.reports[static_cast<std::size_t>(TableStep::BlockTags)].failure) read_loot_and_recipes(out, resources);
  return out;
}

// The table read comes first because the game is created with its tables. From then on each step
// works on the same game, and the first error drops the half-built game and is returned.
Result<BuiltGame> build_loaded_game(GameInputs in, const OpeningServices& services) {
  OpeningTables read = read_world_tables(in);
  std::vector<ChunkPos> initial_chunks;
  // Collected before the world is moved into the game on the next statement; the tick ordering
  // needs to know which chunks were there at the start.
  for (const auto& entry : in.world.chunks) initial_chunks.push_back(entry.first);
  LoadedGame game = LOAM_TRY(LoadedGame::create(std::move(in.world), in.origin, in.min_y, in.min_y + in.height,
                                                in.start, std::move(read.tables)));

  WorldStateInputs state;
  state.world = in.world_handle;
  state.resources = in.resources;
  state.rules = &in.rules;
  state.world_seed = in.world_seed;
  state.has_skylight = in.has_skylight;
  state.has_ceiling = in.has_ceiling;
  state.saved_dimensions = in.saved_dimensions;
  state.initial_chunks = std::move(initial_chunks);
  // This step's lines are told by restore_world_state, so no report_tables call asks for them.
  state.table_lines = read.reports[static_cast<std::size_t>(TableStep::FarmlandWater)].lines;
  const std::uint8_t weather_mode = LOAM_TRY(restore_world_state(game, services, state));

  // Made only after the world state is restored, so the steps below can rely on the time, the sky
  // light and the weather being set.
  Series series{game, services, in, *in.world_handle, *in.resources, read};
  LOAM_TRY(restore_world_tables(series, weather_mode));
  // Has to precede restore_player_state: for a new player the world respawn and the position come
  // from here, and that later step only adds health, food and an identity.
  LOAM_TRY(place_player(series));
  LOAM_TRY(restore_rules_and_tags(series));
  LOAM_TRY(restore_player_state(series));
  LOAM_TRY(restore_tables(series));
  // The last use of the game through the series. The count and the identity are kept in the Series
  // itself, so they can still be read while the game is moved out.
  BuiltGame built{std::move(game), series.spawn_chunks, series.new_identity};
  return built;
}

}  // namespace loam::loaded_game_setup
