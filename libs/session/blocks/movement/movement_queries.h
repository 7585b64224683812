#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "core/checked_position.h"
#include "core/position.h"
#include "session/blocks/changes/block_reads.h"
#include "world/block_state.h"
#include "world/collision.h"
#include "world/fluid_entity.h"
#include "world/loaded.h"

namespace loam {

struct BlockTagSet;

// What the block queries of moving entities read of a saved world. Offsets are relative to `base`
// (the game's origin); unloaded and not-yet-full chunks are solid to everything that moves.
struct MovementQueryContext {
  const LoadedWorld* world = nullptr;
  IVec3 base;
  std::int32_t min_y = 0;
  std::int32_t max_y = 0;  // exclusive
  BlockStateId air = 0;
  std::span<const std::optional<CollisionShape>> collision_shapes;
};

MovementQueryContext movement_query_context(const BlockReads& reads);
// The same reads for the fluid and block-contact walks.
FluidQueryContext fluid_query_context(const BlockReads& reads);

// The one box of a full block, in block units.
inline constexpr ShapeBox kFullBlockBox{0, 0, 0, 1, 1, 1};

// Scaffolding is climbed as a ladder is, but sneaking on it does not hold the player still.
enum class Climbing : std::uint8_t { Climbable = 0, Scaffolding = 1, NotClimbable = 2 };

// The collision boxes at base + offset; a full block where the world cannot be read.
std::span<const ShapeBox> collision_boxes_at(const MovementQueryContext& context, const IVec3& offset);
// The state at base + offset in a full chunk; none where the world cannot be read.
const BlockState* movement_state_at(const MovementQueryContext& context, const IVec3& offset);
// The traits of that state, read by its id; none where `movement_state_at` finds no state.
std::optional<BlockTraits> movement_traits_at(const MovementQueryContext& context, const IVec3& offset);
// Reads the blocks of a saved world for queries over neighbouring cells: the sections met are kept
// in a small table, so most cells cost no lookup. It points into the world, so whoever keeps it
// must `forget` what it holds whenever a block or chunk may have changed: a change may replace the
// arrays it points at.
class BlockCursor {
 public:
  enum class Read : std::uint8_t { Unloaded = 0, NoBlocks = 1, Block = 2 };

  explicit BlockCursor(const LoadedWorld& world) : world_(&world) {}

  const LoadedWorld& world() const { return *world_; }
  void forget();

  // The block at an absolute position: Unloaded when its chunk is not full and resident, NoBlocks
  // when no section array holds it; `id` is set only for Block.
  Read read(const IVec3& at, BlockStateId& id) {
    const std::int32_t cx = at.x >> 4, cz = at.z >> 4, sy = at.y >> 4;
    const Slot& slot = slots_[slot_of(cx, cz, sy)];
    if (slot.filled && slot.cx == cx && slot.cz == cz && slot.sy == sy) return answer(slot, at, id);
    return answer(fill(cx, cz, sy), at, id);
  }
  // The ids from an absolute position to the end of its section along x, one after another; null
  // with `read` Unloaded or NoBlocks where `read` would give no block.
  const BlockStateId* row(const IVec3& at, Read& read) {
    const std::int32_t cx = at.x >> 4, cz = at.z >> 4, sy = at.y >> 4;
    const Slot* slot = &slots_[slot_of(cx, cz, sy)];
    if (!(slot->filled && slot->cx == cx && slot->cz == cz && slot->sy == sy)) slot = &fill(cx, cz, sy);
    read = slot->read;
    return read == Read::Block ? slot->states->data() + Section::block_index(at.x, at.y, at.z) : nullptr;
  }
  // The distinct ids of the section array that holds `at` (whose row `row` just gave) when it holds
  // no more than kFewIds; empty while unknown or when it holds more. The ids are learnt once walks
  // have asked for enough of the array, `cells` being what the caller is about to read of it, so an
  // array read little is never scanned whole. A test every listed id passes holds for each cell.
  std::span<const BlockStateId> few_ids(const IVec3& at, std::size_t cells) {
    return few_of(slots_[slot_of(at.x >> 4, at.z >> 4, at.y >> 4)], cells);
  }
  // `row`, then, where it gives blocks, `few_ids` for `cells` of its array, with one look for the
  // section; `few` is empty where there are no blocks.
  const BlockStateId* piece(const IVec3& at, std::size_t cells, Read& read, std::span<const BlockStateId>& few) {
    const std::int32_t cx = at.x >> 4, cz = at.z >> 4, sy = at.y >> 4;
    const Slot* slot = &slots_[slot_of(cx, cz, sy)];
    if (!(slot->filled && slot->cx == cx && slot->cz == cz && slot->sy == sy)) slot = &fill(cx, cz, sy);
    read = slot->read;
    if (read != Read::Block) {
      few = {};
      return nullptr;
    }
    few = few_of(*slot, cells);
    return slot->states->data() + Section::block_index(at.x, at.y, at.z);
  }
  // One section's part of a block box, as `each_piece` gives it: its corner and far corner (absolute,
  // inclusive) and what `piece` found for the corner.
  struct Piece {
    std::int64_t x0, y0, z0, x1, y1, z1;
    const BlockStateId* first;  // the corner's id; rows lie 16 ids apart along z and 256 along y
    Read read;
    std::span<const BlockStateId> few;

