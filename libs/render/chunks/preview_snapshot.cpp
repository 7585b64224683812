/*
 * Turns the loaded chunks of a world into meshes, either all at once or step by step with caches
 * kept in a MeshWorkerState. Both ways collect the block states, biomes and banner designs in use,
 * bake materials for them and mesh the chunks against that bake. The stepping way finds changes
 * mostly by comparing shared handles, and empties its mesh cache when something that all meshes
 * depend on changes. Its order matters: the records decide what is baked, and the bake and the
 * origin must be settled before a chunk is meshed.
 */
#include "render/chunks/preview_snapshot.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "render/items/banner_block_entities.h"

namespace loam::preview {
namespace {

BannerEntityMap read_banners(const LoadedWorld& world, ChunkPos pos) {
  // Banners that cannot be read cost the chunk its banners, never its mesh.
  Result<BannerEntityMap> banners = banner_block_entities::read(world, pos.x, pos.z);
  return banners ? std::move(*banners) : BannerEntityMap{};
}

// The lists are taken by value and their parts moved into the shared mesh, so a caller that moves
// its lists in must be done with them.
Shared<ChunkMesh> wrap(ChunkMeshLists lists) {
  return Shared<ChunkMesh>::make(ChunkMesh{std::move(lists.opaque), std::move(lists.translucent),
                                           std::move(lists.chests), std::move(lists.banners)});
}

// Fills in what comes from the bake and the origin. The meshes are left for the callers to add,
// and the worker step sets the generation as well.
WorldMesh mesh_of(const MeshMaterials& materials, IVec3 origin) {
  WorldMesh out;
  out.issues = materials.issues;
  out.atlas = materials.atlas;
  out.lightmap = materials.lightmap;
  out.lighting_parameters = materials.lighting_parameters;
  out.biome_colors = materials.biome_colors;
  out.origin = origin;
  return out;
}

// Without the clamp a limit of -1 would turn into 4294967295.
std::uint32_t bake_limit(std::int32_t limit) { return limit < 0 ? 0 : static_cast<std::uint32_t>(limit); }

// Two records say the same about a chunk's block entities when neither exists, or both are of one
// kind and, for saved data, hold the very same buffer.
bool same_block_entities(const std::optional<BlockEntityData>& a, const BlockEntityData* b) {
  // Past this line both exist.
  if (!a || !b) return !a && !b;
  if (a->tag != b->tag) return false;
  // Handles are compared, not contents: a new buffer with equal bytes counts as a change, which
  // costs a refresh of the record but no wrong result.
  return a->tag != BlockEntityData::Tag::Buffer || Shared<std::vector<std::uint8_t>>::same(a->buffer, b->buffer);
}

// Slots run by z, then x, so the chunk at (dx, dz) sits at (dz + 1) * 3 + dx + 1 and the centre at
// 4. `neighbourhood_valid` decodes the same layout. A chunk that is not loaded leaves its slot
// empty.
std::array<Shared<Chunk>, kNeighbourhood> neighbourhood_of(const LoadedWorld& world, ChunkPos pos) {
  std::array<Shared<Chunk>, kNeighbourhood> out;
  std::size_t i = 0;
  for (std::int64_t dz = -1; dz <= 1; ++dz) {
    for (std::int64_t dx = -1; dx <= 1; ++dx, ++i) {
      const std::int64_t x = pos.x + dx;
      const std::int64_t z = pos.z + dz;
      // At the edge of the 32-bit range a neighbour's coordinate does not fit the key, and the
      // cast would wrap to the far side of the world. The slot still advances, since ++i is in the
      // loop header.
      if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max() ||
          z < std::numeric_limits<std::int32_t>::min() || z > std::numeric_limits<std::int32_t>::max())
        continue;
      const auto it = world.chunks.find(ChunkPos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)});
      if (it != world.chunks.end()) out[i] = it->second;
    }
  }
  return out;
}

template <typename Array>
bool same_presence(const Array& a, const Array& b) {
  return a.has_value() == b.has_value();
}

// The x (or z) cells of the border a neighbour at offset d shares with the centre chunk.
std::pair<std::int32_t, std::int32_t> border_span(std::int32_t d) {
  // A neighbour at -1 touches the centre with its own cell 15, one at +1 with its cell 0. At
  // offset 0 the two lie side by side along the whole axis, so all 16 cells count.
  if (d < 0) return {15, 15};
  if (d > 0) return {0, 0};
  return {0, 15};
}

