#include "persistence/chunk_batch.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <string>

#include "core/ordered_turns.h"
#include "persistence/nbt.h"
#include "persistence/nbt_numbers.h"
#include "persistence/storage.h"
#include "platform/parallel.h"
#include "platform/thread.h"

namespace loam {
namespace {

// Lowers `first` to `index` unless it is already lower: the first failure of work done in any order.
void lower_to(std::atomic<std::size_t>& first, std::size_t index) {
  std::size_t seen = first.load(std::memory_order_relaxed);
  while (index < seen && !first.compare_exchange_weak(seen, index, std::memory_order_relaxed)) {
  }
}

// The square of chunks around (cx, cz), row by row (z outer, x inner).
Result<std::vector<ChunkPos>> area_positions(std::int32_t center_x, std::int32_t center_z, std::uint32_t radius) {
  if (radius > storage::kMaxAreaRadius)
    return fail(fmt::format("area radius must be at most {} chunks", storage::kMaxAreaRadius));
  const std::int64_t r = radius;
  const auto fits = [](std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
  };
  if (!fits(center_x - r) || !fits(center_x + r)) return fail("chunk X range overflow");
  if (!fits(center_z - r) || !fits(center_z + r)) return fail("chunk Z range overflow");

  std::vector<ChunkPos> positions;
  positions.reserve(static_cast<std::size_t>((2 * r + 1) * (2 * r + 1)));
  for (std::int64_t z = center_z - r; z <= center_z + r; ++z)
    for (std::int64_t x = center_x - r; x <= center_x + r; ++x)
      positions.push_back(ChunkPos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)});
  return positions;
}

}  // namespace

