#include "persistence/chunk_batch.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "persistence/nbt.h"
#include "persistence/nbt_numbers.h"
#include "persistence/storage.h"

namespace loam {
namespace chunk_nbt {
namespace {

Result<std::string> text_of(const TarnString& units, std::string_view message) {
  auto text = tarn::to_utf8(units);
  if (!text) return fail(std::string(message));
  return std::move(*text);
}

// The palette's ids laid out by the section's indices, in one pass over the packed data. A section
// whose entries all name one id (a one-entry palette, as the game writes air) takes the shared
// instance of that id instead of an array of its own.
template <std::size_t N>
SharedArray<std::uint32_t, N> mapped(const palette::PackedIndices& indices, std::span<const std::uint32_t> ids) {
  if (ids.size() < indices.palette_length()) fatal("palette indices were checked against a longer palette");
  const bool one_id = std::ranges::all_of(ids, [&](std::uint32_t id) { return id == ids[0]; });
  if (one_id && !ids.empty()) return SharedArray<std::uint32_t, N>::uniform(ids[0]);
  if (const auto single = indices.single()) return SharedArray<std::uint32_t, N>::uniform(ids[*single]);
  return SharedArray<std::uint32_t, N>::build([&](auto& out) { indices.map(ids, out); });
}

// The ids one document's palettes have already interned. A chunk's sections repeat most of their
// palette entries (stone, ores, air), so an entry seen before in the same document is looked up by
// its saved form instead of being converted and interned again: an equal saved entry always gives
// the same state, so the id is the one interning would give. Keys point into the document, which
// outlives the table.
class PaletteIds {
 public:
  const BlockStateId* find_state(const PaletteState& entry, std::size_t hash) const {
    for (const StateEntry& e : states_)
      if (e.hash == hash && *e.key == entry) return &e.id;
    return nullptr;
  }
  void add_state(const PaletteState& entry, std::size_t hash, BlockStateId id) { states_.push_back({&entry, hash, id}); }

  const NameId* find_name(const TarnString& name) const {
    for (const NameEntry& e : names_)
      if (*e.key == name) return &e.id;
    return nullptr;
  }
  void add_name(const TarnString& name, NameId id) { names_.push_back({&name, id}); }

  static std::size_t hash_of(const PaletteState& entry) {
    const std::hash<std::u16string_view> hash;
    std::size_t h = hash(entry.name);
    for (const auto& [name, value] : entry.properties) h = (h * 31 + hash(name)) * 31 + hash(value);
    return h;
  }

  void reserve() {
    states_.reserve(64);
    names_.reserve(8);
    scratch.reserve(64);
  }

  // One table of ids per section, reused from section to section.
  std::vector<std::uint32_t> scratch;

