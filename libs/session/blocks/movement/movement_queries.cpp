/*
 * Answers what blocks do to a moving entity: its collisions, speed, climbing and tall supports.
 * Queries turn an offset from the context's base into a block id, by a chunk lookup, a BlockCursor
 * or a FullChunkReader, then index the shapes or ask the world for state and traits. Where the
 * world cannot be read, collision gives a full block and the others a neutral answer. fill,
 * palette_of and learn are the slow paths behind BlockCursor's inline reads.
 */
#include "session/blocks/movement/movement_queries.h"

#include <algorithm>

#include "gamedata/tags/block_tags.h"
#include "world/block_traits.h"

namespace loam {
namespace {

constexpr ShapeBox kFullBlockBoxes[] = {kFullBlockBox};

const ResourceId& climbable_tag_id() {
  static const ResourceId id{"voxelmoor", "climbable"};
  return id;
}

}  // namespace

MovementQueryContext movement_query_context(const BlockReads& reads) {
  return MovementQueryContext{reads.world.world.get(), reads.world.origin, reads.world.min_y,
                              reads.world.top,         reads.blocks.air,   reads.states.collision_shapes};
}

FluidQueryContext fluid_query_context(const BlockReads& reads) {
  return FluidQueryContext{reads.world.world.get(), reads.states.collision_shapes,
                           reads.states.fluids,     reads.world.min_y,
                           reads.world.top,         reads.world.origin,
                           reads.blocks.air};
}

// Palettes are cleared along with the slots because they are found by array address: a new array
// at a freed array's address would otherwise be given the old one's ids.
void BlockCursor::forget() {
  for (Slot& slot : slots_) slot.filled = false;
  palettes_.fill(Palette{});
  have_chunk_ = false;
  chunk_ = nullptr;
}

const BlockCursor::Slot& BlockCursor::fill(std::int32_t cx, std::int32_t cz, std::int32_t sy) {
  const ChunkPos column{cx, cz};
  // The last column is remembered even when it has no full chunk, so a miss is not looked up again
  // for its other sections. have_chunk_ is needed because the default chunk_pos_ could equal a
  // real column.
  if (!have_chunk_ || column != chunk_pos_) {
    const auto found = world_->chunks.find(column);
    chunk_ = found != world_->chunks.end() && found->second->is_full() ? found->second.get() : nullptr;
    chunk_pos_ = column;
    have_chunk_ = true;
  }
  Slot& slot = slots_[slot_of(cx, cz, sy)];
  slot = Slot{cx, cz, sy, true, Read::Unloaded, -1, nullptr};
  if (chunk_ != nullptr) {
    slot.read = Read::NoBlocks;
    // The bounds are tested before the narrowing cast: a section y of 256 would otherwise wrap to
    // 0 and read the wrong section.
    if (sy >= LoadedWorld::kMinSectionY && sy <= LoadedWorld::kMaxSectionY) {
      const auto found = chunk_->sections.find(static_cast<std::int8_t>(sy));
      if (found != chunk_->sections.end() && found->second && found->second->states) {
        slot.states = found->second->states.get();
        slot.read = Read::Block;
        slot.palette = palette_of(slot.states);
      }
    }
  }
  return slot;
}

// An open-addressed search by the array's address: the top eight bits of the product give the
// first entry, and the probe wraps round until it meets the array or a free entry. Single entries
// are not freed, so a probe chain has no gaps.
std::int16_t BlockCursor::palette_of(const States* states) {
  const auto key = reinterpret_cast<std::uintptr_t>(states);
  std::size_t i = static_cast<std::size_t>((key >> 4) * 0x9E3779B97F4A7C15ULL >> 56) & (kPalettes - 1);
  for (std::size_t probe = 0; probe < kPalettes; ++probe, i = (i + 1) & (kPalettes - 1)) {
    Palette& palette = palettes_[i];
    if (palette.states == states) return static_cast<std::int16_t>(i);
    if (palette.states == nullptr) {
      palette.states = states;
      return static_cast<std::int16_t>(i);
    }
  }
  return -1;  // every entry taken: the array is read cell by cell
}

void BlockCursor::learn(Palette& palette) {
  const States& states = *palette.states;
  std::uint8_t count = 0;
  BlockStateId last = states[0];
  palette.ids[count++] = last;
  // Long runs of one id are the rule, so blocks of ids equal to the last one are passed over whole.
  constexpr std::size_t kBlock = 64;
  for (std::size_t start = 0; start < states.size(); start += kBlock) {
    BlockStateId differ = 0;
    // XOR is zero only for equal ids, so the OR over 64 of them is zero exactly when the whole
    // block repeats `last`. The array's length must be a multiple of 64, or the last block would
    // read past its end.
    for (std::size_t i = start; i < start + kBlock; ++i) differ |= states[i] ^ last;
    if (differ == 0) continue;
    for (std::size_t i = start; i < start + kBlock; ++i) {
      const BlockStateId id = states[i];
      if (id == last) continue;
      last = id;
      if (std::find(palette.ids.begin(), palette.ids.begin() + count, id) != palette.ids.begin() + count) continue;
      // A ninth distinct id ends the scan with a count of 9, which few_of takes as too many, so
      // the array is not scanned again.
      if (count == kFewIds) {
        palette.count = kFewIds + 1;
        return;
      }
      palette.ids[count++] = id;
    }
  }
  palette.count = count;
}

std::span<const ShapeBox> collision_boxes_at(const MovementQueryContext& c, BlockCursor& cursor, const IVec3& offset) {
  const auto [loaded, id] = cursor.full_chunk_block_at(c.base, c.min_y, c.max_y, offset, c.air);
  // Unreadable cells, ids beyond the table and ids without a shape all count as solid, so movement
  // is stopped rather than let through.
  if (!loaded || id >= c.collision_shapes.size() || !c.collision_shapes[id]) return kFullBlockBoxes;
  return *c.collision_shapes[id];
}

std::span<const ShapeBox> collision_boxes_at(const MovementQueryContext& c, FullChunkReader& reader,
                                             const IVec3& offset) {
  const auto [loaded, id] = reader.block_at(offset);
  if (!loaded || id >= c.collision_shapes.size() || !c.collision_shapes[id]) return kFullBlockBoxes;
  return *c.collision_shapes[id];
}

const BlockState* movement_state_at(const MovementQueryContext& c, const IVec3& offset) {
  const auto [loaded, id] = BlockReads::full_chunk_block_at(*c.world, c.base, c.min_y, c.max_y, offset, c.air);
  return loaded ? c.world->state(id) : nullptr;
}

std::optional<BlockTraits> movement_traits_at(const MovementQueryContext& c, const IVec3& offset) {
  const auto [loaded, id] = BlockReads::full_chunk_block_at(*c.world, c.base, c.min_y, c.max_y, offset, c.air);
  if (!loaded || c.world->state(id) == nullptr) return std::nullopt;
  return c.world->traits(id);
}

std::span<const ShapeBox> collision_boxes_at(const MovementQueryContext& c, const IVec3& offset) {
  const auto [loaded, id] = BlockReads::full_chunk_block_at(*c.world, c.base, c.min_y, c.max_y, offset, c.air);
  if (!loaded || id >= c.collision_shapes.size() || !c.collision_shapes[id]) return kFullBlockBoxes;
  return *c.collision_shapes[id];
}

float velocity_factor_at(const MovementQueryContext& c, const IVec3& position) {
  const std::optional<BlockTraits> traits = movement_traits_at(c, position);
  return traits && traits->is(NamedBlock::HoneyBlock) ? 0.5f : 1.0f;
}

float velocity_factor_at(const BlockReads& reads, const IVec3& position) {
  return velocity_factor_at(movement_query_context(reads), position);
}

Climbing climbable_at(const MovementQueryContext& c, const IVec3& offset, const BlockTagSet& tag) {
  const auto [loaded, id] = BlockReads::full_chunk_block_at(*c.world, c.base, c.min_y, c.max_y, offset, c.air);
  const BlockState* state = loaded ? c.world->state(id) : nullptr;
  if (state == nullptr) return Climbing::NotClimbable;
  const BlockTraits traits = c.world->traits(id);
  const Result<bool> tagged = block_tags::contains(tag, climbable_tag_id(), state->name);
  // A failed tag lookup is treated as not tagged and goes on to the trapdoor test.
  if (tagged && *tagged) return traits.is(NamedBlock::Scaffolding) ? Climbing::Scaffolding : Climbing::Climbable;
  // An open trapdoor facing north at y 64 is climbable over a ladder facing north at y 63, but not
  // over one facing east. The lowest y is excluded because y - 1 would overflow there.
  if (collision::trapdoor_props(*state, traits) == OptionalBool::True &&
      offset.y != std::numeric_limits<std::int32_t>::min()) {
    const BlockState* below = movement_state_at(c, IVec3{offset.x, offset.y - 1, offset.z});
    if (below != nullptr) {
      const std::optional<LadderProps> ladder = collision::ladder_props(*below);
      if (ladder && ladder->facing == state->properties.at("facing")) return Climbing::Climbable;
    }
  }
  return Climbing::NotClimbable;
}

// An unreadable cell is no tall support, although collision_boxes_at calls the same cell solid.
bool is_tall_support_at(const MovementQueryContext& c, const IVec3& offset) {
  const std::optional<BlockTraits> traits = movement_traits_at(c, offset);
  if (!traits) return false;
  return traits->has(BlockFlag::Wall) || traits->has(BlockFlag::FenceGate);
}

}  // namespace loam
