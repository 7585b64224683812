/*
 * Recomputes sky light around a set of block changes and stores the new levels in the world's
 * sky-light arrays. Each change becomes a vertical span, and the cells within light's reach of the
 * spans form the region. A run gathers the region from the world, restarts its levels from the
 * column heights, takes in light from the cells around it, spreads light inside, and writes the
 * differences back last. Changes that lie too far apart for one box are split into clusters, each
 * relit in turn on a shared copy of the world. An empty optional means failure, with the reason in
 * the caller's string if one was given.
 */
#include "world/light_sky_propagation.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

#include "core/error.h"

namespace loam::sky_propagation {
namespace {

using ChunkSet = std::set<ChunkPos>;

// Kept in 64 bits so that sums which leave the 32-bit range can be compared with them before
// narrowing.
constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
// Largest horizontal distance from a changed column at which cells are recomputed, and the
// vertical margin added to the span in that column itself. A single change thus needs a box 2 * 14
// + 1 = 29 columns wide.
constexpr std::int32_t kReach = 14;

std::int32_t saturate(std::int64_t v) { return static_cast<std::int32_t>(std::clamp(v, kI32Min, kI32Max)); }

// The vertical stretch of a change's column whose sky light can change.
struct Span {
  std::int32_t x = 0, z = 0;
  std::int32_t low = 0, high = 0;
};

// With equal heights only the block's own y matters. Otherwise the cells between the old and the
// new height gain or lose direct sky, so the span covers both: a block at 70 whose column goes
// from 71 to 65 gives 65 to 71.
Span span_of(const SkyColumnChange& c, const LightHeightRange& range) {
  if (c.old_height == c.new_height) return Span{c.x, c.z, c.y, c.y};
  const auto clamp_height = [&](std::int32_t h) {
    // A column without a height is open all the way down, so its span must start at the bottom of
    // the margin band.
    if (h == kNoSkyHeight) return range.outer_min_y;
    return std::clamp(h, range.outer_min_y, range.outer_max_y - 1);
  };
  const std::int32_t a = clamp_height(c.old_height), b = clamp_height(c.new_height);
  return Span{c.x, c.z, std::min({c.y, a, b}), std::max({c.y, a, b})};
}

// The y interval of the region in a column at horizontal distance `d` from the span, inclusive.
struct Interval {
  std::int32_t bottom = 0, top = 0;
};

// The interval loses one cell at each end per step away from the column, which makes the region a
// diamond. A span of 60 to 70 gives 46 to 84 at distance 0, 50 to 80 at distance 4 and 60 to 70 at
// distance 14, before the cut to the outer range. Callers must keep d within kReach.
Interval interval_at(const Span& s, std::int32_t d, const LightHeightRange& range) {
  return Interval{std::max(saturate(std::int64_t{s.low} - (kReach - d)), range.outer_min_y),
                  std::min(saturate(std::int64_t{s.high} + (kReach - d)), range.outer_max_y - 1)};
}

// Counts steps along x plus steps along z, as light travels. The sum is capped before narrowing,
// so a very distant column cannot wrap round to a small distance.
std::int32_t column_distance(std::int64_t x, std::int64_t z, const Span& s) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(std::abs(x - s.x) + std::abs(z - s.z), kI32Max));
}

bool valid_height(std::int32_t h, const LightHeightRange& range) {
  // max_y itself is allowed, although no block can lie there: it is the height of a column whose
  // top block is at max_y - 1.
  return h == kNoSkyHeight || (h >= range.min_y && h <= range.max_y);
}

// A box of cells over [x0, x0 + sx) x [z0, z0 + sz) x [y0, y0 + sy), indexed x outer, z, then y.
struct Box {
  std::int32_t x0 = 0, z0 = 0, y0 = 0;
  std::int32_t sx = 0, sz = 0, sy = 0;

