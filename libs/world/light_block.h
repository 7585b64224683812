#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <queue>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/position.h"
#include "world/light_properties.h"
#include "world/loaded.h"

namespace loam {

// The build height [min_y, max_y) of a dimension and the margin band one section below and one above
// it, where light is stored but no block.
struct LightHeightRange {
  std::int32_t min_y = 0;
  std::int32_t max_y = 0;
  std::int32_t outer_min_y = 0;  // min_y - 16
  std::int32_t outer_max_y = 0;  // max_y + 16

  // None unless both are multiples of 16, min_y < max_y, and the margin band's sections fit the
  // signed 8-bit section index.
  static std::optional<LightHeightRange> make(std::int32_t min_y, std::int32_t max_y);

  bool in_margin(std::int32_t y) const { return (y >= outer_min_y && y < min_y) || (y >= max_y && y < outer_max_y); }

  friend bool operator==(const LightHeightRange&, const LightHeightRange&) = default;
};

// Light never travels further than this from a change.
inline constexpr std::uint8_t kMaxLightRadius = 14;

// What block light a block change needs: `dark` when neither state emits, and the Manhattan radius
// of the region the change can affect.
struct BlockLightChange {
  bool dark = false;
  std::uint8_t radius = kMaxLightRadius;
  friend bool operator==(const BlockLightChange&, const BlockLightChange&) = default;
};

struct BlockLightRequest {
  std::int32_t x = 0, y = 0, z = 0;
  bool dark = false;
  std::uint8_t radius = kMaxLightRadius;  // 0 to 14
  friend bool operator==(const BlockLightRequest&, const BlockLightRequest&) = default;
};

// A max-priority queue of (level, cell index), highest level first, then highest index. Entries are
// never removed early: a popped entry whose level is no longer its cell's is stale and skipped.
class LevelQueue {
 public:
  void push(std::uint8_t level, std::size_t index) { heap_.emplace(level, index); }
  std::optional<std::pair<std::uint8_t, std::size_t>> pop() {
    if (heap_.empty()) return std::nullopt;
    auto top = heap_.top();
    heap_.pop();
    return top;
  }

 private:
  std::priority_queue<std::pair<std::uint8_t, std::size_t>> heap_;
};

// A level passing into a cell of `opacity` loses at least 1.
constexpr std::uint8_t pass_level(std::uint8_t level, std::uint8_t opacity) {
  const std::uint8_t loss = opacity > 1 ? opacity : 1;
  return level < loss ? 0 : static_cast<std::uint8_t>(level - loss);
}

// A chunk light work may read and write: present, "voxelmoor:full" and with valid saved light.
bool light_usable_chunk(const LoadedWorld& world, std::int32_t x, std::int32_t z);

// The nibble of block (x, y, z) inside its section's light array.
void set_light_nibble(std::array<std::uint8_t, kSectionLightBytes>& light, std::int32_t x, std::int32_t y,
                      std::int32_t z, std::uint8_t level);

// The light properties of the states one run meets, each computed once. Entry 0 is the empty entry
// (no faces, opacity 0, emission 0): what stands where no block is, outside the build height.
class LightPropertiesTable {
 public:
  static constexpr std::uint32_t kEmpty = 0;

  LightPropertiesTable() : entries_(1) {}

  static constexpr std::uint32_t kMissing = 0xFFFFFFFFu;

  // None when the id is not registered.
  std::optional<std::uint32_t> index_of(const LoadedWorld& world, BlockStateId id) {
    const std::uint32_t index = find(world, id);
    if (index == kMissing) return std::nullopt;
    return index;
  }
  // The same, kMissing for none: a plain integer keeps hot loops free of optional round trips.
  std::uint32_t find(const LoadedWorld& world, BlockStateId id) {
    if (id < by_id_.size() && by_id_[id] != 0) return by_id_[id] - 1;
    return add(world, id);
  }
  const LightProperties& operator[](std::uint32_t index) const { return entries_[index]; }

  // Whether the face between a and its neighbour b in direction d closes to light.
  bool blocks(std::uint32_t a, std::uint32_t b, std::size_t d) const {
    const LightProperties& pa = entries_[a];
    const LightProperties& pb = entries_[b];
    return (pa.has_occlusion || pb.has_occlusion) && light::faces_close_gap(pa.faces[d], pb.faces[d ^ 1]);
  }

 private:
  std::uint32_t add(const LoadedWorld& world, BlockStateId id);

  std::vector<LightProperties> entries_;
  std::vector<std::uint32_t> by_id_;  // index + 1 per id, 0 while not looked up
};

// Remembers the chunk and the section last looked up: runs walk neighbouring cells, so most lookups
// hit the same ones and the maps are searched once per chunk or section instead of once per cell.
class ChunkCursor {
 public:
  explicit ChunkCursor(const LoadedWorld& world) : world_(world) {}