    std::size_t row_cells() const { return static_cast<std::size_t>(x1 - x0 + 1); }
  };
  // The box from (x0, y0, z0) to (x1, y1, z1), absolute and inclusive and within the 32-bit range, a
  // section's part at a time (by y, then z, then x), until `visit(piece)` answers false; false then.
  // Inlined, so that the callers' per-cell loops stay their own.
  template <typename Visit>
  [[gnu::always_inline]] bool each_piece(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1,
                                         std::int64_t z0, std::int64_t z1, const Visit& visit) {
    for (std::int64_t sy = y0; sy <= y1; sy = (sy | 15) + 1) {
      const std::int64_t ey = std::min(y1, sy | 15);
      for (std::int64_t sz = z0; sz <= z1; sz = (sz | 15) + 1) {
        const std::int64_t ez = std::min(z1, sz | 15);
        for (std::int64_t sx = x0; sx <= x1; sx = (sx | 15) + 1) {
          const std::int64_t ex = std::min(x1, sx | 15);
          const auto cells = static_cast<std::size_t>((ey - sy + 1) * (ez - sz + 1) * (ex - sx + 1));
          // Filled through locals, so that the piece handed on never has its address taken.
          Read read = Read::Unloaded;
          std::span<const BlockStateId> few;
          const BlockStateId* first =
              piece(IVec3{static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy), static_cast<std::int32_t>(sz)},
                    cells, read, few);
          if (!visit(Piece{sx, sy, sz, ex, ey, ez, first, read, few})) return false;
        }
      }
    }
    return true;
  }
  // The same answer as `BlockReads::full_chunk_block_at` for an offset from `base`.
  std::pair<bool, BlockStateId> full_chunk_block_at(const IVec3& base, std::int32_t min_y, std::int32_t max_y,
                                                    const IVec3& offset, BlockStateId air) {
    const std::optional<IVec3> at = checked_add(base, offset);
    if (!at) return {false, air};
    BlockStateId id = air;
    const Read r = read(*at, id);
    if (r == Read::Unloaded) return {false, air};
    // A full chunk reads as air outside the build height and where no section holds blocks.
    if (at->y < min_y || at->y >= max_y || r == Read::NoBlocks) return {true, air};
    return {true, id};
  }

 private:
  static constexpr std::size_t kSlots = 512;
  static constexpr std::size_t kFewIds = 8;
  static constexpr std::size_t kLearnAfterCells = 512;
  static constexpr std::size_t kPalettes = 256;  // a power of two
  using States = std::array<BlockStateId, kSectionBlocks>;
  struct Slot {
    std::int32_t cx = 0, cz = 0, sy = 0;
    bool filled = false;
    Read read = Read::Unloaded;
    std::int16_t palette = -1;  // index into palettes_, -1 for none
    const States* states = nullptr;
  };
  // By array, since many sections share one (every all-air section the same).
  struct Palette {
    const States* states = nullptr;
    std::size_t walked = 0;
    std::uint8_t count = 0;  // 0 not yet learnt, kFewIds + 1 for more than kFewIds
    std::array<BlockStateId, kFewIds> ids{};
  };

  static std::size_t slot_of(std::int32_t cx, std::int32_t cz, std::int32_t sy) {
    const auto h = static_cast<std::uint32_t>(cx) * 0x9E3779B1u ^ static_cast<std::uint32_t>(cz) * 0x85EBCA77u ^
                   static_cast<std::uint32_t>(sy) * 0xC2B2AE3Du;
    return (h ^ (h >> 15)) & (kSlots - 1);
  }
  static Read answer(const Slot& slot, const IVec3& at, BlockStateId& id) {
    if (slot.read == Read::Block) id = (*slot.states)[Section::block_index(at.x, at.y, at.z)];
    return slot.read;
  }
  std::span<const BlockStateId> few_of(const Slot& slot, std::size_t cells) {
    if (slot.palette < 0) return {};
    Palette& palette = palettes_[static_cast<std::size_t>(slot.palette)];
    if (palette.count == 0) {
      palette.walked += cells;
      if (palette.walked < kLearnAfterCells) return {};
      learn(palette);
    }
    if (palette.count > kFewIds) return {};
    return {palette.ids.data(), palette.count};
  }
  const Slot& fill(std::int32_t cx, std::int32_t cz, std::int32_t sy);
  std::int16_t palette_of(const States* states);
  static void learn(Palette& palette);

  const LoadedWorld* world_;
  std::array<Slot, kSlots> slots_{};
  std::array<Palette, kPalettes> palettes_{};
  const Chunk* chunk_ = nullptr;  // of the last slot filled
  ChunkPos chunk_pos_{};
  bool have_chunk_ = false;
};

// `collision_boxes_at` through a cursor of the context's world.
std::span<const ShapeBox> collision_boxes_at(const MovementQueryContext& context, BlockCursor& cursor,
                                             const IVec3& offset);
// The same through a reader of the context's world made with the context's base, heights and air:
// a box's few cells then cost a chunk lookup each chunk rather than each cell.
std::span<const ShapeBox> collision_boxes_at(const MovementQueryContext& context, FullChunkReader& reader,
                                             const IVec3& offset);

// 0.5 on honey blocks, 1.0 elsewhere (also where the world cannot be read).
float velocity_factor_at(const BlockReads& reads, const IVec3& position);
float velocity_factor_at(const MovementQueryContext& context, const IVec3& position);
// Ladders, vines and the rest of the climbable tag; an open trapdoor over a ladder of its facing too.
Climbing climbable_at(const MovementQueryContext& context, const IVec3& offset, const BlockTagSet& climbable_tag);
// Walls and fence gates; fences are not.
bool is_tall_support_at(const MovementQueryContext& context, const IVec3& offset);

}  // namespace loam
