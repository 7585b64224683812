/*
 * Fills the opening's table of calls with the library functions that do the work. Many entries
 * just forward their arguments, while those for the border, the meshes and the chunk reader also
 * convert arguments or results to the table's own types. The chunk reader entry checks its start
 * record, starts a stream and wraps it in a reader, which gives the stream up once to whoever
 * plays the world. Failures of the libraries come back through each entry's Result.
 */
#include "app/saved_world/opening_services.h"

#include <fmt/format.h>

#include "gamedata/dimensions/weather_topology.h"
#include "persistence/chunk_batch.h"
#include "platform/thread.h"
#include "render/chunks/world_mesh.h"
#include "session/entities/world_border.h"
#include "session/residency/chunk_stream.h"

namespace loam {

namespace {

// The stream of the chunk reader thread; dropping it closes the reader.
class StreamedChunkReader final : public ChunkReader {
 public:
  explicit StreamedChunkReader(ChunkStream stream) : stream_(std::move(stream)) {}

  // Moves the stream to the heap for the caller, so a second call finds nothing and answers null.
  std::unique_ptr<ChunkStream> take_stream() override {
    if (!stream_) return nullptr;
    std::unique_ptr<ChunkStream> out = std::make_unique<ChunkStream>(std::move(*stream_));
    // Moving out of an optional leaves it engaged. Without the reset, the next call would hand out
    // the emptied stream as if it were a running one.
    stream_.reset();
    return out;
  }

