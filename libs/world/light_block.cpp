/*
 * Recomputes stored block light around changed blocks. A run checks its requests, gathers the
 * cells within each request's Manhattan radius, and starts each from its block's own emission
 * instead of its old level. Stored light just outside that region is then let in across the
 * border, and a highest-first queue spreads levels between the gathered cells. Only after the last
 * read does a writer store the levels that differ and collect the chunks it touched, so a run that
 * returns none has changed nothing. One request works in a dense cube, several share a list with a
 * hash index, and both use the same reader, writer and offer rules.
 */
#include "world/light_block.h"

#include <fmt/format.h>

#include <cstdlib>
#include <limits>

#include "core/error.h"

namespace loam {
namespace {

// Both limits are held in 64 bits so that comparing a widened sum with them cannot wrap.
constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
// Marks the cube cells of flood_fill that lie outside the diamond. It has the same value as
// LightPropertiesTable::kMissing, which Reader::read never hands out, so no gathered cell can
// carry it.
constexpr std::uint32_t kOutsideRegion = 0xFFFFFFFFu;

bool fits_i32(std::int64_t v) { return v >= kI32Min && v <= kI32Max; }
// The shift rounds down, so y = -1 belongs to section -1 and y = 16 to section 1. This has to hold
// before a section number is narrowed to the signed 8-bit map key.
bool fits_section(std::int64_t y) {
  const std::int64_t sy = y >> 4;
  return sy >= LoadedWorld::kMinSectionY && sy <= LoadedWorld::kMaxSectionY;
}
bool at_i32_limit(std::int32_t v) { return v == kI32Min || v == kI32Max; }

}  // namespace

std::optional<LightHeightRange> LightHeightRange::make(std::int32_t min_y, std::int32_t max_y) {
  // The remainder test also works below zero: -64 % 16 is 0, while -60 % 16 is -12 and is refused.
  if (min_y >= max_y || min_y % 16 != 0 || max_y % 16 != 0) return std::nullopt;
  // Widened before the subtraction, since a min_y at the bottom of the 32-bit range would
  // otherwise overflow before it could be checked.
  const std::int64_t outer_min = std::int64_t{min_y} - 16;
  const std::int64_t outer_max = std::int64_t{max_y} + 16;
  if (!fits_i32(outer_min) || !fits_i32(outer_max)) return std::nullopt;
  // outer_min lies in the lower margin section and max_y is the first block of the upper one, so
  // these two tests cover the whole band. For -64 to 320 the outer range is -80 to 336 and the
  // sections tested are -5 and 20.
  if (!fits_section(outer_min) || !fits_section(max_y)) return std::nullopt;
  return LightHeightRange{min_y, max_y, static_cast<std::int32_t>(outer_min), static_cast<std::int32_t>(outer_max)};
}

bool light_usable_chunk(const LoadedWorld& world, std::int32_t x, std::int32_t z) {
  const auto it = world.chunks.find(ChunkPos{x >> 4, z >> 4});
  if (it == world.chunks.end() || !it->second) return false;
  const Chunk& chunk = *it->second;
  return chunk.is_full() && chunk.light_on;
}

// Two blocks share a byte, the even index in the low half and the odd one in the high half, and
// the other half must survive. Index 5 is the high half of byte 2: level 9 turns 0x34 into 0x94,
// while index 4 would turn it into 0x39.
void set_light_nibble(std::array<std::uint8_t, kSectionLightBytes>& light, std::int32_t x, std::int32_t y,
                      std::int32_t z, std::uint8_t level) {
  const std::size_t index = Section::block_index(x, y, z);
  std::uint8_t& byte = light[index / 2];
  byte = (index & 1) ? static_cast<std::uint8_t>((byte & 0x0F) | (level << 4))
                     : static_cast<std::uint8_t>((byte & 0xF0) | (level & 0x0F));
}

// Reached from find when the id has no entry yet. With only the empty entry present, id 7 gets
// index 1 and by_id_[7] becomes 2, from which find takes 1 off again. An unregistered id is not
// remembered and is looked up anew each time. The push may move the entries, so a reference from
// operator[] must not be kept across a lookup.
std::uint32_t LightPropertiesTable::add(const LoadedWorld& world, BlockStateId id) {
  const BlockState* state = world.state(id);
  if (state == nullptr) return kMissing;
  // The index handed out is the current size, and it must not become kMissing itself.
  if (entries_.size() >= kMissing) return kMissing;
  const auto index = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back(light::light_properties(*state, world.traits(id)));
  if (by_id_.size() <= id) by_id_.resize(static_cast<std::size_t>(id) + 1, 0);
  by_id_[id] = index + 1;
  return index;
}

std::string describe_state(const BlockState& state) {
  std::string text = state.name;
  if (state.properties.empty()) return text;
  char separator = '[';
  for (const auto& [key, value] : state.properties) {
    text += separator;
    text += key;
    text += '=';
    text += value;
    separator = ',';
  }
  return text + ']';
}

// The checks go from chunk to section to block because each one dereferences what the one before
// found, so the text names the outermost obstacle.
std::string unreadable_block(const LoadedWorld& world, IVec3 p, bool needs_block, LightArray light) {
  const ChunkPos pos = chunk_of(p);
  const auto chunk = world.chunks.find(pos);
  if (chunk == world.chunks.end() || !chunk->second) return fmt::format("chunk {}, {} is not loaded", pos.x, pos.z);
  if (!chunk->second->is_full()) return fmt::format("chunk {}, {} is not full", pos.x, pos.z);
  if (light != LightArray::None && !chunk->second->light_on)
    return fmt::format("chunk {}, {} has no saved light", pos.x, pos.z);
  const std::int32_t sy = p.y >> 4;
  // The range test comes before the cast: section 256 would otherwise narrow to 0 and find an
  // unrelated section.
  const auto section =
      fits_section(p.y) ? chunk->second->sections.find(static_cast<std::int8_t>(sy)) : chunk->second->sections.end();
  if (section == chunk->second->sections.end() || !section->second)
    return fmt::format("section {} of chunk {}, {} is missing", sy, pos.x, pos.z);
  if (needs_block) {
    if (!section->second->states) return fmt::format("section {} of chunk {}, {} holds no blocks", sy, pos.x, pos.z);
    const BlockStateId id = (*section->second->states)[Section::block_index(p.x, p.y, p.z)];
    const BlockState* state = world.state(id);
    if (state == nullptr) return fmt::format("the state of block {}, {}, {} is not registered", p.x, p.y, p.z);
  }
  // Only sky light needs its array. A section without block light counts as dark, so that is no
  // obstacle.
  if (light == LightArray::Sky && !section->second->sky_light)
    return fmt::format("section {} of chunk {}, {} has no sky light", sy, pos.x, pos.z);
  return {};
}

// The sums are made in 64 bits, so a step past the 32-bit edge gives none instead of wrapping to
// the far side of the world.
std::optional<IVec3> light_offset(IVec3 pos, std::int32_t dx, std::int32_t dy, std::int32_t dz) {
  const std::int64_t x = std::int64_t{pos.x} + dx, y = std::int64_t{pos.y} + dy, z = std::int64_t{pos.z} + dz;
  if (!fits_i32(x) || !fits_i32(y) || !fits_i32(z)) return std::nullopt;
  return IVec3{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(z)};
}

std::optional<IVec3> light_step(IVec3 pos, std::size_t d) {
  const auto& step = kLightSteps[d];
  return light_offset(pos, step[0], step[1], step[2]);
}

namespace block_light {
namespace {

using Range = std::optional<LightHeightRange>;

// Without a range no height is outside, and the sections present in the world set the limit
// instead.
bool outside_outer(const Range& range, std::int32_t y) {
  return range && (y < range->outer_min_y || y >= range->outer_max_y);
}

// One position as a run reads it: usable chunk, properties index and stored level.
struct ReadCell {
  std::uint32_t properties = 0;
  std::uint8_t level = 0;
};

// Holds references to the world and the range, and its cursor keeps pointers to the chunk and
// section last met. The world must therefore stay unchanged until the last read, which is why both
// runs create their Writer afterwards.
class Reader {
 public:
  Reader(const LoadedWorld& world, const Range& range) : world_(world), range_(range), cursor_(world) {}

