#pragma once

// What meshing one world snapshot produces, made once for a whole world, or step by step by the mesh
// worker, which keeps per-chunk records, a mesh cache keyed by the exact chunk data each mesh was built
// from, and the materials with the key they were baked for, so that a new snapshot costs only what
// changed in it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "render/chunks/chunk_mesher.h"
#include "render/chunks/chunk_upload.h"
#include "render/chunks/mesh_materials.h"
#include "render/chunks/terrain_alpha.h"
#include "resources/game_resources.h"
#include "world/loaded.h"

namespace loam {

// The four lists of one chunk's mesh; shared, never written once built.
struct ChunkMesh {
  Shared<std::vector<ChunkVertex>> opaque;
  Shared<std::vector<TranslucentQuad>> translucent;
  Shared<std::vector<ChestEntry>> chests;
  Shared<std::vector<BannerEntry>> banners;
};

using ChunkMeshMap = std::map<ChunkPos, Shared<ChunkMesh>>;

struct WorldMesh {
  std::optional<std::uint64_t> materials_generation;  // none from the one-shot meshing
  std::vector<std::string> issues;
  Shared<Atlas> atlas;
  Shared<Lightmap> lightmap;
  Shared<DimensionLighting> lighting_parameters;
  Shared<BiomeColorMap> biome_colors;
  // Shared whole, so that an unchanged snapshot hands out the same map.
  Shared<ChunkMeshMap> meshes = Shared<ChunkMeshMap>::make();
  IVec3 origin;
  // The upload form of the opaque lists the step made anew, worked out on the step's threads beside
  // the meshes; the renderer drops it once taken up. None from the one-shot meshing.
  Shared<ChunkUploads> uploads;
  // Where `atlas` may cut a fragment, as the step found it for its uploads' solid runs. None from the
  // one-shot meshing.
  Shared<terrain_alpha::AlphaFloor> alpha_floor;
};

struct ChunkUsedIds {
  std::set<BlockStateId> block_states;
  std::set<std::uint32_t> biomes;
};

struct MaterialsKeyState {
  BlockStateId id = 0;
  std::string name;
  std::map<std::string, std::string> properties;
  friend bool operator==(const MaterialsKeyState&, const MaterialsKeyState&) = default;
};

struct MaterialsKeyBiome {
  std::uint32_t id = 0;
  std::string name;
  friend bool operator==(const MaterialsKeyBiome&, const MaterialsKeyBiome&) = default;
};

// Everything one bake depends on.
struct MaterialsKey {
  std::string dimension_id;
  std::vector<MaterialsKeyState> block_states;
  std::vector<MaterialsKeyBiome> biomes;
  DimensionTypeSource dimension_type = Unspecified{};
  BannerDesignSet banner_designs;
  std::int32_t texture_size_limit = 0;
  friend bool operator==(const MaterialsKey&, const MaterialsKey&) = default;
};

// What the worker last saw of one chunk.
struct ChunkRecord {
  std::optional<BlockEntityData> block_entities;
  Shared<Chunk> chunk;
  std::set<BlockStateId> block_states;
  std::set<std::uint32_t> biomes;
  BannerEntityMap banners;  // empty when they could not be read
};

inline constexpr std::size_t kNeighbourhood = 9;

struct MeshCacheEntry {
  Shared<ChunkMesh> mesh;
  // dz -1, 0, 1 outer, dx -1, 0, 1 inner; index 4 the chunk itself; empty where no chunk was.
  std::array<Shared<Chunk>, kNeighbourhood> neighbourhood;
};

struct MeshWorkerState {
  std::optional<std::optional<std::int64_t>> world_identity;  // outer none: no job yet
  std::optional<MaterialsKey> materials_key;
  std::optional<MeshMaterials> materials;  // present exactly when the key is
  Shared<terrain_alpha::AlphaFloor> alpha_floor;  // of the materials' atlas, whenever they have one
  std::optional<IVec3> mesh_origin;
  std::map<ChunkPos, ChunkRecord> chunk_records;
  std::map<ChunkPos, MeshCacheEntry> mesh_cache;
  std::uint64_t materials_generation = 0;
  std::optional<std::uint8_t> biome_blend;

  // mesh worker and terrain cache: what the last step leaves for the next, so that an unchanged
  // snapshot costs one walk of its chunk map.
  std::vector<std::uint32_t> state_uses;  // by block-state id: the chunk records using it
  std::vector<std::uint32_t> biome_uses;  // by biome id
  std::map<BannerEntity, std::uint32_t, BannerDesignOrder> design_uses;
  // Every cache entry's neighbourhood holds the last snapshot's handles: set by a whole step.
  bool cache_complete = false;
  // The registries (instance, length) the materials key was last found valid against.
  std::optional<std::array<std::uint64_t, 4>> key_checked_against;
  // The meshes of every cache entry, changed along with the cache: copying the tree costs less than
  // building it again. Not current after a failed step, which rebuilds it.
  Shared<ChunkMeshMap> published = Shared<ChunkMeshMap>::make();
  bool published_current = false;
  // The threads a step meshes its changed chunks on, its own among them.
  std::size_t workers = 1;
};

namespace world_mesh {

inline constexpr std::int32_t kMeshTextureSizeLimit = 4096;
inline constexpr std::size_t kMaxBakedBlockStates = 8192;
inline constexpr std::size_t kMaxBakedBiomes = 1024;
inline constexpr std::size_t kMaxBakedBannerDesigns = 512;
inline constexpr std::int64_t kOriginStep = 256;
// The threads a step starts beside its own to mesh chunks, and how many it uses at most.
inline constexpr std::string_view kMeshHelperThread = "voxelmoor-mesh-helper";
inline constexpr std::size_t kMaxMeshWorkers = 8;

ChunkUsedIds chunk_used_ids(const Chunk& chunk);

// The world's dimension type is not part of `LoadedWorld`; callers that know it pass it.
Result<MaterialsKey> materials_key(const LoadedWorld& world, std::int32_t texture_size_limit,
                                   const std::set<BlockStateId>& block_states, const std::set<std::uint32_t>& biomes,
                                   const BannerDesignSet& banner_designs,
                                   const DimensionTypeSource& dimension = Unspecified{});

Result<WorldMesh> mesh_world_snapshot(const LoadedWorld& world, const GameResources& resources, IVec3 origin,
                                      std::int32_t texture_size_limit, std::uint8_t biome_blend);

// One job of the mesh worker; `chunk_filter` null meshes and returns every chunk.
Result<WorldMesh> mesh_worker_step(MeshWorkerState& state, const LoadedWorld& world, const GameResources& resources,
                                   IVec3 origin, std::int32_t texture_size_limit, std::uint8_t biome_blend,
                                   const std::set<ChunkPos>* chunk_filter);

}  // namespace world_mesh
}  // namespace loam