  bool contains(std::int64_t x, std::int64_t y, std::int64_t z) const {
    return x >= x0 && x < std::int64_t{x0} + sx && z >= z0 && z < std::int64_t{z0} + sz && y >= y0 &&
           y < std::int64_t{y0} + sy;
  }
  // Does no bounds check, so contains must hold first. With sz and sy both 29, the cell one step
  // in x, two in z and three in y from the corner has index (1 * 29 + 2) * 29 + 3 = 902.
  std::size_t index(std::int64_t x, std::int64_t y, std::int64_t z) const {
    return static_cast<std::size_t>(((x - x0) * sz + (z - z0)) * sy + (y - y0));
  }
  // The inverse of index. For 902 with both sizes 29: 902 / 841 = 1 in x, 902 % 29 = 3 in y, and
  // 902 / 29 % 29 = 2 in z.
  IVec3 position(std::size_t i) const {
    const auto ys = static_cast<std::size_t>(sy), zs = static_cast<std::size_t>(sz);
    return IVec3{static_cast<std::int32_t>(x0 + static_cast<std::int64_t>(i / (ys * zs))),
                 static_cast<std::int32_t>(y0 + static_cast<std::int64_t>(i % ys)),
                 static_cast<std::int32_t>(z0 + static_cast<std::int64_t>(i / ys % zs))};
  }
};

// A neighbour's coordinates, which may leave the 32-bit range at the edge of the world.
std::array<std::int64_t, 3> wide_step(IVec3 p, std::size_t d) {
  const auto& step = kLightSteps[d];
  return {std::int64_t{p.x} + step[0], std::int64_t{p.y} + step[1], std::int64_t{p.z} + step[2]};
}

struct Cell {
  std::uint32_t properties = 0;
  std::uint8_t old_level = 0;
  std::uint8_t new_level = 0;
  // Set only once the cell has been read in full; outside strict mode this flag alone decides
  // whether a cell belongs to the region.
  bool initialized = false;
};

// Records why a run failed, when the caller asks; always false, for `return fail(...)`.
bool fail(std::string* why, std::string reason) {
  if (why != nullptr) *why = std::move(reason);
  return false;
}

// State for one relighting. The cell list and the queue are not reset by run, so each run needs a
// new object, and the references and spans passed in must outlive it.
class Run {
 public:
  Run(LoadedWorld& world, const LightHeightRange& range, const ColumnHeightSource& heights, std::string* why)
      : world_(world), range_(range), heights_(heights), why_(why), cursor_(world) {}

  // The region is the union of the spans' diamonds inside `box`. `chain` holds, per changed column,
  // the height the source must answer. `strict` checks that every region cell was gathered, which
  // holds by construction; a miss is a broken invariant.
  std::optional<ChunkSet> run(std::span<const Span> spans, const std::map<ColumnPos, std::int32_t>& chain,
                              const Box& box, bool strict) {
    box_ = box;
    spans_ = spans;
    strict_ = strict;
    cells_.assign(static_cast<std::size_t>(box.sx) * box.sz * box.sy, Cell{});
    // The steps depend on this order. Border seeding must know the whole region to tell inside
    // from outside, the queue is filled from levels the border has already raised, and writing
    // comes last, so a failure in any earlier step leaves the world as it was.
    if (!gather(chain)) return std::nullopt;
    if (!seed_border()) return std::nullopt;
    fill_queue();
    if (!spread()) return std::nullopt;
    auto written = write_back();
    if (!written) fail(why_, "the write-back met a section the run did not read");
    return written;
  }

 private:
  // The block at p could not be read: says why.
  bool unreadable(IVec3 p) {
    std::string reason = unreadable_block(world_, p, p.y >= range_.min_y && p.y < range_.max_y, LightArray::Sky);
    // Guarantees that a failure carries some text even when no specific reason was found.
    if (reason.empty()) reason = fmt::format("the block {}, {}, {} cannot be read", p.x, p.y, p.z);
    return fail(why_, std::move(reason));
  }