 private:
  // Holds a value until the stream is taken; a stream still here is destroyed together with the
  // reader.
  std::optional<ChunkStream> stream_;
};

}  // namespace

// start_world_from_menu passes this null on as an absent stream, and the game's first advance then
// fails as closed.
std::unique_ptr<ChunkStream> ChunkReader::take_stream() { return nullptr; }

std::unique_ptr<ChunkReader> chunk_reader_over(ChunkStream stream) {
  return std::make_unique<StreamedChunkReader>(std::move(stream));
}

OpeningServices default_opening_services() { return default_opening_services(chunk_nbt::default_area_workers()); }

// Builds a new table on each call. The lambdas keep no references to anything outside, so the
// table can be copied and a caller may replace single entries in its own copy.
OpeningServices default_opening_services(std::size_t reader_workers) {
  OpeningServices s;
  // The border checks, the sun and moon atlases and the chunk reader's thread belong to libraries that
  // have not landed yet.
  // The opening checks the border as it stands before the first tick.
  s.world_border_bounds = [](const WorldBorder& border) -> Result<void> {
    // The bounds themselves are dropped; the entry answers just whether they can be worked out.
    LOAM_TRY(loam::world_border_bounds(border, 0));
    return {};
  };
  s.spawn_column_within_border = [](std::int32_t x, std::int32_t z,
                                    const WorldBorder& border) -> Result<std::pair<std::int32_t, std::int32_t>> {
    // Works out the same bounds as the entry above, so a border that fails there fails here too,
    // before a column is looked for.
    const BorderBounds bounds = LOAM_TRY(loam::world_border_bounds(border, 0));
    // The caller has a column and no height, so y goes in as 0 and just x and z of the answer are
    // returned.
    const BorderColumn column =
        LOAM_TRY(loam::spawn_column_within_border(IVec3{x, 0, z}, bounds, border.center_x, border.center_z));
    return std::pair{column.x, column.z};
  };
  s.prepare_chunk_heightmaps = [](const ChunkDocument& saved, const LoadedWorld& world, std::int32_t min_y,
                                  std::int32_t top_y, const HeightmapBlockTags& tags) {
    return heightmaps::prepare_chunk_heightmaps(saved, world, min_y, top_y, tags);
  };
  s.build_sun_atlas = sun_render::build_sun_atlas;
  s.build_moon_atlas = sun_render::build_moon_atlas;
  s.mesh_world_snapshot = [](const LoadedWorld& world, const GameResources& resources, IVec3 origin,
                             std::int32_t texture_limit, std::uint8_t biome_blend) -> Result<InitialWorldMeshes> {
    Result<WorldMesh> mesh = world_mesh::mesh_world_snapshot(world, resources, origin, texture_limit, biome_blend);
    if (!mesh) return std::unexpected(std::move(mesh).error());
    // Copied before the mesh is moved on the next line. The initializers in braces run left to
    // right, so reading the list there would find it already moved away with the mesh.
    std::vector<std::string> issues = mesh->issues;
    return InitialWorldMeshes{std::make_shared<WorldMesh>(std::move(*mesh)), std::move(issues)};
  };
  // The worker count is captured by value because the entry is called after this function has
  // returned.
  s.start_chunk_reader = [reader_workers](const ChunkReaderStart& start) -> Result<std::unique_ptr<ChunkReader>> {
    // Both pointers are dereferenced below. The heightmaps and the snapshot world may be left out,
    // so they are not checked here.
    if (start.world == nullptr || start.defaults == nullptr) return fail("chunk reader start is incomplete");
    std::optional<SpawnHeightmapContext> heightmaps;
    if (start.heightmaps) {
      // Unpacks the nested pair in the order min_y, height, tags: {{-64, 384}, tags} becomes a
      // context of -64, 384 and those tags.
      heightmaps = SpawnHeightmapContext{start.heightmaps->first.first, start.heightmaps->first.second,
                                         start.heightmaps->second};
    }
    // Built from the opened world's own block states and names, so that a number the reader gives
    // to a block state means the same in that world. It stays null when no snapshot world was
    // given.
    std::shared_ptr<chunk_nbt::StreamRegistries> registries;
    if (start.snapshot_world)
      registries = std::make_shared<chunk_nbt::StreamRegistries>(start.snapshot_world->block_states,
                                                                 start.snapshot_world->names);
    // A world opened for play holds its lock, so the reader learns absent chunks by reading.
    ChunkStream stream =
        LOAM_TRY(chunk_stream::start_chunk_reader(*start.world, *start.defaults, start.render_distance, {}, heightmaps,
                                                  platform::spawn_named, reader_workers, std::move(registries)));
    return chunk_reader_over(std::move(stream));
  };

  s.inline_dimension_type = [](const GameResources& resources, const DimensionId& dimension,
                               const std::map<DimensionId, SavedDimensionType>* saved) {
    return dimension_preset::inline_dimension_type(resources, dimension, saved);
  };
  // Several entries from here on come in pairs: one reads a dimension type already at hand, as
  // bytes or JSON, the other takes an id and finds the data in the resources. load_biome_light and
  // load_biome_light_for_dimension are such a pair.
  s.parse_dimension_type = [](std::span<const std::uint8_t> bytes) { return dimension_type::parse(bytes); };
  s.load_dimension_type = [](const GameResources& resources, std::string_view id) {
    return dimension_type::load(resources, id);
  };
  s.dimension_type_for_id = [](const GameResources& resources, std::string_view dimension) {
    return dimension_type::dimension_type_for_id(resources, dimension);
  };
  s.parse_dimension_attribute = [](const GameResources& resources, const nlohmann::json& type, std::string_view path) {
    return dimension_attributes::parse(resources, type, path);
  };
  s.load_dimension_attribute = [](const GameResources& resources, std::string_view id, std::string_view path) {
    return dimension_attributes::load(resources, id, path);
  };
  s.parse_water_evaporation = [](const GameResources& resources, const nlohmann::json& type) {
    return biome_water_evaporation::parse(resources, type);
  };
  s.load_water_evaporation = [](const GameResources& resources, std::string_view id) {
    return biome_water_evaporation::load(resources, id);
  };
  s.load_biome_light = [](const GameResources& resources, const nlohmann::json& type) {
    return biome_light::load(resources, type);
  };
  s.load_biome_light_for_dimension = [](const GameResources& resources, std::string_view id) {
    return biome_light::load_for_dimension(resources, id);
  };
  s.load_sky_environment = [](const GameResources& resources, const nlohmann::json& type, std::int32_t min_y,
                              std::int32_t top_y) {
    return sky_background::load_environment(resources, type, min_y, top_y);
  };
  s.load_sky_with_bounds = [](const GameResources& resources, std::string_view id, std::int32_t min_y,
                              std::int32_t top_y) {
    return sky_background::load_with_bounds(resources, id, min_y, top_y);
  };
  s.load_end_sky_texture = [](const GameResources& resources) { return end_sky_texture::load(resources); };
  s.load_biome_list = [](const GameResources& resources) { return biome_list::load(resources); };
  s.load_overworld_generator = [](const GameResources& resources, const SavedGenerators* saved) {
    return dimension_preset::load_overworld(resources, saved);
  };
  s.generator_settings = [](const GameResources& resources, const DimensionId& dimension,
                            const SavedGenerators* saved) {
    return dimension_preset::generator_settings(resources, dimension, saved);
  };
  // Takes the whole world handle, though just its dimension reaches the library.
  s.load_weather_topology = [](const GameResources& resources, const WorldHandle& world,
                               const std::map<DimensionId, SavedDimensionType>* saved) {
    return weather_topology::load(resources, world.dimension, saved);
  };
  s.load_dimension_timelines = [](const GameResources& resources, const nlohmann::json& type) {
    return dimension_timelines::load(resources, type);
  };
  s.load_dimension_timelines_for_dimension = [](const GameResources& resources, std::string_view id) {
    return dimension_timelines::load_for_dimension(resources, id);
  };

  // The call inside names the free function, not the table's entry, so replacing the entry does
  // not change what this lambda calls.
  s.load_player_skins = [](const GameResources& resources, std::optional<std::string_view> uuid) {
    return load_player_skins(resources, uuid);
  };
  s.load_trim_definitions = [](const GameResources& resources) { return load_trim_definitions(resources); };
  return s;
}

}  // namespace loam