  // A cell's light properties and its stored block light, by the rules of `stored_level`, over a usable
  // chunk through the cursor.
  std::optional<ReadCell> read(IVec3 p) {
    if (!cursor_.usable(p.x, p.z) || outside_outer(range_, p.y)) return std::nullopt;
    const bool margin = range_ && range_->in_margin(p.y);
    const Section* section = cursor_.section(p.x, p.y, p.z);
    std::uint32_t properties = LightPropertiesTable::kEmpty;
    // In the margin the empty entry stands in for the block, so light crosses it at the least loss
    // of 1 and no face closes. Elsewhere a missing section or block array fails the read.
    if (!margin) {
      if (section == nullptr || !section->states) return std::nullopt;
      properties = table_.find(world_, (*section->states)[Section::block_index(p.x, p.y, p.z)]);
      if (properties == LightPropertiesTable::kMissing) return std::nullopt;
    }
    // A usable chunk has valid light: a section without an array, or a margin section that does not
    // exist yet, is dark.
    std::uint8_t level = 0;
    // Here a null section can only be a margin one, as the others returned above. It reads as dark
    // if its number fits the section index, because the Writer may have to create it.
    if (section != nullptr) {
      if (section->block_light) level = Section::nibble(*section->block_light, p.x, p.y, p.z);
    } else if (!margin || !fits_section(p.y)) {
      return std::nullopt;
    }
    return ReadCell{properties, level};
  }