// Whether a changed neighbour still shows the centre chunk the same border.
bool border_equal(const Chunk& old_chunk, const Chunk& new_chunk, std::int32_t dx, std::int32_t dz) {
  // Equal section counts, with each old section found by its y below, mean that both chunks hold
  // the same set of heights.
  if (old_chunk.light_on != new_chunk.light_on || old_chunk.sections.size() != new_chunk.sections.size()) return false;
  const auto [x0, x1] = border_span(dx);
  const auto [z0, z1] = border_span(dz);
  for (const auto& [y, old_section] : old_chunk.sections) {
    const auto it = new_chunk.sections.find(y);
    if (it == new_chunk.sections.end()) return false;
    // An untouched section keeps its handle, which spares the cell by cell comparison.
    if (Shared<Section>::same(old_section, it->second)) continue;
    const Section& a = *old_section;
    const Section& b = *it->second;
    if (!same_presence(a.biomes, b.biomes)) return false;
    // Biomes are compared over the whole section and not just its border, because colour blending
    // reads several columns into a neighbour.
    if (a.biomes && !SharedArray<NameId, kSectionBiomeCells>::same(a.biomes, b.biomes) && *a.biomes != *b.biomes)
      return false;
    // The loops below test only a's arrays before reading both, so presence has to agree first.
    if (!same_presence(a.states, b.states) || !same_presence(a.sky_light, b.sky_light) ||
        !same_presence(a.block_light, b.block_light))
      return false;
    // A neighbour beside the centre costs 16 x 16 = 256 cells a section, one at a corner only 16.
    for (std::int32_t ly = 0; ly < 16; ++ly) {
      for (std::int32_t lz = z0; lz <= z1; ++lz) {
        for (std::int32_t lx = x0; lx <= x1; ++lx) {
          if (a.states &&
              (*a.states)[Section::block_index(lx, ly, lz)] != (*b.states)[Section::block_index(lx, ly, lz)])
            return false;
          if (a.sky_light && Section::nibble(*a.sky_light, lx, ly, lz) != Section::nibble(*b.sky_light, lx, ly, lz))
            return false;
          if (a.block_light &&
              Section::nibble(*a.block_light, lx, ly, lz) != Section::nibble(*b.block_light, lx, ly, lz))
            return false;
        }
      }
    }
  }
  return true;
}

bool neighbourhood_valid(const std::array<Shared<Chunk>, kNeighbourhood>& old_hood,
                         const std::array<Shared<Chunk>, kNeighbourhood>& new_hood) {
  for (std::size_t i = 0; i < kNeighbourhood; ++i) {
    const Shared<Chunk>& a = old_hood[i];
    const Shared<Chunk>& b = new_hood[i];
    if (!a && !b) continue;
    if (Shared<Chunk>::same(a, b)) continue;
    // Any new handle for the centre chunk means a new mesh, with no look at what changed in it. So
    // does a neighbour that has appeared or gone.
    if (i == 4 || !a || !b) return false;
    // Undoes the slot layout: i = 5 gives dx = 2 - 1 = 1 and dz = 1 - 1 = 0, the neighbour at +x.
    const auto dx = static_cast<std::int32_t>(i % 3) - 1;
    const auto dz = static_cast<std::int32_t>(i / 3) - 1;
    if (!border_equal(*a, *b, dx, dz)) return false;
  }
  return true;
}

// Compares bytes rather than floats, so 0.0 and -0.0 differ; such a difference only costs keeping
// the new list. The empty case is settled first because data() may then be null, which memcmp must
// not be given.
bool same_bytes(const std::vector<ChunkVertex>& a, const std::vector<ChunkVertex>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(ChunkVertex)) == 0);
}

// The order of the quads counts: the same quads in another order are taken as different.
bool same_quads(const std::vector<TranslucentQuad>& a, const std::vector<TranslucentQuad>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(a[i].vertices.data(), b[i].vertices.data(), sizeof(a[i].vertices)) != 0) return false;
    if (std::memcmp(a[i].centre.data(), b[i].centre.data(), sizeof(a[i].centre)) != 0) return false;
  }
  return true;
}