  bool in_region(std::int64_t x, std::int64_t y, std::int64_t z) const {
    // Must come first, since the index of a position outside the box would point at another cell
    // or past the end.
    if (!box_.contains(x, y, z)) return false;
    // A box around several spans also holds cells that no span reaches. They stay uninitialized
    // and count as outside, so their stored light feeds the region like any other border.
    if (!strict_) return cells_[box_.index(x, y, z)].initialized;
    for (const Span& s : spans_) {
      const std::int32_t d = column_distance(x, z, s);
      if (d > kReach) continue;
      const Interval in = interval_at(s, d, range_);
      if (y >= in.bottom && y <= in.top) {
        if (!cells_[box_.index(x, y, z)].initialized) fatal("inside cells were initialized");
        return true;
      }
    }
    return false;
  }

  // Reads go through the cursor; the world is written only after the last read.
  bool chunk_usable(std::int32_t x, std::int32_t z) { return cursor_.usable(x, z); }

  std::optional<std::uint32_t> properties_index_at(IVec3 p) {
    // The margin cells below and above the build height hold no blocks, so they count as empty
    // without a section lookup.
    if (p.y < range_.min_y || p.y >= range_.max_y) return LightPropertiesTable::kEmpty;
    const Section* section = cursor_.section(p.x, p.y, p.z);
    if (section == nullptr || !section->states) return std::nullopt;
    return table_.index_of(world_, (*section->states)[Section::block_index(p.x, p.y, p.z)]);
  }

  std::optional<std::uint8_t> stored_sky_level(IVec3 p) {
    if (!chunk_usable(p.x, p.z)) return std::nullopt;
    const Section* section = cursor_.section(p.x, p.y, p.z);
    if (section == nullptr || !section->sky_light) return std::nullopt;
    return Section::nibble(*section->sky_light, p.x, p.y, p.z);
  }

  bool gather(const std::map<ColumnPos, std::int32_t>& chain) {
    std::vector<Interval> intervals;
    for (std::int64_t x = box_.x0; x < std::int64_t{box_.x0} + box_.sx; ++x) {
      for (std::int64_t z = box_.z0; z < std::int64_t{box_.z0} + box_.sz; ++z) {
        intervals.clear();
        for (const Span& s : spans_) {
          const std::int32_t d = column_distance(x, z, s);
          if (d <= kReach) intervals.push_back(interval_at(s, d, range_));
        }
        if (intervals.empty()) continue;  // no question, no chunk lookup
        std::sort(intervals.begin(), intervals.end(),
                  [](const Interval& a, const Interval& b) { return a.bottom < b.bottom; });
        std::vector<Interval> merged;
        for (const Interval& in : intervals) {
          // Intervals that overlap or touch are joined, 10 to 20 and 21 to 30 becoming 10 to 30.
          // Where spans overlap, this is what keeps a cell from being read and listed twice.
          if (!merged.empty() && std::int64_t{merged.back().top} + 1 >= in.bottom) {
            merged.back().top = std::max(merged.back().top, in.top);
          } else {
            merged.push_back(in);
          }
        }
        const auto cx = static_cast<std::int32_t>(x), cz = static_cast<std::int32_t>(z);
        const auto height = heights_(cx, cz);
        if (!height) return fail(why_, fmt::format("the column {}, {} cannot be measured", cx, cz));
        if (!valid_height(*height, range_)) {
          return fail(why_, fmt::format("the column {}, {} is {} high, outside the build height", cx, cz, *height));
        }
        // The height source must describe the world after all the changes. If it disagrees with
        // the last recorded height of a changed column, the starting levels would not match the
        // change list, so the run stops.
        if (const auto link = chain.find(ColumnPos{cx, cz}); link != chain.end() && link->second != *height) {
          return fail(why_, fmt::format("the column {}, {} is {} high where its last change left it {}", cx, cz,
                                        *height, link->second));
        }
        if (!chunk_usable(cx, cz)) return unreadable(IVec3{cx, merged.front().bottom, cz});
        for (const Interval& in : merged) {
          for (std::int64_t y = in.bottom; y <= in.top; ++y) {
            if (!read_cell(cx, static_cast<std::int32_t>(y), cz, *height)) {
              return unreadable(IVec3{cx, static_cast<std::int32_t>(y), cz});
            }
          }
        }
      }
    }
    return true;
  }

