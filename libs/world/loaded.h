#pragma once

#include <algorithm>
#include <any>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/position.h"
#include "core/shared.h"
#include "core/shared_array.h"
#include "world/block_state.h"

namespace loam {

inline constexpr std::size_t kSectionBlocks = 4096;
inline constexpr std::size_t kSectionBiomeCells = 64;
inline constexpr std::size_t kSectionLightBytes = 2048;

// One 16x16x16 slice of a chunk. Every array is optional and shared: copying a section copies four
// handles, and a uniform array (all air, full sky light, one biome) is the one instance of its value.
// Read through `*states` and friends, a plain array; write through `states.make_mut()`, which gives
// this section its own copy first when the array is shared.
struct Section {
  SharedArray<BlockStateId, kSectionBlocks> states;
  SharedArray<NameId, kSectionBiomeCells> biomes;
  SharedArray<std::uint8_t, kSectionLightBytes> block_light;  // two 4-bit levels per byte
  SharedArray<std::uint8_t, kSectionLightBytes> sky_light;

  static constexpr std::size_t block_index(std::int32_t x, std::int32_t y, std::int32_t z) {
    return static_cast<std::size_t>((y & 15) << 8 | (z & 15) << 4 | (x & 15));
  }
  static constexpr std::size_t biome_index(std::int32_t x, std::int32_t y, std::int32_t z) {
    return static_cast<std::size_t>(((y >> 2) & 3) << 4 | ((z >> 2) & 3) << 2 | ((x >> 2) & 3));
  }
  // Even x sits in the low four bits of its byte, odd x in the high four.
  static constexpr std::uint8_t nibble(const std::array<std::uint8_t, kSectionLightBytes>& light, std::int32_t x,
                                       std::int32_t y, std::int32_t z) {
    const std::uint8_t byte = light[static_cast<std::size_t>((y & 15) << 7 | (z & 15) << 3 | (x & 15) >> 1)];
    return (x & 1) ? byte >> 4 : byte & 0x0F;
  }
};

struct Chunk {
  static constexpr std::string_view kFullStatus = "voxelmoor:full";

  std::optional<std::string> status;
  ChunkPos pos;
  std::map<std::int8_t, Shared<Section>> sections;
  // Whether the saved light is valid: then a section without block light is dark rather than unknown.
  bool light_on = false;

  // Only finished chunks are played, lit and drawn. The compare has a fixed length so that it is
  // inlined: every block read of the simulation asks it.
  bool is_full() const {
    return status && status->size() == kFullStatus.size() &&
           std::memcmp(status->data(), kFullStatus.data(), kFullStatus.size()) == 0;
  }
};

// One saved scheduled tick of a chunk.
struct TickRecord {
  std::string id;
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t delay = 0;
  std::int32_t priority = 0;  // -3 to 3

  friend bool operator==(const TickRecord&, const TickRecord&) = default;
};

// The saved block entities of one chunk, kept as the binary NBT of their list.
struct BlockEntityData {
  enum class Tag : std::uint8_t { None = 0, Buffer = 1, Unusable = 2 };
  Tag tag = Tag::None;
  Shared<std::vector<std::uint8_t>> buffer;  // only with Tag::Buffer; shared, never written
};

// A block that play has changed, by value, so that it survives any renumbering of ids.
struct BlockEdit {
  BlockState current;
  std::optional<BlockState> original;  // before the first recorded change
  IVec3 pos;