// Tells whether the ids of the earlier bake still mean the same in this world, so that they may be
// carried into the next one. It does not tell whether that bake covers what is needed now;
// comparing the full keys does.
bool key_still_valid(const MaterialsKey& key, const LoadedWorld& world, std::int32_t limit,
                     const DimensionTypeSource& dimension) {
  if (key.dimension_id != world.dimension || key.dimension_type_id != dimension.type_id ||
      key.dimension_type_document != dimension.document || key.texture_size_limit != limit)
    return false;
  // An id is only a number in the world's registry. If it now names another state, or the same
  // name with other properties, the old set must not be reused.
  for (const MaterialsKeyState& entry : key.block_states) {
    const BlockState* state = world.state(entry.id);
    if (!state || state->name != entry.name || state->properties != entry.properties) return false;
  }
  for (const MaterialsKeyBiome& entry : key.biomes) {
    const std::string* name = world.name(entry.id);
    if (!name || *name != entry.name) return false;
  }
  return true;
}

// Worked in 64 bits, since the distance between the two ends of the 32-bit range is 4294967295.
std::int64_t distance(std::int32_t a, std::int32_t b) {
  const std::int64_t d = static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b);
  return d < 0 ? -d : d;
}

}  // namespace

// Goes over each cell of each section and lets the sets drop the duplicates. A section without
// states or biomes adds nothing for that part.
ChunkUsedIds chunk_used_ids(const Chunk& chunk) {
  ChunkUsedIds out;
  for (const auto& [y, section] : chunk.sections) {
    if (section->states) out.block_states.insert(section->states->begin(), section->states->end());
    if (section->biomes) out.biomes.insert(section->biomes->begin(), section->biomes->end());
  }
  return out;
}

// Stores names and properties beside the ids, so a changed registry gives a different key even
// when the ids are equal. The sets iterate in id order, so equal sets give equal lists whatever
// order the chunks were visited in.
Result<MaterialsKey> materials_key(const LoadedWorld& world, std::int32_t texture_size_limit,
                                   const std::set<BlockStateId>& block_states, const std::set<std::uint32_t>& biomes,
                                   const BannerDesignSet& banner_designs, const DimensionTypeSource& dimension) {
  MaterialsKey key;
  key.dimension_id = world.dimension;
  key.block_states.reserve(block_states.size());
  for (const BlockStateId id : block_states) {
    const BlockState* state = world.state(id);
    if (!state) return fail(fmt::format("block state id {} is not in the world's registry", id));
    key.block_states.push_back(MaterialsKeyState{id, state->name, state->properties});
  }
  for (const std::uint32_t id : biomes) {
    const std::string* name = world.name(id);
    if (!name) return fail(fmt::format("biome id {} is not in the world's registry", id));
    key.biomes.push_back(MaterialsKeyBiome{id, *name});
  }
  key.dimension_type_id = dimension.type_id;
  key.dimension_type_document = dimension.document;
  key.banner_designs = banner_designs;
  key.texture_size_limit = texture_size_limit;
  return key;
}

// Takes two passes, because one bake has to cover all the chunks before the first of them can be
// meshed. The banners read in the first pass are kept for the second, so the meshed banners are
// the very ones whose designs were baked.
Result<WorldMesh> mesh_world_snapshot(const LoadedWorld& world, const GameResources& resources, IVec3 origin,
                                      std::int32_t texture_size_limit, std::uint8_t biome_blend) {
  std::set<BlockStateId> states;
  std::set<std::uint32_t> biomes;
  BannerDesignSet designs;
  std::map<ChunkPos, BannerEntityMap> banners;
  for (const auto& [pos, chunk] : world.chunks) {
    ChunkUsedIds used = chunk_used_ids(*chunk);
    // merge moves the set nodes over instead of copying them; ids already present stay behind in
    // `used`, which is then dropped.
    states.merge(used.block_states);
    biomes.merge(used.biomes);
    BannerEntityMap chunk_banners = read_banners(world, pos);
    for (const auto& [at, banner] : chunk_banners) designs.insert(banner);
    banners.emplace(pos, std::move(chunk_banners));
  }
  const MeshMaterials materials =
      LOAM_TRY(bake_block_models(world, resources, bake_limit(texture_size_limit), states, biomes, designs));
  WorldMesh out = mesh_of(materials, origin);
  for (const auto& [pos, chunk] : world.chunks) {
    ChunkMeshLists lists = LOAM_TRY(
        fluid_mesh::mesh_chunk_blocks_and_fluids(world, materials, pos, origin, biome_blend, &banners.at(pos)));
    out.meshes.emplace(pos, wrap(std::move(lists)));
  }
  return out;
}

