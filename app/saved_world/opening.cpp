/*
 * Opens a saved world for play and hands back a prepared session holding the game, its first
 * meshes, a chunk reader, the resources and the sky data. The work is one long sequence in
 * start_play_session: the player or world spawn fixes the dimension and origin, the resources and
 * data packs fix the dimension type, and build_loaded_game turns these inputs into a game that is
 * then meshed. The order matters, because reading the player changes the dimension on the world
 * handle that later reads use. Most failures end the opening, while a few extras, such as the seed
 * or heightmap tags, print a warning and stay unset. Two helpers in the opening namespace derive
 * the sky settings and the chunk loading summary.
 */
#include "app/saved_world/opening.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "app/saved_world/loaded_game_setup.h"
#include "app/saved_world/session_loaders.h"
#include "persistence/chunk_batch.h"
#include "persistence/data_documents.h"
#include "persistence/level_dat.h"
#include "persistence/world_gen.h"
#include "platform/fs.h"
#include "resources/json_record.h"
#include "session/game/state/restore.h"
#include "session/residency/player_data.h"
#include "session/residency/residency_state.h"
#include "session/residency/state_caches.h"

namespace loam::opening {

// The lightmap tracks and bottom level are set even without environment data. The sky light,
// ambient light, horizon and skybox fields then keep the defaults of SkyEnvironment.
SkyEnvironment sky_environment(const std::optional<EnvironmentData>& environment,
                               const std::optional<LightmapTracks>& lightmap_tracks, std::int32_t min_y) {
  SkyEnvironment sky;
  sky.lightmap_tracks = lightmap_tracks;
  sky.bottom_level = min_y;
  if (environment) {
    sky.sky_light_timeline = environment->sky_light;
    sky.ambient_light = environment->ambient_light;
    switch (environment->fog_generator) {
      case GeneratorKind::Normal: sky.horizon = HorizonKind::Normal; break;
      case GeneratorKind::Flat: sky.horizon = HorizonKind::Flat; break;
      case GeneratorKind::Other: sky.horizon = HorizonKind::None; break;
    }
    sky.skybox_end = environment->skybox_end;
    sky.skybox_none = environment->skybox_none;
  }
  return sky;
}

// Gives the summary line once loading around the player has come to rest, and nullopt before that.
// With ten wanted chunks, seven known to the game, two among the terrain retries and one known to
// be absent, it reports 7 loaded and 2 missing; the absent chunk enters neither count.
std::optional<std::string> settled_summary(const ChunkStream& stream, const LoadedGame& game) {
  // With no player chunk there is nothing to judge, and a request in flight or an installed entry
  // still queued means the counts could change.
  if (!stream.player_chunk || !stream.in_flight.empty() || !stream.installed.empty()) return std::nullopt;
  std::size_t loaded = 0, missing = 0;
  for (const ChunkPos& p : stream.wanted_order) {
    // Tested before the retry list, so a chunk found in both counts as loaded.
    if (residency::chunk_known(game.residency, *game.world.world, p)) {
      ++loaded;
    } else if (stream.terrain_retries.contains(p)) {
      ++missing;
    } else if (!stream.known_absent.contains(p)) {
      // A wanted chunk with no outcome yet withholds the whole line, so a partial count is never
      // reported.
      return std::nullopt;
    }
  }
  return fmt::format(kSummaryLine, loaded, missing);
}

}  // namespace loam::opening