  friend bool operator==(const BlockEdit&, const BlockEdit&) = default;
};

using PendingEdits = std::map<IVec3, BlockEdit>;

enum class SetBlockError : std::uint8_t {
  UnknownNewId = 0,
  UnknownStoredId = 1,
  ChunkNotLoaded = 2,
  SectionMissing = 3,
  NoBlockData = 4,
};

enum class OverlayError : std::uint8_t {
  DifferentDimension = 0,
  MissingChunk = 1,
  PositionMismatch = 2,
  UnknownBlockStateId = 3,
  UnknownBiomeId = 4,
  EditConflict = 5,
};

std::string_view overlay_error_text(OverlayError error);

// The zoom seed of a world seed: the first eight bytes, little-endian, of SHA-256 over the seed's
// eight little-endian bytes.
std::int64_t biome_zoom_seed(std::int64_t world_seed);

// The quart cell (4x4x4 biome cell) whose seeded, jittered centre lies nearest to the block.
IVec3 fuzzy_biome_zoom(std::int64_t zoom_seed, std::int32_t x, std::int32_t y, std::int32_t z);

// One dimension of a saved world in memory. Chunks and sections sit behind shared handles and are
// copied on write, so copying a world is cheap and a copy never sees a later write to another.
// A world is used by one thread at a time; threads exchange copies.
struct LoadedWorld {
  // Out of line: compiled once rather than in every file that holds one.
  LoadedWorld();
  ~LoadedWorld();
  LoadedWorld(LoadedWorld&&) noexcept;
  LoadedWorld& operator=(LoadedWorld&&) noexcept;
  LoadedWorld(const LoadedWorld&);
  LoadedWorld& operator=(const LoadedWorld&);

  static constexpr std::int32_t kMinSectionY = -128;
  static constexpr std::int32_t kMaxSectionY = 127;

  std::optional<std::int64_t> zoom_seed;
  std::string dimension;
  BlockStateRegistry block_states;
  NameRegistry names;
  std::optional<std::string> label;
  Shared<PendingEdits> edits = Shared<PendingEdits>::make();
  Shared<std::any> attachment;  // empty: none
  std::map<ChunkPos, Shared<Chunk>> chunks;
  std::set<ChunkPos> requested_chunks;
  std::map<ChunkPos, std::vector<TickRecord>> fluid_ticks;
  std::map<ChunkPos, std::vector<TickRecord>> block_ticks;
  std::map<ChunkPos, BlockEntityData> block_entities;
  std::map<ChunkPos, BlockEntityData> block_entity_overrides;

  explicit LoadedWorld(std::string dimension_text);

  BlockStateId intern_state(BlockState state) { return block_states.intern(std::move(state)); }
  NameId intern_name(std::string name) { return names.intern(std::move(name)); }
  const BlockState* state(BlockStateId id) const { return block_states.get(id); }
  // The traits of state `id`, worked out when it was interned; no block's for an unknown id.
  BlockTraits traits(BlockStateId id) const { return block_states.traits(id); }
  const std::string* name(NameId id) const { return names.get(id); }

  // The section holding block (x, y, z), or null when it is not loaded. No allocation.
  const Section* section_at(std::int32_t x, std::int32_t y, std::int32_t z) const {
    const Chunk* chunk = chunk_at(x, z);
    return chunk ? section_in(*chunk, y) : nullptr;
  }

  std::optional<BlockStateId> block_state_at(std::int32_t x, std::int32_t y, std::int32_t z) const {
    const Section* section = section_at(x, y, z);
    if (!section || !section->states) return std::nullopt;
    return (*section->states)[Section::block_index(x, y, z)];
  }

  const BlockState* block_state_ref_at(std::int32_t x, std::int32_t y, std::int32_t z) const {
    const std::optional<BlockStateId> id = block_state_at(x, y, z);
    return id ? block_states.get(*id) : nullptr;
  }

  // Light kind 0 is block light, any other value sky light.
  std::optional<std::uint8_t> light_at(std::int32_t x, std::int32_t y, std::int32_t z, std::uint8_t kind) const;

  const BlockEntityData* chunk_block_entities(ChunkPos pos) const;

  // true: changed; false: the position already held that id.
  std::expected<bool, SetBlockError> set_block_state(std::int32_t x, std::int32_t y, std::int32_t z, BlockStateId id);

  void record_block_change(IVec3 pos, std::optional<BlockState> original, BlockState current);