  // Answers false when the section, its sky light or, inside the build height, its block states or
  // the block's properties are missing. Margin cells need no states but must still have a
  // sky-light array.
  bool read_cell(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t height) {
    if (!box_.contains(x, y, z)) return false;
    const Section* section = cursor_.section(x, y, z);
    if (section == nullptr || !section->sky_light) return false;
    Cell& cell = cells_[box_.index(x, y, z)];
    cell.old_level = Section::nibble(*section->sky_light, x, y, z);
    if (y >= range_.min_y && y < range_.max_y) {
      if (!section->states) return false;
      cell.properties = table_.find(world_, (*section->states)[Section::block_index(x, y, z)]);
      if (cell.properties == LightPropertiesTable::kMissing) return false;
    } else {
      cell.properties = LightPropertiesTable::kEmpty;
    }
    // Old light is discarded rather than lowered step by step: cells at or above the height start
    // full and the rest start dark. With a height of 65, y 65 starts at kMaxLightLevel and y 64 at
    // 0, to be raised only by the border or by spreading.
    cell.new_level = height == kNoSkyHeight || y >= height ? kMaxLightLevel : 0;
    cell.initialized = true;
    inside_.push_back(box_.index(x, y, z));
    return true;
  }

  // Cells outside the region keep their stored levels and act as fixed sources. Without them,
  // light that enters from beyond the region would be lost.
  bool seed_border() {
    for (const std::size_t i : inside_) {
      Cell& cell = cells_[i];
      const IVec3 p = box_.position(i);
      for (std::size_t d = 0; d < kLightDirections; ++d) {
        const auto [nx, ny, nz] = wide_step(p, d);
        if (in_region(nx, ny, nz)) continue;
        if (ny < range_.outer_min_y) continue;  // nothing comes up from below the margin band
        std::uint32_t properties = LightPropertiesTable::kEmpty;
        std::uint8_t level = kMaxLightLevel;  // open sky above the margin band
        if (ny < range_.outer_max_y) {
          const auto n = light_step(p, d);
          if (!n) return fail(why_, fmt::format("the border of {}, {}, {} leaves the world", p.x, p.y, p.z));
          const auto index = properties_index_at(*n);
          const auto stored = stored_sky_level(*n);
          // An unknown neighbour fails the run, because treating it as dark would store levels
          // that are too low.
          if (!index || !stored) return unreadable(*n);
          properties = *index;
          level = *stored;
        }
        // The direction d points outward, from the region cell to the neighbour, while the light
        // comes the opposite way.
        take_border_level(table_, cell, properties, level, d);
      }
    }
    return true;
  }

  // Only cells that can raise a neighbour start in the queue.
  void fill_queue() {
    for (const std::size_t i : inside_) {
      const Cell& cell = cells_[i];
      // Each step costs light, so a cell at level 1 has nothing left to give.
      if (cell.new_level < 2) continue;
      const IVec3 p = box_.position(i);
      for (std::size_t d = 0; d < kLightDirections; ++d) {
        const auto [nx, ny, nz] = wide_step(p, d);
        if (!in_region(nx, ny, nz)) continue;
        const Cell& next = cells_[box_.index(nx, ny, nz)];
        if (pass_level(cell.new_level, table_[next.properties].opacity) <= next.new_level) continue;
        if (table_.blocks(cell.properties, next.properties, d)) continue;
        queue_.push(cell.new_level, i);
        // One neighbour that can be raised is enough to queue the cell, because spread tries all
        // directions again. Going on would queue it twice.
        break;
      }
    }
  }

