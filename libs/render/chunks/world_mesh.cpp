#include "render/chunks/world_mesh.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/parallel.h"
#include "render/items/banner_block_entities.h"

namespace loam::world_mesh {
namespace {

BannerEntityMap read_banners(const LoadedWorld& world, ChunkPos pos) {
  // Banners that cannot be read cost the chunk its banners, never its mesh.
  Result<BannerEntityMap> banners = banner_block_entities::read(world, pos.x, pos.z);
  return banners ? std::move(*banners) : BannerEntityMap{};
}

Shared<ChunkMesh> wrap(ChunkMeshLists lists) {
  return Shared<ChunkMesh>::make(ChunkMesh{std::move(lists.opaque), std::move(lists.translucent),
                                           std::move(lists.chests), std::move(lists.banners)});
}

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

std::uint32_t bake_limit(std::int32_t limit) { return limit < 0 ? 0 : static_cast<std::uint32_t>(limit); }

// Two records say the same about a chunk's block entities when neither exists, or both are of one
// kind and, for saved data, hold the very same buffer.
bool same_block_entities(const std::optional<BlockEntityData>& a, const BlockEntityData* b) {
  if (!a || !b) return !a && !b;
  if (a->tag != b->tag) return false;
  return a->tag != BlockEntityData::Tag::Buffer || Shared<std::vector<std::uint8_t>>::same(a->buffer, b->buffer);
}

std::array<Shared<Chunk>, kNeighbourhood> neighbourhood_of(const LoadedWorld& world, ChunkPos pos) {
  std::array<Shared<Chunk>, kNeighbourhood> out;
  std::size_t i = 0;
  for (std::int64_t dz = -1; dz <= 1; ++dz) {
    for (std::int64_t dx = -1; dx <= 1; ++dx, ++i) {
      const std::int64_t x = pos.x + dx;
      const std::int64_t z = pos.z + dz;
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
  if (d < 0) return {15, 15};
  if (d > 0) return {0, 0};
  return {0, 15};
}

// Whether a changed neighbour still shows the centre chunk the same border.
bool border_equal(const Chunk& old_chunk, const Chunk& new_chunk, std::int32_t dx, std::int32_t dz) {
  if (old_chunk.light_on != new_chunk.light_on || old_chunk.sections.size() != new_chunk.sections.size()) return false;
  const auto [x0, x1] = border_span(dx);
  const auto [z0, z1] = border_span(dz);
  for (const auto& [y, old_section] : old_chunk.sections) {
    const auto it = new_chunk.sections.find(y);
    if (it == new_chunk.sections.end()) return false;
    if (Shared<Section>::same(old_section, it->second)) continue;
    const Section& a = *old_section;
    const Section& b = *it->second;
    if (!same_presence(a.biomes, b.biomes)) return false;
    if (a.biomes && !SharedArray<NameId, kSectionBiomeCells>::same(a.biomes, b.biomes) && *a.biomes != *b.biomes)
      return false;
    if (!same_presence(a.states, b.states) || !same_presence(a.sky_light, b.sky_light) ||
        !same_presence(a.block_light, b.block_light))
      return false;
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
    if (i == 4 || !a || !b) return false;
    const auto dx = static_cast<std::int32_t>(i % 3) - 1;
    const auto dz = static_cast<std::int32_t>(i / 3) - 1;
    if (!border_equal(*a, *b, dx, dz)) return false;
  }
  return true;
}

bool same_bytes(const std::vector<ChunkVertex>& a, const std::vector<ChunkVertex>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(ChunkVertex)) == 0);
}

bool same_quads(const std::vector<TranslucentQuad>& a, const std::vector<TranslucentQuad>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(a[i].vertices.data(), b[i].vertices.data(), sizeof(a[i].vertices)) != 0) return false;
    if (std::memcmp(a[i].centre.data(), b[i].centre.data(), sizeof(a[i].centre)) != 0) return false;
  }
  return true;
}

bool key_still_valid(const MaterialsKey& key, const LoadedWorld& world, std::int32_t limit,
                     const DimensionTypeSource& dimension) {
  if (key.dimension_id != world.dimension || key.dimension_type != dimension || key.texture_size_limit != limit)
    return false;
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

std::int64_t distance(std::int32_t a, std::int32_t b) {
  const std::int64_t d = static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b);
  return d < 0 ? -d : d;
}

}  // namespace

