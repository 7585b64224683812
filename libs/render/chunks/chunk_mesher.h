#pragma once

// The vertex record of all world geometry, which the terrain pipelines read straight from vertex
// buffers: plain 32-bit fields, no padding, so a list is uploaded with one buffer write. And the block
// and fluid chunk mesher that writes it, with the fluid surfaces; the block tints are `biome_tint`'s.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "core/vector_math.h"
#include "gamedata/dimensions/biomes.h"
#include "render/chunks/biome_tint.h"
#include "render/chunks/mesh_materials.h"
#include "render/items/banner_block_entities.h"
#include "world/fluid_entity.h"
#include "world/loaded.h"

namespace loam {

struct ChunkVertex {
  std::array<float, 3> position{};  // block units, relative to the mesh origin
  std::array<float, 2> uv{};        // block atlas, 0..1
  float shade = 1.0f;               // directional brightness of the face
  std::array<float, 3> tint{1, 1, 1};
  std::uint32_t light = 0xFFFFFFFF;  // 16 * sky + block; 256 and above: unlit

  friend bool operator==(const ChunkVertex&, const ChunkVertex&) = default;
};

static_assert(sizeof(ChunkVertex) == 40);
static_assert(offsetof(ChunkVertex, position) == 0);
static_assert(offsetof(ChunkVertex, uv) == 12);
static_assert(offsetof(ChunkVertex, shade) == 20);
static_assert(offsetof(ChunkVertex, tint) == 24);
static_assert(offsetof(ChunkVertex, light) == 36);

// Light value of vertices the shader leaves unlit.
inline constexpr std::uint32_t kUnlitVertex = 0xFFFFFFFF;

// One translucent quad, its six vertices and their mean position, by which the renderer sorts.
struct TranslucentQuad {
  std::array<ChunkVertex, 6> vertices{};
  std::array<float, 3> centre{};
  friend bool operator==(const TranslucentQuad&, const TranslucentQuad&) = default;
};
static_assert(sizeof(TranslucentQuad) == 252);

// The opaque vertices of a chest lid, which the renderer re-poses as the lid opens.
struct ChestEntry {
  std::string facing;
  std::uint64_t lid_first = 0;
  std::uint64_t lid_end = 0;  // one past the last
  IVec3 block;
  std::array<float, 3> relative{};
  friend bool operator==(const ChestEntry&, const ChestEntry&) = default;
};

// The opaque vertices of a banner flag, which the renderer waves about its pivot.
struct BannerEntry {
  Quat orientation;
  std::uint64_t flag_first = 0;
  std::uint64_t flag_end = 0;
  IVec3 block;
  std::array<float, 3> pivot{};  // relative to the mesh origin
  float rest_angle = 0;          // radians
  friend bool operator==(const BannerEntry&, const BannerEntry&) = default;
};

struct ChunkMeshLists {
  Shared<std::vector<ChunkVertex>> opaque;
  Shared<std::vector<TranslucentQuad>> translucent;
  Shared<std::vector<ChestEntry>> chests;
  Shared<std::vector<BannerEntry>> banners;
};

namespace chunk_mesher {

inline constexpr std::uint64_t kMaxChunkVertices = 6'000'000;
inline constexpr std::int32_t kMaxChunkCoordinate = 134'217'727;

// The face shade of direction d (0 down .. 5 east).
float face_shade(std::uint8_t direction, bool nether_lighting);
// A quad's six vertices from its four corners: 0, 1, 2, then 0, 2, 3.
std::array<ChunkVertex, 6> quad_vertices(const std::array<ChunkVertex, 4>& corners);
TranslucentQuad translucent_quad(const std::array<ChunkVertex, 4>& corners);

// The four lists of one chunk's mesh; positions relative to `origin`.
Result<ChunkMeshLists> mesh_chunk_blocks_and_fluids(const LoadedWorld& world, const MeshMaterials& materials,
                                                    ChunkPos chunk, IVec3 origin, std::uint8_t biome_blend,
                                                    const BannerEntityMap* banners);

// Block and light reads that find the chunk being meshed and its current section without a map
// lookup, and everything else through the world's maps, as `LoadedWorld` reads them.
class BlockReader {
 public:
  explicit BlockReader(const LoadedWorld& world) : world_(world) {}
  void focus(const Chunk* chunk, ChunkPos pos, std::int32_t section_y, const Section* section);
  const LoadedWorld& world() const { return world_; }