  bool spread() {
    while (const auto top = queue_.pop()) {
      const auto [level, i] = *top;
      if (!cells_[i].initialized) return fail(why_, "the run spread from a cell it did not gather");
      // A cell raised after it was queued has a newer entry. If it was queued at 9 and then raised
      // to 12, the entry with 9 is stale and is skipped.
      if (cells_[i].new_level != level) continue;
      const IVec3 p = box_.position(i);
      for (std::size_t d = 0; d < kLightDirections; ++d) {
        const auto [nx, ny, nz] = wide_step(p, d);
        if (!in_region(nx, ny, nz)) continue;
        const std::size_t ni = box_.index(nx, ny, nz);
        // A raised neighbour is queued with its new level, so the light travels on until no offer
        // changes anything.
        if (offer_level(table_, cells_[i], cells_[ni], d, level)) queue_.push(cells_[ni].new_level, ni);
      }
    }
    return true;
  }

  // Every section written was read by the gathering, so the writes meet what they expect.
  std::optional<ChunkSet> write_back() {
    ChunkSet changed;
    std::array<std::uint8_t, kSectionLightBytes>* light = nullptr;  // the array last written
    ChunkPos light_chunk;
    std::int32_t light_y = 0;
    for (const std::size_t i : inside_) {
      const Cell& cell = cells_[i];
      // Unchanged cells are skipped, so a chunk whose levels all come out the same is neither made
      // private nor reported as changed.
      if (cell.new_level == cell.old_level) continue;
      const IVec3 p = box_.position(i);
      // Cells come in the order they were gathered, with y running fastest, so neighbours in the
      // list often share a section and the lookup is reused. The shift rounds down for negative y
      // too: -1 lies in section -1 and -17 in section -2.
      if (light == nullptr || chunk_of(p) != light_chunk || (p.y >> 4) != light_y) {
        const auto chunk_it = world_.chunks.find(chunk_of(p));
        if (chunk_it == world_.chunks.end() || !chunk_it->second) return std::nullopt;
        // Chunks may be shared with other copies of the world, so the chunk, the section and the
        // light array must each be made private before writing, or those copies would change as
        // well.
        Chunk& chunk = chunk_it->second.make_mut();
        const auto section_it = chunk.sections.find(static_cast<std::int8_t>(p.y >> 4));
        if (section_it == chunk.sections.end() || !section_it->second || !section_it->second->sky_light) {
          return std::nullopt;
        }
        light = &section_it->second.make_mut().sky_light.make_mut();
        light_chunk = chunk_of(p);
        light_y = p.y >> 4;
        changed.insert(light_chunk);
      }
      set_light_nibble(*light, p.x, p.y, p.z, cell.new_level);
    }
    return changed;
  }

  LoadedWorld& world_;
  const LightHeightRange& range_;
  const ColumnHeightSource& heights_;
  std::string* why_;
  ChunkCursor cursor_;
  LightPropertiesTable table_;
  Box box_;
  std::span<const Span> spans_;
  bool strict_ = false;
  std::vector<Cell> cells_;
  // Box indices of the gathered cells, without repeats, ordered by x, then z, then y.
  std::vector<std::size_t> inside_;
  LevelQueue queue_;
};

// Must be checked before kReach is added to or taken from a coordinate in 32 bits. At x =
// -2147483640, for example, 14 columns further lies below the smallest 32-bit value, so the change
// is refused.
bool near_the_limits(const SkyColumnChange& c) {
  return std::int64_t{c.x} - kReach < kI32Min || std::int64_t{c.x} + kReach > kI32Max ||
         std::int64_t{c.z} - kReach < kI32Min || std::int64_t{c.z} + kReach > kI32Max;
}

std::optional<ChunkSet> propagate_single(LoadedWorld& world, const LightHeightRange& range,
                                         const SkyColumnChange& change, const ColumnHeightSource& heights,
                                         std::string* why) {
  const Span span = span_of(change, range);
  // The interval at distance 0 is the tallest of the diamond, so a box of this height holds the
  // whole region.
  const Interval extent = interval_at(span, 0, range);
  if (extent.bottom > extent.top || near_the_limits(change)) {
    fail(why, fmt::format("the change at {}, {}, {} has no room for its region", change.x, change.y, change.z));
    return std::nullopt;
  }
  const Box box{change.x - kReach, change.z - kReach, extent.bottom,
                2 * kReach + 1,    2 * kReach + 1,    extent.top - extent.bottom + 1};
  const std::map<ColumnPos, std::int32_t> chain = {{ColumnPos{change.x, change.z}, change.new_height}};
  // Strict mode suits this case: with a single span, testing a cell against the diamond is cheap.
  return Run(world, range, heights, why).run(std::span(&span, 1), chain, box, true);
}