namespace {

// Ids seen, as bits for the usual small ids and a set for the rest, so that a chunk's hundred
// thousand cells cost a bit each rather than a tree search.
class IdCollector {
 public:
  void add(std::uint32_t id) {
    if (seen_any_ && id == last_) return;  // runs of one block are the rule
    seen_any_ = true;
    last_ = id;
    if (id >= kDenseIds) {
      sparse_.insert(id);
      return;
    }
    const std::size_t word = id >> 6;
    if (word >= bits_.size()) bits_.resize(word + 1, 0);
    bits_[word] |= std::uint64_t{1} << (id & 63);
  }
  std::set<std::uint32_t> take() {
    std::set<std::uint32_t> out;
    for (std::size_t word = 0; word < bits_.size(); ++word)
      for (std::uint64_t bits = bits_[word]; bits != 0; bits &= bits - 1)
        out.insert(out.end(), static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
    out.merge(sparse_);
    return out;
  }

 private:
  static constexpr std::uint32_t kDenseIds = 1u << 20;
  std::vector<std::uint64_t> bits_;
  std::set<std::uint32_t> sparse_;
  std::uint32_t last_ = 0;
  bool seen_any_ = false;
};

}  // namespace

namespace {

// Adds every id of `values`; an array of one id throughout (air above the ground, stone below it) is
// found by the library's comparison of the array with itself one element on, and adds that id once.
template <typename T, std::size_t N>
void add_all(IdCollector& ids, const std::array<T, N>& values) {
  if (std::memcmp(values.data(), values.data() + 1, (N - 1) * sizeof(T)) == 0) {
    ids.add(values[0]);
    return;
  }
  for (const T id : values) ids.add(id);
}

}  // namespace

ChunkUsedIds chunk_used_ids(const Chunk& chunk) {
  IdCollector states, biomes;
  for (const auto& [y, section] : chunk.sections) {
    if (section->states) add_all(states, *section->states);
    if (section->biomes) add_all(biomes, *section->biomes);
  }
  return ChunkUsedIds{states.take(), biomes.take()};
}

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
  key.dimension_type = dimension;
  key.banner_designs = banner_designs;
  key.texture_size_limit = texture_size_limit;
  return key;
}

Result<WorldMesh> mesh_world_snapshot(const LoadedWorld& world, const GameResources& resources, IVec3 origin,
                                      std::int32_t texture_size_limit, std::uint8_t biome_blend) {
  std::set<BlockStateId> states;
  std::set<std::uint32_t> biomes;
  BannerDesignSet designs;
  std::map<ChunkPos, BannerEntityMap> banners;
  for (const auto& [pos, chunk] : world.chunks) {
    ChunkUsedIds used = chunk_used_ids(*chunk);
    states.merge(used.block_states);
    biomes.merge(used.biomes);
    BannerEntityMap chunk_banners = read_banners(world, pos);
    for (const auto& [at, banner] : chunk_banners) designs.insert(banner);
    banners.emplace(pos, std::move(chunk_banners));
  }
  const MeshMaterials materials = LOAM_TRY(
      mesh_materials::bake_block_models(world, resources, bake_limit(texture_size_limit), states, biomes, designs));
  WorldMesh out = mesh_of(materials, origin);
  for (const auto& [pos, chunk] : world.chunks) {
    ChunkMeshLists lists = LOAM_TRY(
        chunk_mesher::mesh_chunk_blocks_and_fluids(world, materials, pos, origin, biome_blend, &banners.at(pos)));
    out.meshes.make_mut().emplace(pos, wrap(std::move(lists)));
  }
  return out;
}