  LightPropertiesTable& table() { return table_; }

 private:
  const LoadedWorld& world_;
  const Range& range_;
  ChunkCursor cursor_;
  LightPropertiesTable table_;
};

// Writes the levels of one run; every section it needs was read by the gathering, and a margin
// section that did not exist yet is created holding only block light. The write cannot fail after a
// full read. The array last written is remembered, since neighbouring cells share it.
class Writer {
 public:
  Writer(LoadedWorld& world, const Range& range) : world_(world), range_(range) {}

  // The first call finds light_ null and looks the array up; later calls do so only when the chunk
  // or section changes. A chunk joins the changed set on that lookup, so callers must pass only
  // cells whose level really differs.
  void write(IVec3 p, std::uint8_t level) {
    const ChunkPos pos = chunk_of(p);
    const std::int32_t sy = p.y >> 4;
    if (light_ == nullptr || pos != pos_ || sy != sy_) {
      light_ = &array_for(p);
      pos_ = pos;
      sy_ = sy;
      changed_.insert(pos);
    }
    set_light_nibble(*light_, p.x, p.y, p.z, level);
  }

  ChunkSet take() { return std::move(changed_); }

 private:
  std::array<std::uint8_t, kSectionLightBytes>& array_for(IVec3 p) {
    const auto chunk_it = world_.chunks.find(chunk_of(p));
    // The gathering read each cell that is written, so a chunk missing here means the world
    // changed during the run. Some cells may already be stored by then, so it is too late to
    // return none.
    if (chunk_it == world_.chunks.end() || !chunk_it->second) fatal("block light write met a chunk it did not read");
    Chunk& chunk = chunk_it->second.make_mut();
    const auto sy = static_cast<std::int8_t>(p.y >> 4);
    auto section_it = chunk.sections.find(sy);
    if (section_it == chunk.sections.end() || !section_it->second) {
      // Only a margin section may be absent after a successful read, so only there may one be
      // created.
      if (!range_ || !range_->in_margin(p.y)) fatal("block light write met a section it did not read");
      // The key may already be present with a null section, which a plain insert would leave in
      // place.
      section_it = chunk.sections.insert_or_assign(sy, Shared<Section>::make()).first;
    }
    Section& section = section_it->second.make_mut();
    // A missing array means dark, so it starts as all zeros and the cells not written keep their
    // meaning.
    if (!section.block_light) section.block_light = SharedArray<std::uint8_t, kSectionLightBytes>::uniform(0);
    return section.block_light.make_mut();
  }

