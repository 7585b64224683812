#pragma once

// The calls the opening of a saved world makes into the world renderer, chunk streaming, environment
// and GUI asset libraries, gathered in one table so that the opening can be run against fakes.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "gamedata/dimensions/biome_light.h"
#include "gamedata/dimensions/biome_list.h"
#include "gamedata/dimensions/dimension_attributes.h"
#include "gamedata/dimensions/dimension_preset.h"
#include "gamedata/dimensions/dimension_timelines.h"
#include "gamedata/dimensions/dimension_type.h"
#include "gamedata/dimensions/inline_dimension.h"
#include "gamedata/environment/environment.h"
#include "gamedata/tags/block_tags.h"
#include "gui/equipment_models.h"
#include "gui/player_skin.h"
#include "models/sprites.h"
#include "persistence/chunk_batch.h"
#include "persistence/data_documents.h"
#include "persistence/world.h"
#include "persistence/world_gen.h"
#include "render/sky/end_sky_texture.h"
#include "render/sky/sky_background.h"
#include "render/world/sun_render.h"
#include "resources/game_resources.h"
#include "session/residency/heightmaps.h"
#include "world/loaded.h"

namespace loam {

struct WorldMesh;

// The first meshes of the opened world with the issue texts of their baking.
struct InitialWorldMeshes {
  std::shared_ptr<WorldMesh> mesh;
  std::vector<std::string> issues;
};

struct ChunkStream;

// The running chunk reader; dropping it stops the thread.
class ChunkReader {
 public:
  virtual ~ChunkReader() = default;
  // world viewer
  // The stream over the reader, for the world viewer to stream with; none from a reader without one.
  virtual std::unique_ptr<ChunkStream> take_stream();
};

// The reader over a started stream: it hands the stream over once, and its end closes a stream it
// still holds.
std::unique_ptr<ChunkReader> chunk_reader_over(ChunkStream stream);

// What the chunk reader is started with.
struct ChunkReaderStart {
  const WorldHandle* world = nullptr;  // copied by the reader
  const BlockStateDefaults* defaults = nullptr;
  std::uint32_t render_distance = 0;
  // The spawn heightmap configuration: the dimension's min_y and height with the heightmap tags.
  std::optional<std::pair<std::pair<std::int32_t, std::int32_t>, Shared<HeightmapBlockTags>>> heightmaps;
  // Opening: the snapshot world, in whose registries the reader numbers every chunk it decodes.
  const LoadedWorld* snapshot_world = nullptr;
};

struct OpeningServices {
  // Entities: the world border's check, and the column a spawn outside the border moves to.
  std::function<Result<void>(const WorldBorder&)> world_border_bounds;
  std::function<Result<std::pair<std::int32_t, std::int32_t>>(std::int32_t x, std::int32_t z, const WorldBorder&)>
      spawn_column_within_border;
  std::function<Result<Heightmaps>(const ChunkDocument&, const LoadedWorld&, std::int32_t min_y, std::int32_t top_y,
                                   const HeightmapBlockTags&)>
      prepare_chunk_heightmaps;

  // World renderer.
  std::function<Result<CelestialAtlas>(const GameResources&)> build_sun_atlas;
  std::function<Result<CelestialAtlas>(const GameResources&)> build_moon_atlas;

  // Chunk streaming and meshing.
  // Boxed: the meshing library's headers cannot be included beside the environment data's.
  std::function<Result<InitialWorldMeshes>(const LoadedWorld&, const GameResources&, IVec3 origin,
                                           std::int32_t texture_limit, std::uint8_t biome_blend)>
      mesh_world_snapshot;
  std::function<Result<std::unique_ptr<ChunkReader>>(const ChunkReaderStart&)> start_chunk_reader;

  // Sky, environment and particles.
  std::function<Result<DimensionTypeSource>(const GameResources&, const DimensionId&,
                                            const std::map<DimensionId, SavedDimensionType>*)>
      inline_dimension_type;
  std::function<Result<DimensionType>(std::span<const std::uint8_t>)> parse_dimension_type;
  std::function<Result<DimensionType>(const GameResources&, std::string_view id)> load_dimension_type;
  std::function<Result<DimensionType>(const GameResources&, std::string_view dimension)> dimension_type_for_id;
  std::function<Result<BooleanAttribute>(const GameResources&, const nlohmann::json&, std::string_view path)>
      parse_dimension_attribute;
  std::function<Result<BooleanAttribute>(const GameResources&, std::string_view id, std::string_view path)>
      load_dimension_attribute;
  std::function<Result<BooleanAttribute>(const GameResources&, const nlohmann::json&)> parse_water_evaporation;
  std::function<Result<BooleanAttribute>(const GameResources&, std::string_view id)> load_water_evaporation;
  std::function<Result<LightmapTracks>(const GameResources&, const nlohmann::json&)> load_biome_light;
  std::function<Result<LightmapTracks>(const GameResources&, std::string_view id)> load_biome_light_for_dimension;
  std::function<Result<EnvironmentData>(const GameResources&, const nlohmann::json&, std::int32_t min_y,
                                        std::int32_t top_y)>
      load_sky_environment;
  std::function<Result<EnvironmentData>(const GameResources&, std::string_view id, std::int32_t min_y,
                                        std::int32_t top_y)>
      load_sky_with_bounds;
  std::function<Result<EndSkyTexture>(const GameResources&)> load_end_sky_texture;
  std::function<Result<PrecipitationBiomes>(const GameResources&)> load_biome_list;
  std::function<Result<GeneratorKind>(const GameResources&, const SavedGenerators*)> load_overworld_generator;
  std::function<Result<std::optional<std::int32_t>>(const GameResources&, const DimensionId&, const SavedGenerators*)>
      generator_settings;
  // The dimensions that take part in weather, in their tick order; none when the presets say nothing.
  std::function<Result<std::optional<std::vector<DimensionId>>>(const GameResources&, const WorldHandle&,
                                                                const std::map<DimensionId, SavedDimensionType>*)>
      load_weather_topology;
  std::function<Result<RespawnEnvironment>(const GameResources&, const nlohmann::json&)> load_dimension_timelines;
  std::function<Result<RespawnEnvironment>(const GameResources&, std::string_view id)>
      load_dimension_timelines_for_dimension;

  // GUI assets.
  std::function<Result<PlayerSkin>(const GameResources&, std::optional<std::string_view> uuid)> load_player_skins;
  std::function<Result<TrimRegistry>(const GameResources&)> load_trim_definitions;
};

// The real libraries; the calls whose library has not landed answer "{name} is not available yet".
OpeningServices default_opening_services();
// The same with the chunk reader on `reader_workers` threads instead of the machine's cores.
OpeningServices default_opening_services(std::size_t reader_workers);

}  // namespace loam
