/*
 * Measures how far down a block column stands in full sky light, either by scanning the whole
 * column or by following one changed block. The scan starts at the top of the build range and
 * relies on section classes kept in the context, so known air sections are passed without reading
 * their blocks; the update reads single blocks through a probe built for that call. Both judge
 * vertically adjacent blocks with stops_downward, and the height is the y of the upper block of
 * the topmost pair that stops light. Meeting something unreadable gives a failure with a reason
 * instead of a guessed height.
 */
#include "world/light_sky_column.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "world/block_traits.h"

namespace loam {
namespace {

constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

bool fits_i32(std::int64_t v) { return v >= kI32Min && v <= kI32Max; }
bool fits_i8(std::int64_t v) { return v >= -128 && v <= 127; }

// The shift rounds down for negative coordinates too, so x -1 belongs to chunk -1, not chunk 0.
const Chunk* find_chunk(const LoadedWorld& world, std::int32_t x, std::int32_t z) {
  const auto it = world.chunks.find(ChunkPos{x >> 4, z >> 4});
  return it != world.chunks.end() ? it->second.get() : nullptr;
}

// The range check must come before the narrowing: section 128 cast to eight bits would become -128
// and name another section.
const Section* find_section(const Chunk& chunk, std::int32_t sy) {
  if (!fits_i8(sy)) return nullptr;
  const auto it = chunk.sections.find(static_cast<std::int8_t>(sy));
  return it != chunk.sections.end() ? it->second.get() : nullptr;
}

// How a section scan treats one id: passed over (property-less air), scanned (a registered block),
// or not scannable (an unregistered id, or an air name with properties).
enum class ScanEntry : std::uint8_t { Air, Block, Unscannable };

// The null test comes first, so flags and properties are read for registered ids alone.
ScanEntry scan_entry(const LoadedWorld& world, BlockStateId id) {
  const BlockState* state = world.state(id);
  if (state == nullptr) return ScanEntry::Unscannable;
  if (!world.traits(id).has(BlockFlag::Air)) return ScanEntry::Block;
  return state->properties.empty() ? ScanEntry::Air : ScanEntry::Unscannable;
}

constexpr std::uint8_t kScanIt = ColumnContext::kScanIt, kAllAir = ColumnContext::kAllAir,
                       kCannotScan = ColumnContext::kCannotScan;

std::uint8_t class_of_entry(ScanEntry entry) {
  return entry == ScanEntry::Block ? kScanIt : entry == ScanEntry::Air ? kAllAir : kCannotScan;
}

// Whether every entry equals the first: a uniform array is the shared instance of its value.
template <typename T, std::size_t N>
bool uniform_array(const SharedArray<T, N>& array) {
  return SharedArray<T, N>::same(array, SharedArray<T, N>::uniform((*array)[0]));
}

// In array order, the first entry that is not plain air settles the class and nothing after it is
// read. A section of plain air alone, even of several kinds, is kAllAir.
std::uint8_t scan_class(const LoadedWorld& world, const Section* section) {
  if (section == nullptr || !section->states) return kCannotScan;
  const auto& ids = *section->states;
  if (uniform_array(section->states)) return class_of_entry(scan_entry(world, ids[0]));
  // Runs of one id are judged once; mixed air kinds only cost one lookup per change of id.
  BlockStateId last = ids[0];
  ScanEntry entry = scan_entry(world, last);
  // After the first pass ids[0] is known to be air, since any other kind has returned, so the
  // inner loop may skip it along with the latest id. For ids 0, 0, 7, 0, 7, 12 with 0 and 7 both
  // air, just 0, 7 and 12 are looked up.
  for (std::size_t i = 0;; ++i) {
    if (entry == ScanEntry::Block) return kScanIt;
    if (entry == ScanEntry::Unscannable) return kCannotScan;
    while (i < ids.size() && (ids[i] == last || ids[i] == ids[0])) ++i;
    if (i == ids.size()) return kAllAir;
    last = ids[i];
    entry = scan_entry(world, last);
  }
}

// Why a section cannot be scanned: missing, without blocks, or holding an unregistered state or an
// air state with properties.
std::string unscannable(const LoadedWorld& world, const Section* section, ChunkPos chunk, std::int32_t sy) {
  if (section == nullptr) return fmt::format("section {} of chunk {}, {} is missing", sy, chunk.x, chunk.z);
  if (!section->states) return fmt::format("section {} of chunk {}, {} holds no blocks", sy, chunk.x, chunk.z);
  for (const BlockStateId id : *section->states) {
    if (scan_entry(world, id) != ScanEntry::Unscannable) continue;
    const BlockState* state = world.state(id);
    return state == nullptr
               ? fmt::format("section {} of chunk {}, {} holds an unregistered state", sy, chunk.x, chunk.z)
               : fmt::format("section {} of chunk {}, {} holds {}", sy, chunk.x, chunk.z, describe_state(*state));
  }
  return fmt::format("section {} of chunk {}, {} cannot be scanned", sy, chunk.x, chunk.z);
}

// The first block from y down to the bottom of the column's range that a run cannot read.
std::string first_unreadable_below(const LoadedWorld& world, const SkyColumn& column, std::int64_t y) {
  // A start above the build range is pulled down to its top block. The 64-bit y can step below a
  // min_y at the very bottom of 32 bits without wrapping, which is what ends the loop.
  for (y = std::min<std::int64_t>(y, std::int64_t{column.range.max_y} - 1); y >= column.range.min_y; --y) {
    std::string why =
        unreadable_block(world, IVec3{column.x, static_cast<std::int32_t>(y), column.z}, true, LightArray::None);
    if (!why.empty()) return why;
  }
  return fmt::format("the column {}, {} cannot be read", column.x, column.z);
}

}  // namespace

bool ColumnProbe::can_probe(const LoadedWorld& world, std::int32_t x, std::int32_t z, bool require_full) {
  const Chunk* chunk = find_chunk(world, x, z);
  return chunk != nullptr && (!require_full || chunk->is_full());
}

// The probe keeps a pointer to `world`, so the world must outlive it.
std::optional<ColumnProbe> ColumnProbe::make(const LoadedWorld& world, std::int32_t min_y, std::int32_t max_y,
                                             std::int32_t x, std::int32_t z, bool require_full) {
  if (!can_probe(world, x, z, require_full)) return std::nullopt;
  return ColumnProbe(world, min_y, max_y, x, z);
}

std::optional<std::uint32_t> ColumnProbe::properties_at(std::int32_t y) {
  // Outside the range the answer is the empty entry rather than a failure, so light can enter the
  // top block from above and a walk can step past the bottom. Indexes belong to this probe's own
  // table.
  if (y < min_y_ || y >= max_y_) return LightPropertiesTable::kEmpty;
  const auto id = world_->block_state_at(x_, y, z_);
  if (!id) return std::nullopt;
  return table_.index_of(*world_, *id);
}

namespace sky_light {

// The opacity of `upper` does not count here, just its bottom face. Faces close together: rows of
// 0x00FF above and 0xFF00 below stop the light, while 0x00FF and 0x0FF0 leave 0xF000 open. Without
// any occlusion bit the masks are zero and need no comparison.
bool stops_downward(const LightProperties& upper, const LightProperties& lower) {
  if (lower.opacity != 0) return true;
  return (upper.has_occlusion || lower.has_occlusion) &&
         light::faces_close_gap(upper.faces[kFaceNegY], lower.faces[kFacePosY]);
}

std::optional<SkyColumn> compute_column_height(ColumnContext& context, std::int32_t x, std::int32_t z) {
  const LightHeightRange& range = context.range;
  const LoadedWorld& world = *context.world;
  const ChunkPos chunk_pos{x >> 4, z >> 4};
  // `last_chunk` means nothing until a row has been found, hence the null test first.
  if (context.last_row == nullptr || context.last_chunk != chunk_pos) {
    auto it = context.scan_classes.find(chunk_pos);
    if (it == context.scan_classes.end()) {
      // The probe's condition, checked when the chunk is first met.
      const auto found = world.chunks.find(chunk_pos);
      if (found == world.chunks.end() || !found->second) {
        context.failure = fmt::format("chunk {}, {} is not loaded", chunk_pos.x, chunk_pos.z);
        return std::nullopt;
      }
      if (context.require_full && !found->second->is_full()) {
        context.failure = fmt::format("chunk {}, {} is not full", chunk_pos.x, chunk_pos.z);
        return std::nullopt;
      }
      ColumnContext::ScanRow unscanned;
      // Holding the chunk keeps the raw section pointers stored in the row valid for as long as
      // the row exists.
      unscanned.chunk = found->second;
      // `classes` has no initial value, and a zero would read as kScanIt, so the row must be
      // filled before use.
      unscanned.classes.fill(ColumnContext::kUnscanned);
      it = context.scan_classes.emplace(chunk_pos, std::move(unscanned)).first;
    }
    context.last_chunk = chunk_pos;
    context.last_row = &it->second;
  }
  ColumnContext::ScanRow& row = *context.last_row;
  LightPropertiesTable& table = context.properties;
  SkyColumn column{range, x, z, kNoSkyHeight};
  std::uint32_t upper = LightPropertiesTable::kEmpty;
  // Runs of one id (the air above the ground, mostly) are judged once: light passing from a block
  // into another of its kind passes all the way down the run. `upper_id` is the block above while
  // `run_passes` holds.
  BlockStateId upper_id = 0;
  // Starts false because id 0 may be a real state; `upper_id` must not be compared before a block
  // was judged.
  bool run_passes = false;
  // With max_y 320 this is section 19, which holds y 304 to 319.
  const std::int32_t top = (range.max_y >> 4) - 1;
  bool air_so_far = true;  // every section above s is all air
  // If an earlier column of the chunk set air_from to 5, this one starts at section 4. The empty
  // `upper` and `air_so_far` are still right then, as the skipped sections are all air.
  for (std::int32_t s = std::min(top, row.air_from - 1); s >= (range.min_y >> 4); --s) {
    if (!fits_i8(s)) {
      context.failure = fmt::format("section {} lies outside the sections a chunk can hold", s);
      return std::nullopt;
    }
    const auto slot = static_cast<std::size_t>(s + 128);
    std::uint8_t& k = row.classes[slot];
    if (k == ColumnContext::kUnscanned) {
      const Section* section = find_section(*row.chunk, s);
      k = scan_class(world, section);
      row.sections[slot] = section;
    }
    // Light crosses the section unchanged, so the next block down is judged against the empty
    // entry, and the remembered id is no longer the block directly above it.
    if (k == kAllAir) {
      upper = LightPropertiesTable::kEmpty;
      run_passes = false;
      // Lowered just while nothing but air lies above. Were section 7 recorded below a mixed
      // section 8, later columns would start under section 8 and miss its blocks.
      if (air_so_far) row.air_from = std::min(row.air_from, s);
      continue;
    }
    air_so_far = false;
    // A scanned section holds its block array: the blocks are read from it directly.
    const Section* section = row.sections[slot];
    if (k == kCannotScan || section == nullptr || !section->states) {
      context.failure = unscannable(world, section, chunk_pos, s);
      return std::nullopt;
    }
    // Blocks one y apart lie 256 entries apart: y 37 reads offset 5 * 256 = 1280 from here, and y
    // -1 reads layer 15.
    const BlockStateId* ids = section->states->data() + Section::block_index(x, 0, z);
    for (std::int32_t y = s * 16 + 15; y >= s * 16; --y) {
      const BlockStateId id = ids[(y & 15) << 8];
      if (run_passes && id == upper_id) continue;
      const std::uint32_t lower = table.find(world, id);
      if (lower == LightPropertiesTable::kMissing) {
        context.failure = unreadable_block(world, IVec3{x, y, z}, true, LightArray::None);
        return std::nullopt;
      }
      if (stops_downward(table[upper], table[lower])) {
        // The lower block stopped the light, so the one above it is the last in full light: a stop
        // at y 63 gives 64, and one in the top block gives max_y.
        column.height = y + 1;
        return column;
      }
      upper = lower;
      upper_id = id;
      // A state is tested against itself because light may enter it from air and still not pass
      // between two of its kind, as when its bottom and top faces close the gap together. The next
      // equal id is then judged by itself.
      run_passes = !stops_downward(table[lower], table[lower]);
    }
  }
  return column;
}

// Judges the boundary between the blocks at t and t - 1. A stop above the old height raises the
// height to t, a stop at or below it changes nothing, and a boundary that lets light through
// matters just when it was the one that set the height.
ColumnRescan rescan_column_height(ColumnProbe& probe, std::int32_t t, std::int32_t h, std::uint32_t upper,
                                  std::uint32_t lower) {
  using Kind = ColumnRescan::Kind;
  if (stops_downward(probe[upper], probe[lower])) return t > h ? ColumnRescan{Kind::Moved, t} : ColumnRescan{};
  if (t != h) return ColumnRescan{};
  // The stop that made the height is gone: look further down for the next one.
  const std::int64_t start = std::int64_t{t} - 2;
  const std::int64_t bottom = std::int64_t{probe.min_y()} - 1;
  if (!fits_i32(start) || !fits_i32(bottom)) return ColumnRescan{Kind::Undecided};
  std::uint32_t above = lower;
  for (std::int64_t y = start; y >= bottom; --y) {
    const auto below = probe.properties_at(static_cast<std::int32_t>(y));
    if (!below) return ColumnRescan{Kind::Undecided};
    if (stops_downward(probe[above], probe[*below])) {
      if (!fits_i32(y + 1)) return ColumnRescan{Kind::Undecided};
      return ColumnRescan{Kind::Moved, static_cast<std::int32_t>(y + 1)};
    }
    above = *below;
  }
  return ColumnRescan{Kind::Moved, kNoSkyHeight};
}

// A change at y can affect two boundaries, the one above the block and the one below it, so no
// more than these are judged.
ColumnUpdate update_column_height(SkyColumn& column, const LoadedWorld& world, std::int32_t y, std::string* why) {
  const auto undecided = [&](std::int64_t from) {
    if (why != nullptr) *why = first_unreadable_below(world, column, from);
    return ColumnUpdate::Undecided;
  };
  if (y < column.range.min_y || y >= column.range.max_y) {
    if (why != nullptr) *why = fmt::format("y {} lies outside the build height", y);
    return ColumnUpdate::Undecided;
  }
  std::int32_t h = column.height;
  if (h == kNoSkyHeight) {
    if (column.range.min_y == kI32Min) return undecided(y);
    // Stands in for "no height" as a value below every boundary in range, so a stop counts as a
    // rise: with min_y -64 it is -65, and a stopping block placed at 10 gives height 11.
    h = column.range.min_y - 1;
  }
  // Below the block that stops the light nothing can move the height.
  if (y + 1 < h) return ColumnUpdate::Unchanged;
  auto probe = ColumnProbe::make(world, column.range.min_y, column.range.max_y, column.x, column.z, true);
  if (!probe) return undecided(y);
  const auto upper = probe->properties_at(y + 1);
  const auto current = probe->properties_at(y);
  if (!upper || !current) return undecided(std::int64_t{y} + 1);
  // An engaged result is final; an empty one means this boundary left the height alone and the
  // next may be tried.
  const auto apply = [&](const ColumnRescan& rescan) {
    if (rescan.kind == ColumnRescan::Kind::Undecided) return std::optional(undecided(y));
    if (rescan.kind == ColumnRescan::Kind::Moved) {
      column.height = rescan.height;
      return std::optional(ColumnUpdate::Updated);
    }
    return std::optional<ColumnUpdate>();
  };
  // The upper boundary goes first: a stop there shades the lower one, and if the old stop there is
  // gone, the rescan already walks across the lower one.
  if (const auto decided = apply(rescan_column_height(*probe, y + 1, h, *upper, *current))) return *decided;
  if (y == kI32Min) return undecided(y);
  const auto lower = probe->properties_at(y - 1);
  if (!lower) return undecided(y);
  return apply(rescan_column_height(*probe, y, h, *current, *lower)).value_or(ColumnUpdate::Unchanged);
}

SectionClass classify_section(const LoadedWorld& world, const LightHeightRange& range, std::int32_t sx, std::int32_t sz,
                              std::int32_t sy) {
  // Sections outside the build height count as empty without asking for the chunk, even when it is
  // not loaded.
  if (sy < (range.min_y >> 4) || sy >= (range.max_y >> 4)) return SectionClass::Empty;
  const auto it = world.chunks.find(ChunkPos{sx, sz});
  if (it == world.chunks.end() || !it->second) return SectionClass::Unknown;
  const Chunk& chunk = *it->second;
  if (chunk.pos != ChunkPos{sx, sz} || !chunk.is_full()) return SectionClass::Unknown;
  const Section* section = find_section(chunk, sy);
  if (section == nullptr || !section->states) return SectionClass::Unknown;
  const auto& ids = *section->states;
  const ScanEntry first = scan_entry(world, ids[0]);
  if (world.state(ids[0]) == nullptr) return SectionClass::Unknown;
  if (first == ScanEntry::Air && (uniform_array(section->states) ||
                                  std::all_of(ids.begin(), ids.end(), [&](BlockStateId id) { return id == ids[0]; }))) {
    return SectionClass::Empty;
  }
  // Every registered state has light properties, so any block occupies the section; an unregistered
  // state or an air name with properties (which no column scan reads either) leaves it unsure.
  bool unsure = false;
  // A block wins over unsure entries wherever it stands in the array, so the loop cannot end at
  // the first unsure one.
  for (const BlockStateId id : ids) {
    const ScanEntry entry = scan_entry(world, id);
    if (entry == ScanEntry::Block) return SectionClass::Occupied;
    unsure = unsure || entry == ScanEntry::Unscannable;
  }
  return unsure ? SectionClass::Unknown : SectionClass::Empty;
}

}  // namespace sky_light
}  // namespace loam