 private:
  struct StateEntry {
    const PaletteState* key;
    std::size_t hash;
    BlockStateId id;
  };
  struct NameEntry {
    const TarnString* key;
    NameId id;
  };
  std::vector<StateEntry> states_;
  std::vector<NameEntry> names_;
};

Result<BlockStateId> intern_entry(const PaletteState& entry, LoadedWorld& world, const BlockStateDefaults& defaults,
                                  PaletteIds& seen) {
  const std::size_t hash = PaletteIds::hash_of(entry);
  if (const BlockStateId* id = seen.find_state(entry, hash)) return *id;
  BlockState state;
  state.name = LOAM_TRY(text_of(entry.name, "block identifier contains invalid UTF-16"));
  if (auto it = defaults.find(state.name); it != defaults.end()) state.properties = it->second;
  for (const auto& [name, value] : entry.properties) {
    std::string key = LOAM_TRY(text_of(name, "block property name contains invalid UTF-16"));
    state.properties[std::move(key)] = LOAM_TRY(text_of(value, "block property value contains invalid UTF-16"));
  }
  const BlockStateId id = world.intern_state(std::move(state));
  seen.add_state(entry, hash, id);
  return id;
}

Result<NameId> intern_biome(const TarnString& biome, LoadedWorld& world, PaletteIds& seen) {
  if (const NameId* id = seen.find_name(biome)) return *id;
  const NameId id = world.intern_name(LOAM_TRY(text_of(biome, "biome identifier contains invalid UTF-16")));
  seen.add_name(biome, id);
  return id;
}

Result<Shared<Section>> decode_section(const RawSection& raw, LoadedWorld& world, const BlockStateDefaults& defaults,
                                       PaletteIds& seen) {
  Section section;
  std::vector<std::uint32_t>& ids = seen.scratch;
  if (raw.block_palette) {
    ids.clear();
    for (const PaletteState& entry : *raw.block_palette)
      ids.push_back(LOAM_TRY(intern_entry(entry, world, defaults, seen)));
    section.states = mapped<kSectionBlocks>(raw.block_indices, ids);
  }
  if (raw.biome_palette) {
    ids.clear();
    for (const TarnString& biome : *raw.biome_palette) ids.push_back(LOAM_TRY(intern_biome(biome, world, seen)));
    section.biomes = mapped<kSectionBiomeCells>(raw.biome_indices, ids);
  }
  section.block_light = raw.block_light;
  section.sky_light = raw.sky_light;
  return Shared<Section>::make(std::move(section));
}

bool light_on_of(const NbtCompound& root) {
  const auto flag = nbt_numbers::count_entries(root, "isLightOn");
  if (flag.count != 1) return false;
  const auto* byte = flag.value->get_if<std::int8_t>();
  return byte != nullptr && *byte == 1;
}

std::vector<TickRecord> ticks_of(const NbtTag& root, std::string_view key, ChunkPos pos) {
  std::vector<TickRecord> records;
  const NbtTag* ticks = root.compound_get(key);
  const NbtList* list = ticks ? ticks->list() : nullptr;
  if (list == nullptr) return records;
  records.reserve(list->elements.size());
  for (const NbtTag& entry : list->elements)
    if (auto record = read_tick(pos.x, pos.z, entry)) records.push_back(std::move(*record));
  return records;
}

BlockEntityData block_entities_of(const NbtCompound& root) {
  const auto entities = nbt_numbers::count_entries(root, "block_entities");
  if (entities.count == 0) return {};
  if (entities.count > 1) return {BlockEntityData::Tag::Unusable, {}};
  const NbtList* list = entities.value->list();
  if (list == nullptr) return {BlockEntityData::Tag::Unusable, {}};
  if (list->elements.empty()) return {};
  if (list->element_type != TagId::Compound) return {BlockEntityData::Tag::Unusable, {}};
  auto bytes = nbt::write_root(TarnString(), *entities.value);
  if (!bytes) return {BlockEntityData::Tag::Unusable, {}};
  return {BlockEntityData::Tag::Buffer, Shared<std::vector<std::uint8_t>>::make(std::move(*bytes))};
}

}  // namespace

std::vector<BlockStateId> map_block_indices(std::span<const std::uint32_t> indices, std::span<const BlockStateId> ids) {
  std::vector<BlockStateId> out(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) out[i] = ids[indices[i]];
  return out;
}

std::vector<NameId> map_biome_indices(std::span<const std::uint32_t> indices, std::span<const NameId> ids) {
  std::vector<NameId> out(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) out[i] = ids[indices[i]];
  return out;
}

std::optional<TickRecord> read_tick(std::int32_t chunk_x, std::int32_t chunk_z, const NbtTag& entry) {
  if (entry.compound() == nullptr) return std::nullopt;
  const NbtTag* id = entry.compound_get("i");
  const TarnString* id_units = id ? id->string() : nullptr;
  auto id_text = id_units ? tarn::to_utf8(*id_units) : std::nullopt;
  if (!id_text) return std::nullopt;
  const auto number = [&](std::string_view key) -> std::optional<std::int32_t> {
    const NbtTag* tag = entry.compound_get(key);
    return tag ? tag->as_i32() : std::nullopt;
  };
  const auto x = number("x"), y = number("y"), z = number("z");
  if (!x || !y || !z) return std::nullopt;
  if ((*x >> 4) != chunk_x || (*z >> 4) != chunk_z) return std::nullopt;
  const auto t = number("t"), p = number("p");
  if (!t || !p) return std::nullopt;
  return TickRecord{std::move(*id_text), *x, *y, *z, *t, std::clamp(*p, -3, 3)};
}

namespace {

// One document's chunk, ticks and block entities, into `loaded`.
Result<void> decode_document(LoadedWorld& loaded, ChunkPos pos, const ChunkDocument& document,
                             const BlockStateDefaults& defaults) {
  Chunk chunk;
  chunk.pos = pos;
  PaletteIds seen;
  seen.reserve();
  for (const RawSection& raw : document.sections)
    chunk.sections.insert_or_assign(raw.y, LOAM_TRY(decode_section(raw, loaded, defaults, seen)));
  if (document.status) chunk.status = LOAM_TRY(text_of(*document.status, "chunk status contains invalid UTF-16"));

  static const NbtCompound kEmpty;
  const NbtTag& root = document.root->tag;
  const NbtCompound& fields = root.compound() ? *root.compound() : kEmpty;
  chunk.light_on = light_on_of(fields);
  loaded.chunks.insert_or_assign(pos, Shared<Chunk>::make(std::move(chunk)));

  if (auto fluid = ticks_of(root, "fluid_ticks", pos); !fluid.empty()) loaded.fluid_ticks[pos] = std::move(fluid);
  if (auto block = ticks_of(root, "block_ticks", pos); !block.empty()) loaded.block_ticks[pos] = std::move(block);
  loaded.block_entities[pos] = block_entities_of(fields);
  return {};
}

LoadedWorld empty_world(const ChunkBatch& batch, const WorldHandle& world) {
  LoadedWorld loaded(world.dimension.to_string());
  loaded.requested_chunks.insert(batch.absent.begin(), batch.absent.end());
  return loaded;
}

}  // namespace

Result<LoadedWorld> decode_chunk(const ChunkBatch& batch, const WorldHandle& world,
                                 const BlockStateDefaults& defaults) {
  LoadedWorld loaded = empty_world(batch, world);
  for (const auto& [pos, document] : batch.documents) LOAM_TRY(decode_document(loaded, pos, *document, defaults));
  return loaded;
}

Result<LoadedWorld> decode_chunk(ChunkBatch&& batch, const WorldHandle& world, const BlockStateDefaults& defaults) {
  LoadedWorld loaded = empty_world(batch, world);
  // Each document goes as soon as its chunk is built, so the batch shrinks while the world grows.
  for (auto it = batch.documents.begin(); it != batch.documents.end(); it = batch.documents.erase(it))
    LOAM_TRY(decode_document(loaded, it->first, *it->second, defaults));
  return loaded;
}

}  // namespace chunk_nbt

Result<ChunkBatch> storage::chunk_range(const WorldHandle& world, std::int32_t center_x, std::int32_t center_z,
                                        std::uint32_t radius) {
  if (radius > kMaxAreaRadius) return fail(fmt::format("area radius must be at most {} chunks", kMaxAreaRadius));
  const std::int64_t r = radius;
  const auto fits = [](std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
  };
  if (!fits(center_x - r) || !fits(center_x + r)) return fail("chunk X range overflow");
  if (!fits(center_z - r) || !fits(center_z + r)) return fail("chunk Z range overflow");

  ChunkBatch batch;
  batch.center_x = center_x;
  batch.center_z = center_z;
  batch.radius = radius;
  for (std::int64_t z = center_z - r; z <= center_z + r; ++z) {
    for (std::int64_t x = center_x - r; x <= center_x + r; ++x) {
      const ChunkPos pos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)};
      std::optional<ChunkDocument> document = LOAM_TRY(load_chunk(world, pos.x, pos.z));
      if (document)
        batch.documents.emplace(pos, Shared<ChunkDocument>::make(std::move(*document)));
      else
        batch.absent.push_back(pos);
    }
  }
  return batch;
}

}  // namespace loam