namespace loam {

namespace {

using session_loaders::print_warning;

// The dimension type with where it was named: the inline document or the identifier, or neither.
struct ResolvedType {
  DimensionType type;
  // At most one of inline_type and type_id is set. Both stay empty when the type was looked up by
  // the dimension's own identifier.
  std::optional<nlohmann::json> inline_type;
  std::optional<std::string> type_id;
};

// Asks the services where the type is defined, then loads it by inline document, by named
// identifier, or by the world's current dimension. The dimension must therefore already be set on
// the world handle.
Result<ResolvedType> resolve_dimension_type(const OpeningServices& services, const GameResources& resources,
                                            const WorldHandle& world,
                                            const std::optional<std::map<DimensionId, SavedDimensionType>>& saved) {
  const DimensionTypeSource source =
      LOAM_TRY(with_context(services.inline_dimension_type(resources, world.dimension, saved ? &*saved : nullptr),
                            "cannot resolve the world's dimension type"));
  ResolvedType resolved;
  constexpr std::string_view kBoundsContext = "cannot determine dimension bounds for experimental play";
  if (const auto* document = std::get_if<InlineDocument>(&source)) {
    // The same bytes are parsed twice: once into a JSON document kept for the environment and game
    // setup, once into the typed bounds and flags.
    const Bytes& bytes = *document->bytes;
    resolved.inline_type = LOAM_TRY(with_context(json_record::parse_value(bytes), "invalid inline dimension type"));
    resolved.type = LOAM_TRY(with_context(services.parse_dimension_type(bytes), kBoundsContext));
  } else if (const auto* id = std::get_if<TypeIdentifier>(&source)) {
    resolved.type_id = id->text;
    resolved.type = LOAM_TRY(with_context(services.load_dimension_type(resources, id->text), kBoundsContext));
  } else {
    resolved.type =
        LOAM_TRY(with_context(services.dimension_type_for_id(resources, world.dimension.to_string()), kBoundsContext));
  }
  // Checked after all three branches, because the caller subtracts min_y from top_y without
  // testing for their presence.
  if (!resolved.type.bounds_present) return fail("dimension type is missing min_y or height");
  return resolved;
}

// Where the player stands before the game exists: the saved player or the world spawn.
struct OpeningPlayer {
  // On success exactly one of compound and spawn_start is set, and that tells a saved player from
  // a start at the world spawn.
  std::optional<NbtRoot> compound;
  std::array<double, 3> position{};
  world_opening::SavedRotation rotation;
  std::optional<loaded_game_setup::WorldSpawnStart> spawn_start;
};

// Besides returning the start, this sets the dimension on the world handle. A saved player without
// a dimension leaves the handle at the dimension it was opened with.
Result<OpeningPlayer> read_opening_player(const OpeningServices& services, WorldHandle& world) {
  OpeningPlayer opening;
  opening.compound = LOAM_TRY(level_dat::read_player(world));
  if (opening.compound) {
    const NbtTag& player = opening.compound->tag;
    const std::optional<std::array<double, 3>> position = LOAM_TRY(player_data::read_position(player));
    const auto [yaw, pitch] = LOAM_TRY(player_data::read_rotation(player));
    opening.rotation = {yaw, pitch};
    if (std::optional<std::string> dimension = LOAM_TRY(player_data::read_dimension(player)))
      world.set_dimension(LOAM_TRY(DimensionId::parse(*dimension)));
    // A saved player without a position is an error; it does not fall back to the world spawn.
    if (!position) return fail("world has no saved player position and cannot yet be opened");
    opening.position = *position;
    return opening;
  }
  RespawnPoint spawn = LOAM_TRY(with_context(level_dat::read_world_spawn(world), "cannot read world spawn"));
  world.set_dimension(spawn.dimension);
  const WorldBorder border = LOAM_TRY(with_context(world_border::read_document(world), "cannot read world border"));
  // Called for its failure alone: a border the services reject ends the opening before the spawn
  // column is fitted to it.
  LOAM_TRY(services.world_border_bounds(border));
  const auto [x, z] = LOAM_TRY(services.spawn_column_within_border(spawn.x, spawn.z, border));
  // Adding 0.5 puts the player in the middle of the column, so x = -3 becomes -2.5. The height is
  // used as saved.
  opening.position = {static_cast<double>(x) + 0.5, static_cast<double>(spawn.y), static_cast<double>(z) + 0.5};
  opening.rotation = {spawn.yaw, spawn.pitch};
  // The spawn is moved here, so its coordinates and rotation have to be read before this line.
  opening.spawn_start = loaded_game_setup::WorldSpawnStart{std::move(spawn), border, opening.position};
  return opening;
}

}  // namespace

Result<std::unique_ptr<PreparedPlaySession>> start_play_session(const std::filesystem::path& world_folder,
                                                        const std::filesystem::path& game_folder,
                                                        std::span<const std::filesystem::path> packs,
                                                        const PlaySessionRequest& request,
                                                        std::optional<Shared<GuiAssets>> gui_assets) {
  return start_play_session(world_folder, game_folder, packs, request, std::move(gui_assets), default_opening_services());
}

Result<std::unique_ptr<PreparedPlaySession>> start_play_session(const std::filesystem::path& world_folder,
                                                        const std::filesystem::path& game_folder,
                                                        std::span<const std::filesystem::path> packs,
                                                        const PlaySessionRequest& request,
                                                        std::optional<Shared<GuiAssets>> gui_assets,
                                                        const OpeningServices& services) {
  // Everything built here is owned by this frame until the prepared world is assembled, so any failure
  // releases the world's lock, the resources and the partial game on the way out.
  const DimensionId opening_dimension = LOAM_TRY(DimensionId::parse(opening::kOpeningDimension));
  WorldHandle world = LOAM_TRY(WorldHandle::open_for_play(world_folder, opening_dimension));
  // Must come before the chunk decode and the dimension type lookup, since both use the dimension
  // it sets on the handle.
  OpeningPlayer player = LOAM_TRY(read_opening_player(services, world));

  const std::int32_t chunk_x = world_opening::origin_chunk_coordinate(player.position[0]);
  const std::int32_t chunk_z = world_opening::origin_chunk_coordinate(player.position[2]);

  GameResources resources = LOAM_TRY(GameResources::open(GameFolder{game_folder}));
  // Read before the packs are opened below, so those packs have no part in these defaults.
  const BlockStateDefaults defaults = LOAM_TRY(session_loaders::load_vanilla_block_defaults(resources));

  ChunkBatch empty;
  empty.center_x = chunk_x;
  empty.center_z = chunk_z;
  LoadedWorld initial = LOAM_TRY(chunk_nbt::decode_chunk(empty, world, defaults));

  std::optional<std::int64_t> seed;
  if (Result<std::optional<std::int64_t>> read = world_gen::read_seed(world); read) {
    // A successful read may still hold no seed. That case passes without a warning and, like a
    // failed read, leaves zoom_seed as the decoded world had it.
    seed = *read;
  } else {
    print_warning("Cannot read the world seed for biome colors: ", read.error());
  }
  if (seed) initial.zoom_seed = LoadedWorld::hashed_seed(seed);

  // The origin is the block corner of the player's chunk at height 0: chunk (2, -1) gives (32, 0,
  // -16).
  const IVec3 origin{chunk_x * 16, 0, chunk_z * 16};
  const PlayerPlacement start =
      world_opening::player_start(player.position[0], player.position[1], player.position[2], player.rotation, origin);

  // Packs are opened in the order given, and the world's data packs are installed after them. Both
  // happen before the dimension type is resolved from the resources.
  for (const std::filesystem::path& pack : packs) LOAM_TRY(resources.open_pack(pack));
  const level_dat::DataPackSelection selection = LOAM_TRY(level_dat::read_data_packs(world));
  const std::vector<std::string> pack_texts = LOAM_TRY(resources.install_data_packs(
      world.path, WorldDataPacks{selection.enabled, selection.disabled, selection.enabled_features}));

  const std::optional<std::map<DimensionId, SavedDimensionType>> saved_dimensions =
      LOAM_TRY(with_context(world_gen::read_dimension_types(world), "cannot read saved dimension mappings"));
  const ResolvedType type = LOAM_TRY(resolve_dimension_type(services, resources, world, saved_dimensions));
  const std::int32_t min_y = type.type.min_y;
  // For example, min_y = -64 and top_y = 320 give a height of 384.
  const std::int32_t height = type.type.top_y - type.type.min_y;

  GameRules rules = LOAM_TRY(with_context(game_rules::read_document(world), "cannot load world game rules"));
  const level_dat::DifficultySettings difficulty =
      LOAM_TRY(with_context(level_dat::read_difficulty_settings(world), "cannot load world difficulty"));

  std::optional<Shared<HeightmapBlockTags>> heightmap_tags;
  {
    // The lambda gives LOAM_TRY its own function to return from, so a failed read of the block
    // state ids ends up in tags and becomes a warning instead of ending the opening.
    Result<Shared<HeightmapBlockTags>> tags = [&]() -> Result<Shared<HeightmapBlockTags>> {
      std::set<std::string> ids = LOAM_TRY(resources.client_archive().blockstate_ids());
      return session_loaders::resolve_spawn_heightmap_tags(resources, std::move(ids));
    }();
    if (tags) {
      heightmap_tags = std::move(*tags);
    } else {
      print_warning("Spawn heightmaps are unavailable: ", tags.error());
    }
  }

  session_loaders::EnvironmentRequest environment_request;
  // Both pointers refer into type, a local that lives until this function returns.
  environment_request.inline_type = type.inline_type ? &*type.inline_type : nullptr;
  environment_request.type_id = type.type_id ? &*type.type_id : nullptr;
  environment_request.min_y = min_y;
  environment_request.height = height;
  // The generators are passed as a callable, so that read happens only if the loader calls it.
  session_loaders::DimensionEnvironment environment = session_loaders::load_dimension_environment(
      services, resources, environment_request, [&world] { return world_gen::read_dimension_generators(world); });

  // The first two values are copied because the game setup and the session both need them. The
  // textures are moved out, so the environment passed on below no longer carries usable ones.
  std::optional<LightmapTracks> sky_light_timeline = environment.sky_light_timeline;
  std::optional<EnvironmentData> sky_background = environment.sky_background;
  std::optional<EndSkyTexture> end_sky = std::move(environment.end_sky);
  std::optional<CelestialAtlas> sun = std::move(environment.sun);
  std::optional<CelestialAtlas> moon = std::move(environment.moon);

  loaded_game_setup::GameInputs inputs;
  inputs.world = std::move(initial);
  inputs.origin = origin;
  inputs.start = start;
  inputs.min_y = min_y;
  inputs.height = height;
  inputs.has_skylight = type.type.has_skylight;
  inputs.has_ceiling = type.type.has_ceiling;
  // The pointers in inputs borrow locals of this function, which must stay in place while
  // build_loaded_game runs.
  inputs.world_handle = &world;
  inputs.resources = &resources;
  inputs.defaults = &defaults;
  inputs.rules = rules;
  inputs.difficulty = difficulty;
  inputs.world_seed = seed;
  inputs.heightmap_tags = heightmap_tags;
  inputs.environment = std::move(environment);
  inputs.inline_type = type.inline_type ? &*type.inline_type : nullptr;
  inputs.saved_dimensions = saved_dimensions ? &*saved_dimensions : nullptr;
  inputs.player = player.compound ? &*player.compound : nullptr;
  inputs.saved_position = player.position;
  inputs.spawn_start = player.spawn_start;
  loaded_game_setup::BuiltGame built = LOAM_TRY(loaded_game_setup::build_loaded_game(std::move(inputs), services));
  LoadedGame& game = built.game;

  std::optional<Shared<PlayerSkin>> skins;
  // Skins are loaded only when GUI assets were supplied. A player given a new identity during the
  // build uses that one; otherwise the id comes from the world, and may be absent.
  if (gui_assets) {
    std::optional<std::string> uuid;
    if (built.new_identity) {
      uuid = world_opening::uuid_text(*built.new_identity);
    } else {
      uuid = LOAM_TRY(level_dat::read_singleplayer_uuid(world));
    }
    PlayerSkin loaded = LOAM_TRY(services.load_player_skins(
        resources, uuid ? std::optional<std::string_view>(*uuid) : std::optional<std::string_view>()));
    skins = Shared<PlayerSkin>::make(std::move(loaded));
  }

  if (const std::uint64_t collision_fallbacks = fallback_collision_state_count(game.states); collision_fallbacks != 0) {
    platform::write_stderr_line(
        fmt::format("{} block states use conservative full-block collision because their shapes are not implemented",
                    collision_fallbacks));
  }
  if (const std::uint64_t outlines = fallback_outline_state_count(game.states); outlines != 0) {
    platform::write_stderr_line(fmt::format(
        "{} block states use conservative full-block targeting because their outlines are not implemented", outlines));
  }

  // Takes a share of the world the game has published, so meshing reads the same state the game
  // was built with. A view holding anything else ends the opening.
  std::optional<Shared<LoadedWorld>> snapshot;
  if (const auto* world_view = std::get_if<Shared<LoadedWorld>>(&game.published_view()->world)) snapshot = *world_view;
  if (!snapshot) return fail("saved-world session has no loaded world");
  InitialWorldMeshes meshes =
      LOAM_TRY(services.mesh_world_snapshot(**snapshot, resources, origin, 4096, request.video.biome_blend));
  // Copied because the meshes, with their own issue list, move into the session later. The data
  // pack messages are printed after the mesh issues.
  std::vector<std::string> issues = meshes.issues;
  issues.insert(issues.end(), pack_texts.begin(), pack_texts.end());
  session_loaders::print_issue_lines("preview issue: ", issues);

  ChunkReaderStart reader_start;
  reader_start.world = &world;
  reader_start.defaults = &defaults;
  // The reader starts with the requested preload radius, not with a distance from the video
  // settings.
  reader_start.render_distance = request.preload_radius;
  if (heightmap_tags) reader_start.heightmaps = std::pair{std::pair{min_y, height}, *heightmap_tags};
  reader_start.snapshot_world = &**snapshot;
  std::unique_ptr<ChunkReader> reader = LOAM_TRY(services.start_chunk_reader(reader_start));

  TrimRegistry trims =
      LOAM_TRY(with_context(services.load_trim_definitions(resources), "cannot load armor trim definitions"));
  // Stays empty if the order cannot be loaded, whereas a failure to load the trims just above ends
  // the opening.
  EnchantmentTooltips tooltips;
  if (Result<EnchantmentTooltips> order = enchantment_json::load_tooltip_order(resources); order) {
    tooltips = std::move(*order);
  } else {
    print_warning("Enchantment tooltips are unavailable: ", order.error());
  }

  // Drops this frame's extra share of the world before the game moves into the session.
  snapshot.reset();
  // Built before the next statement, which moves the timeline and background away.
  SkyEnvironment sky = opening::sky_environment(sky_background, sky_light_timeline, min_y);
  // The values are matched to the session's members by position. The game, resources and optional
  // textures are moved from here, so nothing after this may use them.
  auto session = std::unique_ptr<PreparedPlaySession>(new PreparedPlaySession{
      std::move(meshes), std::move(game), std::move(reader), std::move(resources), std::move(sky_light_timeline),
      std::move(sky_background), std::move(end_sky), std::move(sun), std::move(moon), request.video,
      Shared<TrimRegistry>::make(std::move(trims)), Shared<EnchantmentTooltips>::make(std::move(tooltips)),
      std::move(gui_assets), std::move(skins), 0, std::move(sky)});
  return session;
}

}  // namespace loam