namespace chunk_nbt {
namespace {

Result<std::string> text_of(std::u16string_view units, std::string_view message) {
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

// The palette entries one document has already converted. A chunk's sections repeat most of their
// palette entries (stone, ores, air), so an entry seen before in the same document is found by its
// saved form instead of being converted again: an equal saved entry always gives the same state.
// Keys point into the document, which outlives the table.
class PaletteSlots {
 public:
  const std::uint32_t* find_state(const PaletteState& entry, std::size_t hash) const {
    for (const StateEntry& e : states_)
      if (e.hash == hash && *e.key == entry) return &e.slot;
    return nullptr;
  }
  void add_state(const PaletteState& entry, std::size_t hash, std::uint32_t slot) {
    states_.push_back({&entry, hash, slot});
  }

  const std::uint32_t* find_name(std::u16string_view name) const {
    for (const NameEntry& e : names_)
      if (e.key == name) return &e.slot;
    return nullptr;
  }
  void add_name(std::u16string_view name, std::uint32_t slot) { names_.push_back({name, slot}); }

  static std::size_t hash_of(const PaletteState& entry) {
    const std::hash<std::u16string_view> hash;
    std::size_t h = hash(entry.name);
    for (const auto& [name, value] : entry.properties) h = (h * 31 + hash(name)) * 31 + hash(value);
    return h;
  }

  void reserve() {
    states_.reserve(64);
    names_.reserve(8);
  }

 private:
  struct StateEntry {
    const PaletteState* key;
    std::size_t hash;
    std::uint32_t slot;
  };
  struct NameEntry {
    std::u16string_view key;
    std::uint32_t slot;
  };
  std::vector<StateEntry> states_;
  std::vector<NameEntry> names_;
};

// One document's palettes converted without touching the world, so that documents can be prepared
// side by side: its distinct states and biome names in the order a decode of the documents one by
// one would intern them, and for every palette entry of every section, in order, its place among
// them. Interning then only has to walk the two lists in document order to give every id the
// number a one-by-one decode gives it.
struct PreparedDocument {
  std::vector<BlockState> states;
  std::vector<std::string> names;
  std::vector<std::uint32_t> block_slots;
  std::vector<std::uint32_t> biome_slots;
  std::optional<std::string> status;
  // Filled by the interning, one id per entry of `states` and `names`.
  std::vector<BlockStateId> state_ids;
  std::vector<NameId> name_ids;
};

Result<std::uint32_t> state_slot(const PaletteState& entry, const BlockStateDefaults& defaults, PaletteSlots& seen,
                                 PreparedDocument& out) {
  const std::size_t hash = PaletteSlots::hash_of(entry);
  if (const std::uint32_t* slot = seen.find_state(entry, hash)) return *slot;
  BlockState state;
  state.name = LOAM_TRY(text_of(entry.name, "block identifier contains invalid UTF-16"));
  if (auto it = defaults.find(state.name); it != defaults.end()) state.properties = it->second;
  for (const auto& [name, value] : entry.properties) {
    std::string key = LOAM_TRY(text_of(name, "block property name contains invalid UTF-16"));
    state.properties[std::move(key)] = LOAM_TRY(text_of(value, "block property value contains invalid UTF-16"));
  }
  const auto slot = static_cast<std::uint32_t>(out.states.size());
  out.states.push_back(std::move(state));
  seen.add_state(entry, hash, slot);
  return slot;
}

Result<std::uint32_t> biome_slot(std::u16string_view biome, PaletteSlots& seen, PreparedDocument& out) {
  if (const std::uint32_t* slot = seen.find_name(biome)) return *slot;
  const auto slot = static_cast<std::uint32_t>(out.names.size());
  out.names.push_back(LOAM_TRY(text_of(biome, "biome identifier contains invalid UTF-16")));
  seen.add_name(biome, slot);
  return slot;
}

// Fails with the first bad text in the order the sections, then the status, are decoded.
Result<PreparedDocument> prepare_document(const ChunkDocument& document, const BlockStateDefaults& defaults) {
  PreparedDocument out;
  PaletteSlots seen;
  seen.reserve();
  for (const RawSection& raw : document.sections) {
    if (raw.block_palette)
      for (const PaletteState& entry : *raw.block_palette)
        out.block_slots.push_back(LOAM_TRY(state_slot(entry, defaults, seen, out)));
    if (raw.biome_palette)
      for (const std::u16string_view biome : *raw.biome_palette)
        out.biome_slots.push_back(LOAM_TRY(biome_slot(biome, seen, out)));
  }
  if (document.status) out.status = LOAM_TRY(text_of(*document.status, "chunk status contains invalid UTF-16"));
  return out;
}

// A state or name the world already holds is only looked up: the document's copy stays with it, to be
// freed on the thread that made it rather than on whichever thread has the interning turn.
void intern_prepared(PreparedDocument& prepared, BlockStateRegistry& states, NameRegistry& names) {
  prepared.state_ids.reserve(prepared.states.size());
  for (BlockState& state : prepared.states) {
    const std::optional<std::uint32_t> held = states.find(state);
    prepared.state_ids.push_back(held ? BlockStateId{*held} : states.intern(std::move(state)));
  }
  prepared.name_ids.reserve(prepared.names.size());
  for (std::string& name : prepared.names) {
    const std::optional<std::uint32_t> held = names.find(name);
    prepared.name_ids.push_back(held ? NameId{*held} : names.intern(std::move(name)));
  }
}

// Into the world's own registries, or into the stream's with the world following them.
void intern_prepared(PreparedDocument& prepared, LoadedWorld& world, StreamRegistries* stream) {
  if (!stream) {
    intern_prepared(prepared, world.block_states, world.names);
    return;
  }
  stream->with([&](BlockStateRegistry& states, NameRegistry& names) {
    intern_prepared(prepared, states, names);
    world.block_states = states.following_copy();
    world.names = names.following_copy();
  });
}

// The ids of the next `count` palette entries, taken from the front of `slots`.
std::span<const std::uint32_t> palette_ids(std::span<const std::uint32_t>& slots, std::size_t count,
                                           std::span<const std::uint32_t> ids, std::vector<std::uint32_t>& out) {
  out.clear();
  for (std::uint32_t slot : slots.first(count)) out.push_back(ids[slot]);
  slots = slots.subspan(count);
  return out;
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

// One document decoded, waiting to go into the world.
struct DecodedChunk {
  Shared<Chunk> chunk;
  std::vector<TickRecord> fluid_ticks;
  std::vector<TickRecord> block_ticks;
  BlockEntityData block_entities;
};

DecodedChunk build_chunk(ChunkPos pos, const ChunkDocument& document, PreparedDocument& prepared) {
  Chunk chunk;
  chunk.pos = pos;
  std::span<const std::uint32_t> block_slots = prepared.block_slots;
  std::span<const std::uint32_t> biome_slots = prepared.biome_slots;
  std::vector<std::uint32_t> ids;
  ids.reserve(64);
  for (const RawSection& raw : document.sections) {
    Section section;
    if (raw.block_palette)
      section.states = mapped<kSectionBlocks>(
          raw.block_indices, palette_ids(block_slots, raw.block_palette->size(), prepared.state_ids, ids));
    if (raw.biome_palette)
      section.biomes = mapped<kSectionBiomeCells>(
          raw.biome_indices, palette_ids(biome_slots, raw.biome_palette->size(), prepared.name_ids, ids));
    section.block_light = raw.block_light;
    section.sky_light = raw.sky_light;
    chunk.sections.insert_or_assign(raw.y, Shared<Section>::make(std::move(section)));
  }
  chunk.status = std::move(prepared.status);

  static const NbtCompound kEmpty;
  const NbtTag& root = document.root->tag;
  const NbtCompound& fields = root.compound() ? *root.compound() : kEmpty;
  chunk.light_on = light_on_of(fields);
  DecodedChunk out;
  out.chunk = Shared<Chunk>::make(std::move(chunk));
  out.fluid_ticks = ticks_of(root, "fluid_ticks", pos);
  out.block_ticks = ticks_of(root, "block_ticks", pos);
  out.block_entities = block_entities_of(fields);
  return out;
}

// Hands the world's registries to one document at a time, in document order, so that every id is
// interned in the order a one-by-one decode interns it however the documents are spread over
// threads: the thread that moves the turn up to a prepared document interns it. Once a document has
// failed, or the decode has been halted, the ones after it need no turn: their world is dropped.
class InternTurns {
 public:
  explicit InternTurns(std::size_t documents) : turns_(documents), first_failure_(documents) {}

  // Marks `document` prepared (or failed) and, when the turn has come to it, interns it and every
  // prepared document after it through `intern`.
  template <typename F>
  void arrive(std::size_t document, F&& intern) {
    const auto [first, last] = turns_.arrive(document, [&](std::uint64_t next) {
      if (next >= first_failure() || halted()) return false;
      intern(static_cast<std::size_t>(next));
      interned_.store(static_cast<std::size_t>(next) + 1);
      return true;
    });
    if (first != last) progressed();
  }

  void fail(std::size_t document) {
    lower_to(first_failure_, document);
    progressed();
  }

  // Stops every turn: the decode's result will be dropped whole.
  void halt() {
    halted_.store(true);
    progressed();
  }

  std::size_t first_failure() const { return first_failure_.load(std::memory_order_relaxed); }
  bool halted() const { return halted_.load(std::memory_order_relaxed); }
  bool interned(std::size_t document) const { return interned_.load() > document; }

  // Waits until `document` is interned; false when it never will be.
  bool wait_interned(std::size_t document) {
    while (true) {
      const std::uint64_t seen = progress_.load();
      if (interned(document)) return true;
      if (first_failure_.load() <= document || halted_.load()) return false;
      platform::wait_while_equal(progress_, seen);
    }
  }

 private:
  void progressed() {
    progress_.fetch_add(1);
    platform::wake_waiters(progress_);
  }

  OrderedTurns turns_;
  std::atomic<std::size_t> first_failure_;
  std::atomic<std::size_t> interned_{0};
  std::atomic<bool> halted_{false};
  std::atomic<std::uint64_t> progress_{0};
};

struct DocumentSlot {
  ChunkPos pos;
  Shared<ChunkDocument> document;
  std::optional<Error> error;
  std::optional<PreparedDocument> prepared;
  std::optional<DecodedChunk> decoded;
};

// Fills a slot's document before it is decoded (reading it, for an area read and decoded in one
// pass); false halts the decode. A slot left without a document holds no chunk.
using FetchDocument = std::function<bool(std::size_t, DocumentSlot&)>;

// Decodes the documents, in ascending position order, into `loaded`. Each worker builds the chunks
// of the documents it prepared, and drops each document and its prepared palettes once its chunk is
// built: a batch handed over shrinks while the world grows, and every document is freed by the
// thread that last worked through it, not queued on the heap of another. A document whose turn to be
// interned has not come yet waits in its worker's list while the worker goes on with the next.
Result<void> decode_documents(LoadedWorld& loaded, std::vector<DocumentSlot>& slots, const BlockStateDefaults& defaults,
                              std::size_t workers, const FetchDocument& fetch, StreamRegistries* stream = nullptr) {
  InternTurns turns(slots.size());
  std::atomic<std::size_t> next_slot{0};
  const auto build = [&](std::size_t i) {
    DocumentSlot& slot = slots[i];
    if (slot.prepared) slot.decoded = build_chunk(slot.pos, *slot.document, *slot.prepared);
    slot.document = Shared<ChunkDocument>();
    slot.prepared.reset();
  };
  const auto work = [&](std::size_t) {
    std::vector<std::size_t> waiting;
    std::size_t built = 0;  // waiting[built..] are still to be built
    for (std::size_t i; (i = next_slot.fetch_add(1)) < slots.size();) {
      DocumentSlot& slot = slots[i];
      if (fetch && !fetch(i, slot)) turns.halt();
      if (turns.halted() || turns.first_failure() < i) continue;
      if (slot.document) {
        Result<PreparedDocument> prepared = prepare_document(*slot.document, defaults);
        if (prepared) {
          slot.prepared = std::move(*prepared);
        } else {
          slot.error = std::move(prepared).error();
          turns.fail(i);
        }
      }
      turns.arrive(i, [&](std::size_t next) {
        if (slots[next].prepared) intern_prepared(*slots[next].prepared, loaded, stream);
      });
      waiting.push_back(i);
      while (built < waiting.size() && turns.interned(waiting[built])) build(waiting[built++]);
    }
    for (; built < waiting.size(); ++built)
      if (turns.wait_interned(waiting[built])) build(waiting[built]);
  };
  // No more threads than documents: a single spawn chunk, or the empty batch a session opens with,
  // is decoded on the calling thread rather than beside idle helpers started and joined for it.
  const std::size_t threads = std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(slots.size(), 1));
  platform::parallel_for(std::string(kAreaWorkerThread), threads, threads, work);
  if (turns.halted()) return {};
  if (const std::size_t failed = turns.first_failure(); failed < slots.size())
    return std::unexpected(std::move(*slots[failed].error));
  for (DocumentSlot& slot : slots) {
    if (!slot.decoded) continue;
    const ChunkPos pos = slot.pos;
    DecodedChunk& decoded = *slot.decoded;
    loaded.chunks.insert_or_assign(pos, std::move(decoded.chunk));
    if (!decoded.fluid_ticks.empty()) loaded.fluid_ticks[pos] = std::move(decoded.fluid_ticks);
    if (!decoded.block_ticks.empty()) loaded.block_ticks[pos] = std::move(decoded.block_ticks);
    loaded.block_entities[pos] = std::move(decoded.block_entities);
  }
  return {};
}

LoadedWorld empty_world(const ChunkBatch& batch, const WorldHandle& world) {
  LoadedWorld loaded(world.dimension.to_string());
  loaded.requested_chunks.insert(batch.absent.begin(), batch.absent.end());
  return loaded;
}

Result<LoadedWorld> decode_batch(const ChunkBatch& batch, const WorldHandle& world, const BlockStateDefaults& defaults,
                                 std::size_t workers, StreamRegistries* stream) {
  LoadedWorld loaded = empty_world(batch, world);
  std::vector<DocumentSlot> slots;
  slots.reserve(batch.documents.size());
  for (const auto& [pos, document] : batch.documents) slots.push_back(DocumentSlot{pos, document, {}, {}, {}});
  LOAM_TRY(decode_documents(loaded, slots, defaults, workers, {}, stream));
  return loaded;
}

}  // namespace

std::size_t default_area_workers() { return platform::worker_count(kMaxAreaWorkers); }

Result<LoadedWorld> decode_chunk(const ChunkBatch& batch, const WorldHandle& world, const BlockStateDefaults& defaults,
                                 std::size_t workers) {
  return decode_batch(batch, world, defaults, workers, nullptr);
}

Result<LoadedWorld> decode_chunk(const ChunkBatch& batch, const WorldHandle& world, const BlockStateDefaults& defaults,
                                 std::size_t workers, StreamRegistries& registries) {
  return decode_batch(batch, world, defaults, workers, &registries);
}

Result<LoadedWorld> decode_chunk(ChunkBatch&& batch, const WorldHandle& world, const BlockStateDefaults& defaults,
                                 std::size_t workers) {
  LoadedWorld loaded = empty_world(batch, world);
  std::vector<DocumentSlot> slots;
  slots.reserve(batch.documents.size());
  for (auto& [pos, document] : batch.documents) slots.push_back(DocumentSlot{pos, std::move(document), {}, {}, {}});
  batch.documents.clear();
  LOAM_TRY(decode_documents(loaded, slots, defaults, workers, {}));
  return loaded;
}

Result<LoadedWorld> decode_area(const WorldHandle& world, std::int32_t center_x, std::int32_t center_z,
                                std::uint32_t radius, const BlockStateDefaults& defaults, std::size_t workers) {
  std::vector<ChunkPos> rows = LOAM_TRY(area_positions(center_x, center_z, radius));
  // Decoded in position order (x first), read failures ranked in row order (z first) as the area's.
  std::vector<std::size_t> row_of(rows.size());
  for (std::size_t i = 0; i < row_of.size(); ++i) row_of[i] = i;
  std::ranges::sort(row_of, [&](std::size_t a, std::size_t b) { return rows[a] < rows[b]; });

  std::vector<DocumentSlot> slots;
  slots.reserve(rows.size());
  for (const std::size_t row : row_of) slots.push_back(DocumentSlot{rows[row], {}, {}, {}, {}});
  std::vector<std::optional<Error>> read_errors(rows.size());
  std::atomic<std::size_t> first_read_failure{rows.size()};
  const FetchDocument read = [&](std::size_t i, DocumentSlot& slot) {
    const std::size_t row = row_of[i];
    if (first_read_failure.load(std::memory_order_relaxed) < row) return false;
    Result<std::optional<ChunkDocument>> document = storage::load_chunk_concurrently(world, slot.pos.x, slot.pos.z);
    if (!document) {
      read_errors[row] = std::move(document).error();
      lower_to(first_read_failure, row);
      return false;
    }
    if (*document) slot.document = Shared<ChunkDocument>::make(std::move(**document));
    return first_read_failure.load(std::memory_order_relaxed) == rows.size();
  };

  LoadedWorld loaded(world.dimension.to_string());
  Result<void> decoded = decode_documents(loaded, slots, defaults, workers, read);
  if (const std::size_t failed = first_read_failure.load(); failed < rows.size())
    return std::unexpected(std::move(*read_errors[failed]));
  LOAM_TRY(std::move(decoded));
  for (const DocumentSlot& slot : slots)
    if (!slot.decoded) loaded.requested_chunks.insert(slot.pos);
  return loaded;
}

}  // namespace chunk_nbt

Result<ChunkBatch> storage::chunk_range(const WorldHandle& world, std::int32_t center_x, std::int32_t center_z,
                                        std::uint32_t radius, std::size_t workers) {
  const std::vector<ChunkPos> positions = LOAM_TRY(area_positions(center_x, center_z, radius));

  // Only each chunk's region file is found under the storage lock; reading its stored bytes and
  // decompressing, parsing and checking them, the bulk of the work, run outside it on every worker.
  // The area still ends with the first error in row order.
  std::vector<Result<std::optional<ChunkDocument>>> read(positions.size(), std::optional<ChunkDocument>());
  std::atomic<std::size_t> first_failure{positions.size()};
  platform::parallel_for(std::string(chunk_nbt::kAreaWorkerThread), workers, positions.size(), [&](std::size_t i) {
    if (first_failure.load(std::memory_order_relaxed) < i) return;
    read[i] = load_chunk_concurrently(world, positions[i].x, positions[i].z);
    if (!read[i]) lower_to(first_failure, i);
  });
  if (const std::size_t failed = first_failure.load(); failed < positions.size())
    return std::unexpected(std::move(read[failed]).error());

  ChunkBatch batch;
  batch.center_x = center_x;
  batch.center_z = center_z;
  batch.radius = radius;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (*read[i])
      batch.documents.emplace(positions[i], Shared<ChunkDocument>::make(std::move(**read[i])));
    else
      batch.absent.push_back(positions[i]);
  }
  return batch;
}

}  // namespace loam