// Groups the spans by following chains of near pairs, so two distant spans share a cluster when
// others link them. Every span is compared with every other in the worst case, and each ends up in
// exactly one cluster.
std::vector<std::vector<std::size_t>> clusters_of(const std::vector<Span>& spans) {
  std::vector<bool> taken(spans.size(), false);
  std::vector<std::vector<std::size_t>> clusters;
  const auto near = [](const Span& a, const Span& b) {
    // Changes of one column must stay together whatever their vertical gap. Apart, the earlier
    // ones would end at a height that the source no longer gives, and gather would refuse them.
    if (a.x == b.x && a.z == b.z) return true;
    // The empty space between the two spans, or 0 when they overlap: 60 to 70 and 80 to 90 are 10
    // apart.
    const std::int64_t gap = std::max<std::int64_t>({0, std::int64_t{b.low} - a.high, std::int64_t{a.low} - b.high});
    return std::abs(std::int64_t{a.x} - b.x) + std::abs(std::int64_t{a.z} - b.z) + gap < kClusterDistance;
  };
  for (std::size_t first = 0; first < spans.size(); ++first) {
    if (taken[first]) continue;
    std::vector<std::size_t> members{first};
    taken[first] = true;
    // members grows while it is walked, which is how the neighbours of newly added spans are
    // found.
    for (std::size_t k = 0; k < members.size(); ++k) {
      for (std::size_t other = 0; other < spans.size(); ++other) {
        if (!taken[other] && near(spans[members[k]], spans[other])) {
          taken[other] = true;
          members.push_back(other);
        }
      }
    }
    // Members were found in order of nearness. Sorting restores the order of the change list,
    // which the chain check of the nested propagate call relies on.
    std::sort(members.begin(), members.end());
    clusters.push_back(std::move(members));
  }
  return clusters;
}

}  // namespace