namespace {

void count_uses(MeshWorkerState& state, const ChunkRecord& record, bool add) {
  const auto bump = [add](std::vector<std::uint32_t>& uses, std::uint32_t id) {
    if (id >= uses.size()) uses.resize(std::size_t{id} + 1, 0);
    uses[id] = add ? uses[id] + 1 : uses[id] - 1;
  };
  for (const BlockStateId id : record.block_states) bump(state.state_uses, id);
  for (const std::uint32_t id : record.biomes) bump(state.biome_uses, id);
  for (const auto& [at, banner] : record.banners) {
    if (add) {
      ++state.design_uses[banner];
    } else if (const auto it = state.design_uses.find(banner); it != state.design_uses.end() && --it->second == 0) {
      state.design_uses.erase(it);
    }
  }
}

// A chunk record's designs count once per banner, so the map holds the needed designs as keys.
std::set<std::uint32_t> used_ids(const std::vector<std::uint32_t>& uses) {
  std::set<std::uint32_t> out;
  for (std::size_t id = 0; id < uses.size(); ++id)
    if (uses[id] != 0) out.insert(out.end(), static_cast<std::uint32_t>(id));
  return out;
}

std::array<std::uint64_t, 4> registries_of(const LoadedWorld& world) {
  return {world.block_states.instance(), world.block_states.size(), world.names.instance(), world.names.size()};
}

// Registries only grow, so one with the instance of the last check and at least its length still
// names every id as it did then.
bool key_valid_cached(MeshWorkerState& state, const LoadedWorld& world, std::int32_t limit,
                      const DimensionTypeSource& dimension) {
  const MaterialsKey& key = *state.materials_key;
  const std::array<std::uint64_t, 4> now = registries_of(world);
  const auto& checked = state.key_checked_against;
  if (checked && (*checked)[0] == now[0] && (*checked)[1] <= now[1] && (*checked)[2] == now[2] &&
      (*checked)[3] <= now[3]) {
    return key.dimension_id == world.dimension && key.dimension_type == dimension && key.texture_size_limit == limit;
  }
  if (!key_still_valid(key, world, limit, dimension)) return false;
  state.key_checked_against = now;
  return true;
}

// Whether every used id has a count and every counted id is in `baked` (sorted by id).
template <typename Entry>
bool uses_within(const std::vector<std::uint32_t>& uses, const std::vector<Entry>& baked, std::size_t& used) {
  used = 0;
  std::size_t next = 0;
  for (std::size_t id = 0; id < uses.size(); ++id) {
    if (uses[id] == 0) continue;
    ++used;
    while (next < baked.size() && baked[next].id < id) ++next;
    if (next == baked.size() || baked[next].id != id) return false;
  }
  return true;
}

// The step's sets to bake give the key it holds already, without building them: what is needed is
// inside the key, so growing it adds nothing, and no cap makes the step fall back.
bool key_unchanged(MeshWorkerState& state, const LoadedWorld& world, std::int32_t limit,
                   const DimensionTypeSource& dimension) {
  if (!state.materials_key || !key_valid_cached(state, world, limit, dimension)) return false;
  const MaterialsKey& key = *state.materials_key;
  std::size_t states = 0, biomes = 0;
  if (!uses_within(state.state_uses, key.block_states, states) || !uses_within(state.biome_uses, key.biomes, biomes))
    return false;
  for (const auto& [design, count] : state.design_uses)
    if (!key.banner_designs.contains(design)) return false;
  const bool over_cap = key.block_states.size() > kMaxBakedBlockStates || key.biomes.size() > kMaxBakedBiomes;
  if (over_cap && (states != key.block_states.size() || biomes != key.biomes.size())) return false;
  if (key.banner_designs.size() > kMaxBakedBannerDesigns && state.design_uses.size() != key.banner_designs.size())
    return false;
  return true;
}

const std::map<ChunkPos, Shared<Chunk>> kNoChunks;

// Whether a chunk's 3 x 3 neighbourhood holds one of `changed`. Positions order by x, then z: each
// column of the neighbourhood is one range of the set.
bool near_change(const std::set<ChunkPos>& changed, ChunkPos pos) {
  for (std::int64_t dx = -1; dx <= 1; ++dx) {
    const std::int64_t x = pos.x + dx;
    if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max()) continue;
    const std::int64_t z0 = std::max<std::int64_t>(std::int64_t{pos.z} - 1, std::numeric_limits<std::int32_t>::min());
    const auto it = changed.lower_bound(ChunkPos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z0)});
    if (it != changed.end() && it->x == x && std::int64_t{it->z} <= std::int64_t{pos.z} + 1) return true;
  }
  return false;
}

}  // namespace