  LoadedWorld& world_;
  const Range& range_;
  std::array<std::uint8_t, kSectionLightBytes>* light_ = nullptr;
  ChunkPos pos_;
  std::int32_t sy_ = 0;
  ChunkSet changed_;
};

// Says why a run cannot read the block at p, when the caller asks.
std::nullopt_t cannot_read(const LoadedWorld& world, IVec3 p, const Range& range, std::string* why) {
  // Returns nullopt_t so that callers can return the result directly, and builds no text when
  // nobody asked for it.
  if (why == nullptr) return std::nullopt;
  if (outside_outer(range, p.y)) {
    *why = fmt::format("the block {}, {}, {} lies outside the light range", p.x, p.y, p.z);
  } else {
    *why = unreadable_block(world, p, !(range && range->in_margin(p.y)), LightArray::Block);
    // unreadable_block may find no reason of its own; the general text keeps a failed run from
    // reporting an empty one.
    if (why->empty()) *why = fmt::format("the block {}, {}, {} cannot be read", p.x, p.y, p.z);
  }
  return std::nullopt;
}

std::nullopt_t beyond_limits(IVec3 centre, std::string* why) {
  if (why != nullptr) {
    *why = fmt::format("the region of {}, {}, {} leaves the 32-bit range", centre.x, centre.y, centre.z);
  }
  return std::nullopt;
}

// Narrower than outside_outer: a request must lie in the build height, while its cells may reach
// into the margin. The 16 blocks there are enough, since a request at min_y with radius 14 reads
// its border down to min_y - 15.
bool request_outside_build(const Range& range, std::int32_t y) {
  return range && (y < range->min_y || y >= range->max_y);
}

int manhattan(std::int32_t dx, std::int32_t dy, std::int32_t dz) { return std::abs(dx) + std::abs(dy) + std::abs(dz); }

// old_level is the stored level and serves only to decide whether to write. new_level starts at
// the emission and only rises during the run.
struct Record {
  IVec3 pos;
  std::uint32_t properties = 0;
  std::uint8_t old_level = 0;
  std::uint8_t new_level = 0;
};

// The work set's map from position to list index: open addressing with linear probing, since a run
// only inserts and looks up, and node-based maps spend most of the run on cache misses.
class PositionIndex {
 public:
  // Also marks a free slot, so it can never be stored as an index.
  static constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;

  // The capacity stays a power of two because probing wraps with a mask. For 8178 expected entries
  // it is 16384, which keeps the table at most half full.
  explicit PositionIndex(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < 2 * expected) capacity *= 2;
    slots_.assign(capacity, Slot{});
  }

  // Ends at the first free slot. That proves absence because entries are never removed, and such a
  // slot exists because insert keeps at least half of them free.
  std::uint32_t find(const IVec3& p) const {
    for (std::size_t i = home(p);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[i];
      if (slot.index == kAbsent) return kAbsent;
      if (slot.pos == p) return slot.index;
    }
  }
  bool contains(const IVec3& p) const { return find(p) != kAbsent; }

  // Does not look for the position first, so the caller must know it is absent or it would be
  // stored twice. With 16 slots the eighth entry still fits and the ninth doubles the table.
  void insert(const IVec3& p, std::uint32_t index) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    place(p, index);
    ++size_;
  }

 private:
  struct Slot {
    IVec3 pos;
    std::uint32_t index = kAbsent;
  };