// Changes must be given oldest first, with heights answering for the world after the last one. On
// success the result names the chunks whose sky light changed, which may be none.
std::optional<ChunkSet> propagate(LoadedWorld& world, const LightHeightRange& range,
                                  std::span<const SkyColumnChange> changes, const ColumnHeightSource& heights,
                                  std::string* why) {
  if (changes.empty()) return ChunkSet{};
  for (const SkyColumnChange& c : changes) {
    if (c.y < range.min_y || c.y >= range.max_y || !valid_height(c.old_height, range) ||
        !valid_height(c.new_height, range)) {
      fail(why, fmt::format("the change at {}, {}, {} lies outside the build height", c.x, c.y, c.z));
      return std::nullopt;
    }
  }
  if (changes.size() == 1) return propagate_single(world, range, changes.front(), heights, why);

  // Several changes in one column must follow each other.
  std::map<ColumnPos, std::int32_t> chain;
  for (const SkyColumnChange& c : changes) {
    const auto [it, fresh] = chain.try_emplace(ColumnPos{c.x, c.z}, c.new_height);
    if (!fresh) {
      // Each change must start at the height the previous one left. 64 to 70 followed by 70 to 68
      // is accepted and leaves 68 in the chain; 64 to 70 followed by 71 to 68 is refused.
      if (it->second != c.old_height) {
        fail(why, fmt::format("the changes of column {}, {} do not follow each other", c.x, c.z));
        return std::nullopt;
      }
      it->second = c.new_height;
    }
  }
  std::vector<Span> spans;
  std::int64_t x_low = kI32Max, x_high = kI32Min, z_low = kI32Max, z_high = kI32Min;
  std::int32_t y_low = std::numeric_limits<std::int32_t>::max(), y_high = std::numeric_limits<std::int32_t>::min();
  std::uint64_t estimate = 0;
  for (const SkyColumnChange& c : changes) {
    if (near_the_limits(c)) {
      fail(why, fmt::format("the change at {}, {}, {} has no room for its region", c.x, c.y, c.z));
      return std::nullopt;
    }
    const Span s = span_of(c, range);
    spans.push_back(s);
    const Interval extent = interval_at(s, 0, range);
    x_low = std::min<std::int64_t>(x_low, c.x - kReach);
    x_high = std::max<std::int64_t>(x_high, c.x + kReach);
    z_low = std::min<std::int64_t>(z_low, c.z - kReach);
    z_high = std::max<std::int64_t>(z_high, c.z + kReach);
    y_low = std::min(y_low, extent.bottom);
    y_high = std::max(y_high, extent.top);
    // Counts the levels of the tallest interval to estimate the cells this change needs by itself,
    // for comparison with the shared box.
    const std::uint64_t levels = static_cast<std::uint64_t>(std::int64_t{extent.top} - extent.bottom + 1);
    std::uint64_t part = 0;
    if (__builtin_mul_overflow(kCellsPerSpanLevel, levels, &part) ||
        __builtin_add_overflow(estimate, part, &estimate)) {
      // Sticks at the maximum instead of wrapping, since a small wrapped value would make the box
      // look wasteful.
      estimate = std::numeric_limits<std::uint64_t>::max();
    }
  }
  // The shared box can be mostly empty. Changes at x 0 and x 100 with the same z need 129 * 29 =
  // 3741 columns, though two diamonds of 421 columns cover only 842 of them.
  const auto sx = static_cast<std::uint64_t>(x_high - x_low + 1), sz = static_cast<std::uint64_t>(z_high - z_low + 1);
  const auto sy = static_cast<std::uint64_t>(std::int64_t{y_high} - y_low + 1);
  std::uint64_t cells = 0;
  const bool overflowed = __builtin_mul_overflow(sx, sz, &cells) || __builtin_mul_overflow(cells, sy, &cells);
  // Doubling an estimate above half the maximum would overflow, and no cell count could exceed
  // twice such a value anyway, so the answer is false.
  const bool twice_estimate = estimate > std::numeric_limits<std::uint64_t>::max() / 2 ? false : cells > 2 * estimate;
  // Splitting is tried when the box is too large to allocate, or when a few changes would leave a
  // large box more than twice the size of the estimate.
  const bool split = overflowed || cells > kMaxBoxCells ||
                     (changes.size() <= kSparseChangeLimit && cells > kSparseBoxCells && twice_estimate);
  const bool dense_fits = !overflowed && cells <= kMaxBoxCells;
  const auto clusters = split ? clusters_of(spans) : std::vector<std::vector<std::size_t>>{};
  // A single cluster cannot be divided further, so it uses the shared box if that fits and fails
  // otherwise.
  if (clusters.size() < 2) {
    if (!dense_fits) {
      fail(why, fmt::format("{} changes need a box of more than {} cells", changes.size(), kMaxBoxCells));
      return std::nullopt;
    }
    const Box box{static_cast<std::int32_t>(x_low), static_cast<std::int32_t>(z_low), y_low,
                  static_cast<std::int32_t>(sx),    static_cast<std::int32_t>(sz),    static_cast<std::int32_t>(sy)};
    return Run(world, range, heights, why).run(spans, chain, box, false);
  }
  // Each cluster on a copy of the world that shares its chunks; the caller's world changes only
  // when every cluster succeeded.
  LoadedWorld copy = world;
  ChunkSet changed;
  for (const std::vector<std::size_t>& cluster : clusters) {
    std::vector<SkyColumnChange> part;
    for (const std::size_t i : cluster) part.push_back(changes[i]);
    // A cluster is smaller than the full list and forms a single cluster again when regrouped, so
    // the recursion goes no deeper than this. Later clusters read the light that earlier ones
    // wrote to the copy.
    const auto result = propagate(copy, range, part, heights, why);
    if (!result) return std::nullopt;
    changed.insert(result->begin(), result->end());
  }
  world = std::move(copy);
  return changed;
}

}  // namespace loam::sky_propagation