  // Merges chunk (cx, cz) of `source` into this world, renumbering its ids and re-applying the
  // pending edits inside it. true: merged; false: this world already had that chunk. A refusal
  // leaves this world exactly as it was.
  std::expected<bool, OverlayError> copy_overlay_chunk(const LoadedWorld& source, std::int32_t cx, std::int32_t cz);

  std::optional<std::string_view> biome_cell_at(std::int32_t x, std::int32_t y, std::int32_t z) const;
  // min_y is the dimension's lowest y, max_y one past its highest.
  std::optional<std::string_view> biome_at(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t min_y,
                                           std::int32_t max_y) const;
  std::optional<std::string_view> biome_at_unclamped(std::int32_t x, std::int32_t y, std::int32_t z) const;

  static std::optional<std::int64_t> hashed_seed(std::optional<std::int64_t> world_seed) {
    if (!world_seed) return std::nullopt;
    return biome_zoom_seed(*world_seed);
  }

 private:
  const Chunk* chunk_at(std::int32_t x, std::int32_t z) const {
    const auto it = chunks.find(ChunkPos{x >> 4, z >> 4});
    return it != chunks.end() ? it->second.get() : nullptr;
  }
  static const Section* section_in(const Chunk& chunk, std::int32_t y) {
    const std::int32_t sy = y >> 4;
    if (sy < kMinSectionY || sy > kMaxSectionY) return nullptr;
    const auto it = chunk.sections.find(static_cast<std::int8_t>(sy));
    return it != chunk.sections.end() ? it->second.get() : nullptr;
  }

  // The last source registries remapped into this world's. Both sides only grow, and registries of
  // one instance number begin alike, so a matching entry equals what interning again would give:
  // following copies of one stream's registries share one cache.
  // A copied world has copied registries with new instance numbers, so a copy starts empty.
  struct RemapCache {
    std::uint64_t source_states = 0, source_names = 0;
    std::uint64_t target_states = 0, target_names = 0;
    std::vector<BlockStateId> states;
    std::vector<NameId> names;

    RemapCache() = default;
    RemapCache(const RemapCache&) {}
    RemapCache& operator=(const RemapCache&) {
      *this = RemapCache();
      return *this;
    }
    RemapCache(RemapCache&&) noexcept = default;
    RemapCache& operator=(RemapCache&&) noexcept = default;
  };
  void remap_registries(const LoadedWorld& source);

  RemapCache remap_;

  // What `check_chunk_ids` found of a chunk: its ids lay below these registry lengths, in these
  // arrays, section by section in order. Holding the arrays keeps them from being written in place,
  // so a chunk whose sections still hold exactly these arrays still holds ids that were checked.
  struct CheckedIds {
    std::size_t states = 0;
    std::size_t names = 0;
    std::vector<std::pair<SharedArray<BlockStateId, kSectionBlocks>, SharedArray<NameId, kSectionBiomeCells>>> arrays;
  };
  std::map<ChunkPos, CheckedIds> checked_ids_;
  bool ids_checked(ChunkPos pos, const Chunk& chunk) const;

  // opening import
 public:
  // Merges chunk (cx, cz) of `source` exactly as `copy_overlay_chunk` does, but takes the chunk, its
  // ticks and its block entities out of `source` instead of copying them: arrays that only `source`
  // held are renumbered where they lie and handed over. A refusal, or an answer of false, leaves
  // `source` as it was.
  std::expected<bool, OverlayError> take_overlay_chunk(LoadedWorld& source, std::int32_t cx, std::int32_t cz);
  // Checks every id of chunk `pos` against this world's registries as a merge of it into another
  // world does, and remembers the answer when every id is known: a merge of the chunk then skips
  // that pass. A world read on a worker thread is checked there, beside its freshly built arrays,
  // rather than on the thread that installs it. False when the chunk is missing or holds an unknown id.
  bool check_chunk_ids(ChunkPos pos);