  // None where a coordinate leaves the 32-bit range or nothing is loaded. Most reads of a mesh fall in
  // the focused section itself, answered here without locating anything.
  std::optional<BlockStateId> state_at(std::int64_t x, std::int64_t y, std::int64_t z) const {
    if (focused_states_ && in_focus(x, y, z))
      return (*focused_states_)[Section::block_index(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                                     static_cast<std::int32_t>(z))];
    return state_elsewhere(x, y, z);
  }
  // The section a read one step toward direction `d` (0 down .. 5 east) from the focused section
  // finds, or null where it finds nothing.
  const Section* section_toward(std::uint8_t d) const;
  // Kind 0 block light, any other sky light.
  std::optional<std::uint8_t> light_at(std::int64_t x, std::int64_t y, std::int64_t z, std::uint8_t kind) const;
  // Both lights of one block, as `light_at` gives them, from one search for its section.
  struct Lights {
    std::optional<std::uint8_t> block;
    std::optional<std::uint8_t> sky;
  };
  Lights lights_at(std::int64_t x, std::int64_t y, std::int64_t z) const;

 private:
  // The focused section's coordinates lie inside the 32-bit range, so a match needs no range check.
  bool in_focus(std::int64_t x, std::int64_t y, std::int64_t z) const {
    return (x >> 4) == pos_.x && (z >> 4) == pos_.z && (y >> 4) == section_y_;
  }
  std::optional<BlockStateId> state_elsewhere(std::int64_t x, std::int64_t y, std::int64_t z) const;
  std::pair<const Chunk*, const Section*> locate(std::int64_t x, std::int64_t y, std::int64_t z) const;

  // A chunk and its section at the focused height, or none when the chunk is not loaded.
  struct Column {
    bool loaded = false;
    const Chunk* chunk = nullptr;
    const Section* section = nullptr;
  };
  Column column_at(ChunkPos pos, std::int32_t section_y) const;
  // The same of a chunk already found; null is one not loaded.
  static Column column_of(const Chunk* chunk, std::int32_t section_y);

  const LoadedWorld& world_;
  const Chunk* chunk_ = nullptr;
  ChunkPos pos_{0, 0};
  bool focused_ = false;
  std::int32_t section_y_ = 0;
  const Section* section_ = nullptr;
  const std::array<BlockStateId, kSectionBlocks>* focused_states_ = nullptr;
  const Section* below_ = nullptr;  // the focused chunk's sections one down and one up
  const Section* above_ = nullptr;
  std::array<Column, 4> sides_{};              // west, east, north, south chunks at the focused height
  std::array<const Chunk*, 4> side_chunks_{};  // the same chunks, null where none is loaded
  std::optional<ChunkPos> side_chunks_for_;    // the focused chunk they were found for
};

// The fluid questions of the face builder, over the world and the materials' index.
class FluidQuery {
 public:
  FluidQuery(const LoadedWorld& world, const MeshIndex& index) : reader_(world), index_(index) {}
  BlockReader& reader() { return reader_; }
  const BlockReader& reader() const { return reader_; }

  // Solid stands for a block hiding every face, passable for anything else.
  FluidViewState::Kind block_class(std::int64_t x, std::int64_t y, std::int64_t z) const;
  float fluid_height_at(std::int64_t x, std::int64_t y, std::int64_t z, FluidState::Fluid fluid) const;
  // North-west, south-west, south-east, north-east.
  std::array<float, 4> fluid_corner_heights(std::int64_t x, std::int64_t y, std::int64_t z,
                                            FluidState::Fluid fluid) const;
  std::array<double, 2> fluid_flow_direction(std::int64_t x, std::int64_t y, std::int64_t z, FluidState::Fluid fluid,
                                             std::uint8_t amount) const;
  bool fluid_face_visible(std::uint8_t direction, std::uint8_t own_full_mask, std::int64_t x, std::int64_t y,
                          std::int64_t z, FluidState::Fluid fluid) const;
  // The state's entry; a plain entry for a state the index does not know; null where nothing is loaded.
  const MeshStateInfo* info_at(std::int64_t x, std::int64_t y, std::int64_t z) const;

 private:
  BlockReader reader_;
  const MeshIndex& index_;
};

}  // namespace chunk_mesher
}  // namespace loam