Result<WorldMesh> mesh_worker_step(MeshWorkerState& state, const LoadedWorld& world, const GameResources& resources,
                                   IVec3 origin, std::int32_t texture_size_limit, std::uint8_t biome_blend,
                                   const std::set<ChunkPos>* chunk_filter) {
  const DimensionTypeSource dimension = Unspecified{};
  // Cleared until this step ends whole; any failure on the way leaves the next step the full walk.
  const bool was_complete = std::exchange(state.cache_complete, false);
  const bool was_published = std::exchange(state.published_current, false);
  bool cleared = false;
  // Every change of the cache is made to the published meshes too.
  const auto clear_cache = [&] {
    state.mesh_cache.clear();
    state.published = Shared<ChunkMeshMap>::make();
    cleared = true;
  };
  const auto forget = [&](ChunkPos pos) {
    state.mesh_cache.erase(pos);
    // A map still held by an earlier result is copied before it changes.
    if (state.published->contains(pos)) state.published.make_mut().erase(pos);
  };

  // 1. The mesher blends over at most 7 columns, so settings above that mesh alike.
  const std::uint8_t blend = std::min(biome_blend, biome_tint::kMaxBlendRadius);
  if (state.biome_blend != blend) {
    state.biome_blend = blend;
    clear_cache();
  }

  // 3's used ids and banners of the chunks that need a fresh record, worked out first, side by side:
  // a chunk's ids are a walk over every cell of it. The walk below stores them in key order.
  struct Fresh {
    ChunkPos pos;
    const Chunk* chunk = nullptr;
    ChunkUsedIds used;
    BannerEntityMap banners;
  };
  std::vector<Fresh> fresh;
  // A step over the snapshot it last saw (the common case between edits) has no record to forget
  // or renew: the walk below is then skipped rather than made again.
  bool records_current = world.chunks.size() == state.chunk_records.size();
  {
    auto record = state.chunk_records.cbegin();
    for (const auto& [pos, chunk] : world.chunks) {
      while (record != state.chunk_records.cend() && record->first < pos) ++record;
      // The walk below fails here; nothing after it is needed.
      if (chunk->pos.x != pos.x || chunk->pos.z != pos.z) {
        records_current = false;
        break;
      }
      if (record != state.chunk_records.cend() && record->first == pos &&
          Shared<Chunk>::same(record->second.chunk, chunk) &&
          same_block_entities(record->second.block_entities, world.chunk_block_entities(pos))) {
        // Past the match here, so the next chunk's catch-up above compares once rather than twice.
        ++record;
        continue;
      }
      records_current = false;
      fresh.push_back(Fresh{pos, chunk.get(), {}, {}});
    }
  }
  const auto work_out = [&](std::size_t i) {
    fresh[i].used = chunk_used_ids(*fresh[i].chunk);
    fresh[i].banners = read_banners(world, fresh[i].pos);
  };
  if (state.workers > 1 && fresh.size() > 1) {
    platform::parallel_for(std::string(kMeshHelperThread), std::min(state.workers, fresh.size()), fresh.size(),
                           work_out);
  } else {
    for (std::size_t i = 0; i < fresh.size(); ++i) work_out(i);
  }

  // 2, 3. Forget chunks the snapshot no longer holds and refresh the records of changed ones, in one
  // walk of both ordered maps. `changed` collects every position whose chunk handle differs.
  std::set<ChunkPos> changed;
  if (!records_current) {
    auto next_fresh = fresh.begin();
    auto record = state.chunk_records.begin();
    for (const auto& [pos, chunk] : world.chunks) {
      while (record != state.chunk_records.end() && record->first < pos) {
        changed.insert(changed.end(), record->first);
        count_uses(state, record->second, false);
        forget(record->first);
        record = state.chunk_records.erase(record);
      }
      if (chunk->pos.x != pos.x || chunk->pos.z != pos.z) return fail("chunk position does not match its key");
      const BlockEntityData* entities = world.chunk_block_entities(pos);
      const bool known = record != state.chunk_records.end() && record->first == pos;
      if (known && Shared<Chunk>::same(record->second.chunk, chunk) &&
          same_block_entities(record->second.block_entities, entities)) {
        ++record;
        continue;
      }
      if (!known || !Shared<Chunk>::same(record->second.chunk, chunk)) changed.insert(pos);
      if (next_fresh == fresh.end() || next_fresh->pos != pos) fatal("mesh step records what it worked out");
      ChunkRecord renewed{entities ? std::optional<BlockEntityData>(*entities) : std::nullopt, chunk,
                          std::move(next_fresh->used.block_states), std::move(next_fresh->used.biomes),
                          std::move(next_fresh->banners)};
      ++next_fresh;
      count_uses(state, renewed, true);
      if (known) {
        count_uses(state, record->second, false);
        if (record->second.banners != renewed.banners) {
          forget(pos);
          changed.insert(pos);
        }
        record->second = std::move(renewed);
        ++record;
      } else {
        state.chunk_records.emplace_hint(record, pos, std::move(renewed));
      }
    }
    while (record != state.chunk_records.end()) {
      changed.insert(changed.end(), record->first);
      count_uses(state, record->second, false);
      forget(record->first);
      record = state.chunk_records.erase(record);
    }
  }

  // 4. The sets to bake: what is needed, grown by what is baked while that bake still fits this world.
  // 5, 6. Bake only when the key changed; a failing grown bake is retried once over what is needed.
  // When the key covers every record, the sets would give the same key again.
  if (!key_unchanged(state, world, texture_size_limit, dimension)) {
    const std::set<BlockStateId> needed_states = used_ids(state.state_uses);
    const std::set<std::uint32_t> needed_biomes = used_ids(state.biome_uses);
    BannerDesignSet needed_designs;
    for (const auto& [design, count] : state.design_uses) needed_designs.insert(needed_designs.end(), design);
    std::set<BlockStateId> bake_states = needed_states;
    std::set<std::uint32_t> bake_biomes = needed_biomes;
    BannerDesignSet bake_designs = needed_designs;
    if (state.materials_key && key_valid_cached(state, world, texture_size_limit, dimension)) {
      for (const MaterialsKeyState& entry : state.materials_key->block_states) bake_states.insert(entry.id);
      for (const MaterialsKeyBiome& entry : state.materials_key->biomes) bake_biomes.insert(entry.id);
      bake_designs.insert(state.materials_key->banner_designs.begin(), state.materials_key->banner_designs.end());
    }
    if (bake_states.size() > kMaxBakedBlockStates || bake_biomes.size() > kMaxBakedBiomes) {
      bake_states = needed_states;
      bake_biomes = needed_biomes;
    }
    if (bake_designs.size() > kMaxBakedBannerDesigns) bake_designs = needed_designs;

    MaterialsKey key =
        LOAM_TRY(materials_key(world, texture_size_limit, bake_states, bake_biomes, bake_designs, dimension));
    if (!state.materials_key || !(*state.materials_key == key)) {
      Result<MeshMaterials> baked =
          mesh_materials::bake_block_models(world, resources, bake_limit(texture_size_limit), bake_states, bake_biomes,
                                            bake_designs, dimension, state.workers);
      if (!baked) {
        const bool grown = bake_states.size() > needed_states.size() || bake_biomes.size() > needed_biomes.size() ||
                           bake_designs.size() > needed_designs.size();
        if (!grown) return std::unexpected(std::move(baked).error());
        const std::string first = baked.error().to_string();
        baked = mesh_materials::bake_block_models(world, resources, bake_limit(texture_size_limit), needed_states,
                                                  needed_biomes, needed_designs, dimension, state.workers);
        if (!baked)
          return std::unexpected(
              std::move(baked).error().context(fmt::format("material cache fallback after: {}", first)));
        key =
            LOAM_TRY(materials_key(world, texture_size_limit, needed_states, needed_biomes, needed_designs, dimension));
      }
      state.materials = std::move(*baked);
      state.alpha_floor = state.materials->atlas ? Shared<terrain_alpha::AlphaFloor>::make(*state.materials->atlas)
                                                 : Shared<terrain_alpha::AlphaFloor>{};
      state.materials_key = std::move(key);
      // Built from this world's registries: valid against them.
      state.key_checked_against = registries_of(world);
      clear_cache();
      ++state.materials_generation;
    }
  }

  // 7. The origin moves in steps, so vertex positions stay small without re-meshing on every move.
  if (!state.mesh_origin || distance(origin.x, state.mesh_origin->x) > kOriginStep ||
      distance(origin.y, state.mesh_origin->y) > kOriginStep ||
      distance(origin.z, state.mesh_origin->z) > kOriginStep) {
    state.mesh_origin = origin;
    clear_cache();
  }

  // 8. Another world (its biome zoom seed) makes every cached mesh suspect.
  if (!state.world_identity || *state.world_identity != world.zoom_seed) {
    state.world_identity = world.zoom_seed;
    clear_cache();
  }
  if (!state.mesh_origin) fatal("mesh origin is initialized");
  if (!state.materials) fatal("mesh materials are initialized");
  const IVec3 mesh_origin = *state.mesh_origin;
  const MeshMaterials& materials = *state.materials;

  // 9. Mesh what changed, it or the border of a neighbour. After a whole step every entry matched its
  // neighbourhood, so only entries beside a changed position need the comparison again.
  const bool only_near_changes = was_complete && !cleared;
  const bool nothing_to_check = only_near_changes && changed.empty();
  struct Remesh {
    ChunkPos pos;
    std::map<ChunkPos, MeshCacheEntry>::iterator cached;  // the chunk's entry, or the one after where it goes
    bool has_entry = false;
    std::array<Shared<Chunk>, kNeighbourhood> hood;
    const ChunkRecord* record = nullptr;
    std::optional<Result<ChunkMeshLists>> lists;
    std::optional<ChunkUpload> upload;
  };
  std::vector<Remesh> remesh;
  auto cached = state.mesh_cache.begin();
  for (const auto& [pos, chunk] : nothing_to_check ? kNoChunks : world.chunks) {
    while (cached != state.mesh_cache.end() && cached->first < pos) ++cached;
    const bool has_entry = cached != state.mesh_cache.end() && cached->first == pos;
    if (chunk_filter && !chunk_filter->contains(pos)) continue;
    if (has_entry && only_near_changes && (changed.empty() || !near_change(changed, pos))) continue;
    std::array<Shared<Chunk>, kNeighbourhood> hood = neighbourhood_of(world, pos);
    if (has_entry && neighbourhood_valid(cached->second.neighbourhood, hood)) continue;
    remesh.push_back(
        Remesh{pos, cached, has_entry, std::move(hood), &state.chunk_records.at(pos), std::nullopt, std::nullopt});
  }
  // A chunk's upload is worked out on the thread that meshed it, while its list is still in the cache.
  const auto mesh = [&](Remesh& r) {
    r.lists =
        chunk_mesher::mesh_chunk_blocks_and_fluids(world, materials, r.pos, mesh_origin, blend, &r.record->banners);
    if (!*r.lists) return;
    const ChunkMeshLists& made = **r.lists;
    r.upload = chunk_upload::upload_of(
        made.opaque, made.chests ? std::span<const ChestEntry>(*made.chests) : std::span<const ChestEntry>{},
        made.banners ? std::span<const BannerEntry>(*made.banners) : std::span<const BannerEntry>{}, state.alpha_floor);
  };
  // The meshes are built side by side, each from the same snapshot and materials, and stored one by
  // one in key order as a single thread stores them; the first failure ends the step there, with the
  // chunks before it stored.
  if (state.workers > 1 && remesh.size() > 1) {
    platform::parallel_for(std::string(kMeshHelperThread), std::min(state.workers, remesh.size()), remesh.size(),
                           [&](std::size_t i) { mesh(remesh[i]); });
  }
  ChunkUploads uploads;
  for (Remesh& r : remesh) {
    if (!r.lists) mesh(r);
    ChunkMeshLists lists = LOAM_TRY(std::move(*r.lists));
    r.lists.reset();
    if (r.has_entry) {
      // Equal lists keep the old handles, so the renderer can skip their upload.
      const ChunkMesh& old = *r.cached->second.mesh;
      if (same_bytes(*lists.opaque, *old.opaque)) {
        lists.opaque = old.opaque;
        r.upload.reset();
      }
      if (same_quads(*lists.translucent, *old.translucent)) lists.translucent = old.translucent;
      r.cached->second = MeshCacheEntry{wrap(std::move(lists)), std::move(r.hood)};
    } else {
      r.cached =
          state.mesh_cache.emplace_hint(r.cached, r.pos, MeshCacheEntry{wrap(std::move(lists)), std::move(r.hood)});
    }
    state.published.make_mut().insert_or_assign(r.pos, r.cached->second.mesh);
    if (r.upload && !r.upload->opaque->empty()) uploads.emplace_hint(uploads.end(), r.pos, std::move(*r.upload));
    r.upload.reset();
  }
  state.cache_complete = chunk_filter == nullptr;

  // 10.
  WorldMesh out = mesh_of(materials, mesh_origin);
  out.materials_generation = state.materials_generation;
  out.alpha_floor = state.alpha_floor;
  if (!uploads.empty()) out.uploads = Shared<ChunkUploads>::make(std::move(uploads));
  if (chunk_filter) {
    ChunkMeshMap& filtered = out.meshes.make_mut();
    for (const auto& [pos, entry] : state.mesh_cache)
      if (chunk_filter->contains(pos)) filtered.emplace_hint(filtered.end(), pos, entry.mesh);
    state.published_current = was_published;
    return out;
  }
  if (!was_published) {
    ChunkMeshMap published;
    for (const auto& [pos, entry] : state.mesh_cache) published.emplace_hint(published.end(), pos, entry.mesh);
    state.published = Shared<ChunkMeshMap>::make(std::move(published));
  }
  state.published_current = true;
  out.meshes = state.published;
  return out;
}

}  // namespace loam::world_mesh