  // Going through uint32_t gives negative coordinates a defined value. Multiplying carries low
  // bits upward, so the slot is taken from the upper half of h, where they are better mixed.
  std::size_t home(const IVec3& p) const {
    std::uint64_t h = static_cast<std::uint32_t>(p.x);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(p.y);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(p.z);
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 32) & (slots_.size() - 1);
  }
  void place(const IVec3& p, std::uint32_t index) {
    std::size_t i = home(p);
    while (slots_[i].index != kAbsent) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = Slot{p, index};
  }
  // A home slot depends on the table size, so each entry is placed again. It uses place and not
  // insert, as the number of entries stays the same.
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    for (const Slot& slot : old) {
      if (slot.index != kAbsent) place(slot.pos, slot.index);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

// The several-request form: the union of the requests' diamonds in a work set.
std::optional<ChunkSet> propagate_many(LoadedWorld& world, std::span<const BlockLightRequest> requests,
                                       const Range& range, std::string* why) {
  Reader reader(world, range);
  // Touching requests share most of their diamonds: room for two diamonds avoids most regrowing.
  constexpr std::size_t kDiamondCells = 4089;
  std::vector<Record> cells;
  // 4089 is the number of cells within Manhattan distance 14 of a centre.
  cells.reserve(2 * kDiamondCells);
  PositionIndex where(2 * kDiamondCells);
  for (const BlockLightRequest& request : requests) {
    const int r = request.radius;
    const IVec3 centre{request.x, request.y, request.z};
    for (int dx = -r; dx <= r; ++dx) {
      for (int dy = -r; dy <= r; ++dy) {
        for (int dz = -r; dz <= r; ++dz) {
          if (manhattan(dx, dy, dz) > r) continue;
          const auto p = light_offset(centre, dx, dy, dz);
          if (!p) return beyond_limits(centre, why);
          // Diamonds may overlap, and a position must have a single record or its two copies would
          // spread and be written separately.
          if (where.contains(*p)) continue;
          const auto read = reader.read(*p);
          if (!read) return cannot_read(world, *p, range, why);
          where.insert(*p, static_cast<std::uint32_t>(cells.size()));
          // Starting from the emission and not the stored level is what lets light vanish once its
          // source is gone.
          cells.push_back({*p, read->properties, read->level, reader.table()[read->properties].emission});
        }
      }
    }
  }
  const LightPropertiesTable& table = reader.table();
  LevelQueue queue;
  // A second pass, because only with all diamonds gathered is it known which neighbours are
  // outside. Earlier, a cell of a later request would pass for a border cell and feed its outdated
  // level back in.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    Record& cell = cells[i];
    for (std::size_t d = 0; d < kLightDirections; ++d) {
      const auto n = light_step(cell.pos, d);
      if (!n) return beyond_limits(cell.pos, why);
      if (where.contains(*n)) continue;
      const auto read = reader.read(*n);
      if (!read) return cannot_read(world, *n, range, why);
      take_border_level(table, cell, read->properties, read->level, d);
    }
    // A cell at level 0 has nothing to pass on; it enters the queue later if a neighbour raises
    // it.
    if (cell.new_level > 0) queue.push(cell.new_level, i);
  }
  // Each step loses at least 1, so the highest level in the queue can no longer be raised and
  // every cell spreads its final level once.
  while (const auto top = queue.pop()) {
    const auto [level, i] = *top;
    // A cell queued at 5 and then raised to 9 has two entries. The 9 comes out first, and the 5 no
    // longer matches and is dropped.
    if (cells[i].new_level != level) continue;
    for (std::size_t d = 0; d < kLightDirections; ++d) {
      const auto n = light_step(cells[i].pos, d);
      if (!n) continue;
      const std::uint32_t ni = where.find(*n);
      // Cells outside the region only give light and never receive any.
      if (ni == PositionIndex::kAbsent) continue;
      if (offer_level(table, cells[i], cells[ni], d, level)) queue.push(cells[ni].new_level, ni);
    }
  }
  // No failure return follows this point, which is what lets a failed run leave the world as it
  // was.
  Writer writer(world, range);
  for (const Record& cell : cells) {
    if (cell.new_level != cell.old_level) writer.write(cell.pos, cell.new_level);
  }
  return writer.take();
}

}  // namespace

// The tests run from the widest effect to the narrowest. Opacity or faces can redirect light from
// any source nearby and so need the full radius, while a change of emission alone reaches only as
// far as the stronger light.
std::optional<BlockLightChange> change_kind(const BlockState* old_state, const BlockTraits& old_traits,
                                            const BlockState& new_state, const BlockTraits& new_traits) {
  // With nothing to compare, the old block may have emitted, so the change must not count as dark.
  if (old_state == nullptr) return BlockLightChange{false, kMaxLightRadius};
  const LightProperties before = light::light_properties(*old_state, old_traits);
  const LightProperties after = light::light_properties(new_state, new_traits);
  const bool dark = before.emission == 0 && after.emission == 0;
  // Mirrors pass_level, where opacity 0 and 1 both cost one level, so a change between them moves
  // no light.
  const auto effective = [](const LightProperties& p) { return std::max<std::uint8_t>(1, p.opacity); };
  if (effective(before) != effective(after)) return BlockLightChange{dark, kMaxLightRadius};
  const bool same_faces = before.faces == after.faces;
  if (before.emission == after.emission && same_faces) return std::nullopt;
  if (!same_faces) return BlockLightChange{dark, kMaxLightRadius};
  // Only the emission differs here, so the larger one is at least 1 and the subtraction cannot
  // wrap. Emission 15 still gives level 1 at 14 blocks, hence radius 14; emission 1 gives radius
  // 0, the block alone.
  return BlockLightChange{dark, static_cast<std::uint8_t>(std::max(before.emission, after.emission) - 1)};
}