// Brings the state up to this snapshot and returns the meshes the filter lets through, or all of
// them when it is null. The filter limits only meshing and output: records and materials still
// cover the whole world, so a change of filter alone causes no new bake.
Result<WorldMesh> mesh_worker_step(MeshWorkerState& state, const LoadedWorld& world, const GameResources& resources,
                                   IVec3 origin, std::int32_t texture_size_limit, std::uint8_t biome_blend,
                                   const std::set<ChunkPos>* chunk_filter) {
  const DimensionTypeSource dimension;

  // 1. The mesher blends over at most 7 columns, so settings above that mesh alike.
  const std::uint8_t blend = std::min(biome_blend, fluid_mesh::kMaxBlendRadius);
  // The clamped value is compared, so moving the setting from 7 to 9 keeps the cache.
  if (state.biome_blend != blend) {
    state.biome_blend = blend;
    state.mesh_cache.clear();
  }

  // 2. Forget chunks the snapshot no longer holds.
  std::erase_if(state.chunk_records, [&](const auto& entry) { return !world.chunks.contains(entry.first); });
  // The neighbours of a removed chunk are not dropped here. Step 9 finds an empty slot in their
  // neighbourhood and meshes them again.
  std::erase_if(state.mesh_cache, [&](const auto& entry) { return !world.chunks.contains(entry.first); });

  // 3. Refresh the records of changed chunks.
  for (const auto& [pos, chunk] : world.chunks) {
    if (chunk->pos.x != pos.x || chunk->pos.z != pos.z) return fail("chunk position does not match its key");
    const BlockEntityData* entities = world.chunk_block_entities(pos);
    const auto found = state.chunk_records.find(pos);
    if (found != state.chunk_records.end() && Shared<Chunk>::same(found->second.chunk, chunk) &&
        same_block_entities(found->second.block_entities, entities))
      continue;
    ChunkUsedIds used = chunk_used_ids(*chunk);
    BannerEntityMap banners = read_banners(world, pos);
    // Banners can change while the chunk keeps its handle, and step 9 looks only at chunk handles,
    // so the mesh has to be dropped here. A new entity buffer that yields equal banners leaves it
    // in place.
    if (found != state.chunk_records.end() && found->second.banners != banners) state.mesh_cache.erase(pos);
    ChunkRecord record{entities ? std::optional<BlockEntityData>(*entities) : std::nullopt, chunk,
                       std::move(used.block_states), std::move(used.biomes), std::move(banners)};
    state.chunk_records.insert_or_assign(pos, std::move(record));
  }

  // 4. The sets to bake: what is needed, grown by what is baked while that bake still fits this world.
  std::set<BlockStateId> needed_states;
  std::set<std::uint32_t> needed_biomes;
  BannerDesignSet needed_designs;
  // After steps 2 and 3 there is one record for each chunk of the world, so these sets are
  // complete.
  for (const auto& [pos, record] : state.chunk_records) {
    needed_states.insert(record.block_states.begin(), record.block_states.end());
    needed_biomes.insert(record.biomes.begin(), record.biomes.end());
    for (const auto& [at, banner] : record.banners) needed_designs.insert(banner);
  }
  std::set<BlockStateId> bake_states = needed_states;
  std::set<std::uint32_t> bake_biomes = needed_biomes;
  BannerDesignSet bake_designs = needed_designs;
  // Keeps ids that no chunk uses at the moment. With {1, 2, 3} baked and {2, 3} needed the set
  // stays {1, 2, 3}, the key is equal and nothing is baked; needing {2, 4} bakes {1, 2, 3, 4}.
  if (state.materials_key && key_still_valid(*state.materials_key, world, texture_size_limit, dimension)) {
    for (const MaterialsKeyState& entry : state.materials_key->block_states) bake_states.insert(entry.id);
    for (const MaterialsKeyBiome& entry : state.materials_key->biomes) bake_biomes.insert(entry.id);
    bake_designs.insert(state.materials_key->banner_designs.begin(), state.materials_key->banner_designs.end());
  }
  // The limits bound only the growth: needed sets are baked even when they exceed them. States and
  // biomes fall back together, banner designs on their own.
  if (bake_states.size() > kMaxBakedBlockStates || bake_biomes.size() > kMaxBakedBiomes) {
    bake_states = needed_states;
    bake_biomes = needed_biomes;
  }
  if (bake_designs.size() > kMaxBakedBannerDesigns) bake_designs = needed_designs;

  // 5, 6. Bake only when the key changed; a failing grown bake is retried once over what is needed.
  MaterialsKey key =
      LOAM_TRY(materials_key(world, texture_size_limit, bake_states, bake_biomes, bake_designs, dimension));
  if (!state.materials_key || !(*state.materials_key == key)) {
    Result<MeshMaterials> baked = bake_block_models(world, resources, bake_limit(texture_size_limit), bake_states,
                                                    bake_biomes, bake_designs, dimension);
    if (!baked) {
      // The sets to bake contain the needed ones, so a larger size is enough to show that
      // something extra is in them.
      const bool grown = bake_states.size() > needed_states.size() || bake_biomes.size() > needed_biomes.size() ||
                         bake_designs.size() > needed_designs.size();
      if (!grown) return std::unexpected(std::move(baked).error());
      // Kept as text, because the retry overwrites `baked` and the error in it.
      const std::string first = baked.error().to_string();
      baked = bake_block_models(world, resources, bake_limit(texture_size_limit), needed_states, needed_biomes,
                                needed_designs, dimension);
      if (!baked)
        return std::unexpected(
            std::move(baked).error().context(fmt::format("material cache fallback after: {}", first)));
      // The key has to name what was really baked. With the grown key kept, later steps would
      // count ids as baked that these materials lack.
      key = LOAM_TRY(materials_key(world, texture_size_limit, needed_states, needed_biomes, needed_designs, dimension));
    }
    // Reached only after a successful bake, so a failure leaves the earlier materials, key and
    // generation as they were. Cached meshes were built against the old materials and go with
    // them.
    state.materials = std::move(*baked);
    state.materials_key = std::move(key);
    state.mesh_cache.clear();
    ++state.materials_generation;
  }

  // 7. The origin moves in steps, so vertex positions stay small without re-meshing on every move.
  if (!state.mesh_origin || distance(origin.x, state.mesh_origin->x) > kOriginStep ||
      distance(origin.y, state.mesh_origin->y) > kOriginStep ||
      distance(origin.z, state.mesh_origin->z) > kOriginStep) {
    state.mesh_origin = origin;
    state.mesh_cache.clear();
  }

  // 8. Another world (its biome zoom seed) makes every cached mesh suspect.
  if (!state.world_identity || *state.world_identity != world.zoom_seed) {
    state.world_identity = world.zoom_seed;
    state.mesh_cache.clear();
  }
  if (!state.mesh_origin) fatal("mesh origin is initialized");
  if (!state.materials) fatal("mesh materials are initialized");
  const IVec3 mesh_origin = *state.mesh_origin;
  const MeshMaterials& materials = *state.materials;

  // 9. Mesh what changed, it or the border of a neighbour.
  for (const auto& [pos, chunk] : world.chunks) {
    if (chunk_filter && !chunk_filter->contains(pos)) continue;
    std::array<Shared<Chunk>, kNeighbourhood> hood = neighbourhood_of(world, pos);
    const auto cached = state.mesh_cache.find(pos);
    // A mesh that is kept also keeps its old neighbourhood. Later steps therefore compare with the
    // chunks it was built from, and small changes cannot add up unnoticed.
    if (cached != state.mesh_cache.end() && neighbourhood_valid(cached->second.neighbourhood, hood)) continue;
    const ChunkRecord& record = state.chunk_records.at(pos);
    ChunkMeshLists lists =
        LOAM_TRY(fluid_mesh::mesh_chunk_blocks_and_fluids(world, materials, pos, mesh_origin, blend, &record.banners));
    // Nothing has touched the map since the lookup, so `cached` still holds. The old lists must be
    // compared before insert_or_assign replaces the entry they live in.
    if (cached != state.mesh_cache.end()) {
      // Equal lists keep the old handles, so the renderer can skip their upload.
      const ChunkMesh& old = *cached->second.mesh;
      if (same_bytes(*lists.opaque, *old.opaque)) lists.opaque = old.opaque;
      if (same_quads(*lists.translucent, *old.translucent)) lists.translucent = old.translucent;
    }
    state.mesh_cache.insert_or_assign(pos, MeshCacheEntry{wrap(std::move(lists)), std::move(hood)});
  }

  // 10.
  WorldMesh out = mesh_of(materials, mesh_origin);
  out.materials_generation = state.materials_generation;
  for (const auto& [pos, entry] : state.mesh_cache) {
    // Filtered again, because the cache may hold chunks meshed under an earlier filter, and those
    // were not checked in this step.
    if (chunk_filter && !chunk_filter->contains(pos)) continue;
    // Shares the cached mesh by handle, so an unchanged chunk gives the same handle step after
    // step.
    out.meshes.emplace(pos, entry.mesh);
  }
  return out;
}

}  // namespace loam::preview