 private:
  // Copies from `source`, or takes from it when `owner` (then `source` itself) is given.
  std::expected<bool, OverlayError> merge_overlay_chunk(const LoadedWorld& source, LoadedWorld* owner, std::int32_t cx,
                                                        std::int32_t cz);
};

// Block reads of a world's full chunks that remember the last chunks and sections they found, for
// a run of many reads near each other. What it remembers is only valid while the world is not
// changed: make a new reader after any write (a write may copy the world), and none that outlives it.
class FullChunkReader {
 public:
  // `origin` is added to every offset; blocks outside [min_y, max_y) read as `air`.
  FullChunkReader(const LoadedWorld& world, const IVec3& origin, std::int32_t min_y, std::int32_t max_y,
                  BlockStateId air)
      : world_(&world), origin_(origin), min_y_(min_y), max_y_(max_y), air_(air) {}

  // (loaded flag, state), as `LoadedGame::full_chunk_block_at`: loaded when the chunk is resident and
  // full; air outside the height range and in missing sections.
  std::pair<bool, BlockStateId> block_at(const IVec3& offset) {
    IVec3 p;
    if (__builtin_add_overflow(origin_.x, offset.x, &p.x) || __builtin_add_overflow(origin_.y, offset.y, &p.y) ||
        __builtin_add_overflow(origin_.z, offset.z, &p.z))
      return {false, air_};
    const ChunkPos chunk{p.x >> 4, p.z >> 4};
    // Two bits of each chunk coordinate: reads around a point cross at most a 2 x 2 of chunks.
    Slot& slot = slots_[static_cast<std::size_t>((chunk.x & 1) | (chunk.z & 1) << 1)];
    if (!slot.used || slot.chunk_pos != chunk) fill(slot, chunk);
    if (slot.chunk == nullptr) return {false, air_};
    if (p.y < min_y_ || p.y >= max_y_) return {true, air_};
    const std::int32_t section_y = p.y >> 4;
    if (section_y != slot.section_y) find_section(slot, section_y);
    if (slot.states == nullptr) return {true, air_};
    return {true, (*slot.states)[Section::block_index(p.x, p.y, p.z)]};
  }

 private:
  struct Slot {
    bool used = false;
    ChunkPos chunk_pos{};
    const Chunk* chunk = nullptr;  // null: not resident or not full
    std::int32_t section_y = 0;
    const std::array<BlockStateId, kSectionBlocks>* states = nullptr;  // null: reads as air
  };
  void fill(Slot& slot, const ChunkPos& chunk) const;

 public:
  // `block_at` of `count` blocks from `offset` along +x, a chunk's stretch of the row at a time.
  void blocks_along_x(const IVec3& offset, std::size_t count, std::pair<bool, BlockStateId>* out) {
    std::size_t i = 0;
    while (i < count) {
      const IVec3 first{offset.x + static_cast<std::int32_t>(i), offset.y, offset.z};
      out[i] = block_at(first);
      IVec3 p;
      if (__builtin_add_overflow(origin_.x, first.x, &p.x) || __builtin_add_overflow(origin_.y, first.y, &p.y) ||
          __builtin_add_overflow(origin_.z, first.z, &p.z)) {
        ++i;
        continue;
      }
      // Every block of this stretch lies in the slot `block_at` just used.
      const std::size_t run = std::min<std::size_t>(count - i, static_cast<std::size_t>(16 - (p.x & 15)));
      const Slot& slot = slots_[static_cast<std::size_t>(((p.x >> 4) & 1) | ((p.z >> 4) & 1) << 1)];
      const bool from_states = slot.chunk != nullptr && p.y >= min_y_ && p.y < max_y_ && slot.states != nullptr;
      for (std::size_t j = 1; j < run; ++j) {
        out[i + j] =
            from_states
                ? std::pair(true, (*slot.states)[Section::block_index(p.x + static_cast<std::int32_t>(j), p.y, p.z)])
                : out[i];
      }
      i += run;
    }
  }

 private:
  static void find_section(Slot& slot, std::int32_t section_y);

  const LoadedWorld* world_;
  IVec3 origin_;
  std::int32_t min_y_, max_y_;
  BlockStateId air_;
  std::array<Slot, 4> slots_{};
};

}  // namespace loam