// The result must cover both changes: {dark, 14} and {not dark, 7} give {not dark, 14}. One
// emitting change is enough to rule out the dark shortcut.
BlockLightChange merge_request(BlockLightChange a, BlockLightChange b) {
  return BlockLightChange{a.dark && b.dark, std::max(a.radius, b.radius)};
}

std::optional<std::uint8_t> stored_level(const LoadedWorld& world, IVec3 p, const Range& range) {
  if (outside_outer(range, p.y)) return std::nullopt;
  if (const auto level = world.light_at(p.x, p.y, p.z, 0)) return level;
  // A margin section that does not exist yet is dark in a chunk whose light is valid.
  if (!range || !range->in_margin(p.y) || !fits_section(p.y)) return std::nullopt;
  const auto it = world.chunks.find(chunk_of(p));
  if (it == world.chunks.end() || !it->second || !it->second->is_full()) return std::nullopt;
  if (!it->second->light_on) return std::nullopt;
  return 0;
}

// Leans towards true: an unusable chunk or unreadable cell counts as lit, so flood_fill goes on to
// the full run, which can say what is wrong.
bool light_nearby(const LoadedWorld& world, IVec3 pos, const Range& range) {
  auto lit = [&](IVec3 p) {
    if (!light_usable_chunk(world, p.x, p.z)) return true;
    const auto level = stored_level(world, p, range);
    return !level || *level > 0;
  };
  if (lit(pos)) return true;
  for (std::size_t d = 0; d < kLightDirections; ++d) {
    const auto n = light_step(pos, d);
    // A neighbour beyond the 32-bit range is passed over here, so flood_fill tests for those
    // coordinates itself.
    if (n && lit(*n)) return true;
  }
  return false;
}