  // The chunk holding block column (x, z), or null.
  const Chunk* chunk(std::int32_t x, std::int32_t z) {
    const ChunkPos pos{x >> 4, z >> 4};
    if (!has_chunk_ || pos != chunk_pos_) {
      const auto it = world_.chunks.find(pos);
      chunk_ = it != world_.chunks.end() ? it->second.get() : nullptr;
      usable_ = chunk_ != nullptr && chunk_->light_on && chunk_->is_full();
      chunk_pos_ = pos;
      has_chunk_ = true;
      has_section_ = false;
    }
    return chunk_;
  }
  // Present, "voxelmoor:full" and with valid saved light.
  bool usable(std::int32_t x, std::int32_t z) {
    chunk(x, z);
    return usable_;
  }
  // The section holding (x, y, z), or null.
  const Section* section(std::int32_t x, std::int32_t y, std::int32_t z) {
    const Chunk* c = chunk(x, z);
    const std::int32_t sy = y >> 4;
    if (!has_section_ || sy != section_y_) {
      section_ = nullptr;
      if (c != nullptr && sy >= LoadedWorld::kMinSectionY && sy <= LoadedWorld::kMaxSectionY) {
        const auto it = c->sections.find(static_cast<std::int8_t>(sy));
        if (it != c->sections.end()) section_ = it->second.get();
      }
      section_y_ = sy;
      has_section_ = true;
    }
    return section_;
  }

 private:
  const LoadedWorld& world_;
  ChunkPos chunk_pos_;
  const Chunk* chunk_ = nullptr;
  bool usable_ = false;
  bool has_chunk_ = false;
  std::int32_t section_y_ = 0;
  const Section* section_ = nullptr;
  bool has_section_ = false;
};

// A cell of a run offers its level to its neighbour across direction d: the neighbour keeps the larger
// of its own level and what arrives through an open face. True when the neighbour's level rose.
template <typename Cell>
bool offer_level(const LightPropertiesTable& table, const Cell& from, Cell& to, std::size_t d, std::uint8_t level) {
  if (table.blocks(from.properties, to.properties, d)) return false;
  const std::uint8_t arriving = pass_level(level, table[to.properties].opacity);
  if (arriving <= to.new_level) return false;
  to.new_level = arriving;
  return true;
}

// A region cell takes what a cell outside the region, of `properties` and stored `level`, gives it
// across direction d (from the cell to the outside one).
template <typename Cell>
void take_border_level(const LightPropertiesTable& table, Cell& cell, std::uint32_t properties, std::uint8_t level,
                       std::size_t d) {
  if (table.blocks(cell.properties, properties, d)) return;
  cell.new_level = std::max(cell.new_level, pass_level(level, table[cell.properties].opacity));
}

// The light a run reads beside the blocks: none (column heights), sky light (the chunk's saved light
// and the section's sky-light array), block light (the chunk's saved light; a section without the
// array is dark).
enum class LightArray : std::uint8_t { None, Sky, Block };

// Why a light run cannot read the block at `p`, in words for the game's diagnostics: its chunk is not
// loaded, not full or without saved light; its section, the section's blocks or its light array are
// missing; or its state is not registered or is one the light engine does not know. `needs_block` is
// false in the margin band, where no block is read. Empty when nothing keeps the block from a run.
std::string unreadable_block(const LoadedWorld& world, IVec3 p, bool needs_block, LightArray light);
// A state as the diagnostics name it: "voxelmoor:furnace[facing=south,lit=false]".
std::string describe_state(const BlockState& state);

// `pos` moved by direction d, or none when a coordinate would leave the 32-bit range.
std::optional<IVec3> light_step(IVec3 pos, std::size_t d);
std::optional<IVec3> light_offset(IVec3 pos, std::int32_t dx, std::int32_t dy, std::int32_t dz);

namespace block_light {

using ChunkSet = std::set<ChunkPos>;

// None: no relighting needed. `old_traits` is unread without an old state.
std::optional<BlockLightChange> change_kind(const BlockState* old_state, const BlockTraits& old_traits,
                                            const BlockState& new_state, const BlockTraits& new_traits);
BlockLightChange merge_request(BlockLightChange a, BlockLightChange b);

// Recomputes block light around the requests and writes what changed. None: the run failed (`why`,
// when given, says why) and the world is as it was (the caller keeps the requests and retries); else
// the chunks whose light changed.
std::optional<ChunkSet> relight(LoadedWorld& world, std::span<const BlockLightRequest> requests,
                                std::string* why = nullptr);
std::optional<ChunkSet> relight_in_range(LoadedWorld& world, std::span<const BlockLightRequest> requests,
                                         const LightHeightRange& range, std::string* why = nullptr);
std::optional<ChunkSet> propagate(LoadedWorld& world, std::span<const BlockLightRequest> requests,
                                  const std::optional<LightHeightRange>& range, std::string* why = nullptr);
// The one-request form over a dense cube.
std::optional<ChunkSet> flood_fill(LoadedWorld& world, IVec3 pos, bool dark, std::uint8_t radius,
                                   const std::optional<LightHeightRange>& range, std::string* why = nullptr);

// False only when the position and its six neighbours all read block light 0 in usable chunks.
bool light_nearby(const LoadedWorld& world, IVec3 pos, const std::optional<LightHeightRange>& range);
std::optional<std::uint8_t> stored_level(const LoadedWorld& world, IVec3 pos,
                                         const std::optional<LightHeightRange>& range);

}  // namespace block_light
}  // namespace loam