std::optional<ChunkSet> flood_fill(LoadedWorld& world, IVec3 pos, bool dark, std::uint8_t radius, const Range& range,
                                   std::string* why) {
  if (radius > kMaxLightRadius || request_outside_build(range, pos.y)) {
    if (why != nullptr)
      *why = fmt::format("the request at {}, {}, {} lies outside the build height", pos.x, pos.y, pos.z);
    return std::nullopt;
  }
  // If neither state emits and the block and its neighbours are all at 0, there is no light to let
  // through or cut off, so nothing can change. At a coordinate limit the shortcut is skipped, and
  // the full run then fails as it would for a lit change.
  if (dark && !light_nearby(world, pos, range) && !at_i32_limit(pos.x) && !at_i32_limit(pos.y) &&
      !at_i32_limit(pos.z)) {
    return ChunkSet{};
  }
  const int r = radius;
  const int side = 2 * r + 1;
  const auto cube_index = [&](int dx, int dy, int dz) {
    // Row-major order with each offset shifted by r. For r = 1 the side is 3, and (1, -1, 0)
    // becomes (2 * 3 + 0) * 3 + 1 = 19.
    return static_cast<std::size_t>(((dx + r) * side + (dy + r)) * side + (dz + r));
  };
  struct Cell {
    std::uint32_t properties = kOutsideRegion;
    std::uint8_t old_level = 0;
    std::uint8_t new_level = 0;
  };
  // Covers the whole cube, 24389 cells at radius 14, though only the diamond is filled; the
  // corners keep kOutsideRegion.
  std::vector<Cell> cube(static_cast<std::size_t>(side) * side * side);
  Reader reader(world, range);
  for (int dx = -r; dx <= r; ++dx) {
    for (int dy = -r; dy <= r; ++dy) {
      for (int dz = -r; dz <= r; ++dz) {
        if (manhattan(dx, dy, dz) > r) continue;
        const auto p = light_offset(pos, dx, dy, dz);
        if (!p) return beyond_limits(pos, why);
        const auto read = reader.read(*p);
        if (!read) return cannot_read(world, *p, range, why);
        cube[cube_index(dx, dy, dz)] = {read->properties, read->level, reader.table()[read->properties].emission};
      }
    }
  }
  const LightPropertiesTable& table = reader.table();
  LevelQueue queue;
  for (int dx = -r; dx <= r; ++dx) {
    for (int dy = -r; dy <= r; ++dy) {
      for (int dz = -r; dz <= r; ++dz) {
        if (manhattan(dx, dy, dz) > r) continue;
        Cell& cell = cube[cube_index(dx, dy, dz)];
        for (std::size_t d = 0; d < kLightDirections; ++d) {
          const auto& step = kLightSteps[d];
          // A step changes the distance by exactly 1, so only cells at distance r get past this
          // line, and only for their outward directions.
          if (manhattan(dx + step[0], dy + step[1], dz + step[2]) <= r) continue;
          const auto n = light_offset(pos, dx + step[0], dy + step[1], dz + step[2]);
          if (!n) return beyond_limits(pos, why);
          const auto read = reader.read(*n);
          if (!read) return cannot_read(world, *n, range, why);
          take_border_level(table, cell, read->properties, read->level, d);
        }
        if (cell.new_level > 0) queue.push(cell.new_level, cube_index(dx, dy, dz));
      }
    }
  }
  while (const auto top = queue.pop()) {
    const auto [level, i] = *top;
    if (cube[i].new_level != level) continue;
    // Undoes cube_index. For side 3, index 19 gives 19 / 9 - 1 = 1, then 19 / 3 % 3 - 1 = -1, then
    // 19 % 3 - 1 = 0.
    const int dx = static_cast<int>(i) / (side * side) - r;
    const int dy = static_cast<int>(i) / side % side - r;
    const int dz = static_cast<int>(i) % side - r;
    for (std::size_t d = 0; d < kLightDirections; ++d) {
      const auto& step = kLightSteps[d];
      const int nx = dx + step[0], ny = dy + step[1], nz = dz + step[2];
      // Must come before cube_index, which does not check its input: for r = 1 the offset (0, 0,
      // 2) would give 15, the index of (0, 1, -1).
      if (manhattan(nx, ny, nz) > r) continue;
      const std::size_t ni = cube_index(nx, ny, nz);
      if (offer_level(table, cube[i], cube[ni], d, level)) queue.push(cube[ni].new_level, ni);
    }
  }
  Writer writer(world, range);
  for (int dx = -r; dx <= r; ++dx) {
    for (int dy = -r; dy <= r; ++dy) {
      for (int dz = -r; dz <= r; ++dz) {
        const Cell& cell = cube[cube_index(dx, dy, dz)];
        if (cell.properties == kOutsideRegion || cell.new_level == cell.old_level) continue;
        writer.write(IVec3{pos.x + dx, pos.y + dy, pos.z + dz}, cell.new_level);  // read above, so it fits
      }
    }
  }
  return writer.take();
}

std::optional<ChunkSet> propagate(LoadedWorld& world, std::span<const BlockLightRequest> requests, const Range& range,
                                  std::string* why) {
  if (requests.empty()) return ChunkSet{};
  // All requests are checked before any work, so one bad request refuses the whole batch.
  for (const BlockLightRequest& request : requests) {
    if (request_outside_build(range, request.y) || request.radius > kMaxLightRadius) {
      if (why != nullptr) {
        *why = fmt::format("the request at {}, {}, {} lies outside the build height", request.x, request.y, request.z);
      }
      return std::nullopt;
    }
  }
  // Only the one-request form uses the dark flag; propagate_many always does the full work.
  if (requests.size() == 1) {
    const BlockLightRequest& only = requests.front();
    return flood_fill(world, IVec3{only.x, only.y, only.z}, only.dark, only.radius, range, why);
  }
  return propagate_many(world, requests, range, why);
}

std::optional<ChunkSet> relight(LoadedWorld& world, std::span<const BlockLightRequest> requests, std::string* why) {
  // The nullopt becomes a temporary range that lives until propagate returns, longer than the
  // Reader and Writer that refer to it. Without a range there is no margin, so a missing section
  // fails the run.
  return propagate(world, requests, std::nullopt, why);
}

std::optional<ChunkSet> relight_in_range(LoadedWorld& world, std::span<const BlockLightRequest> requests,
                                         const LightHeightRange& range, std::string* why) {
  return propagate(world, requests, range, why);
}

}  // namespace block_light
}  // namespace loam
