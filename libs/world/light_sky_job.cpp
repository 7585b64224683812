/*
 * Relights a world's sky light after a batch of block changes, working on copies and returning the
 * new world, the changed chunks, the followed column heights and the positions left unlit. The
 * changes are undone to recover the world before them and redone one by one while the heights
 * follow; sky light arrays missing near them are then seeded from the earlier state, and
 * propagation runs last, on the world after the changes. If the batch fails as a whole, positions
 * are tried singly to find those to leave out. Heights are measured on demand into a column map,
 * so each attempt begins with its own copy of the job's map.
 */
#include "world/light_sky_job.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace loam {
namespace {

constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
// Sections are seeded within this many blocks of a change, one more than light can travel.
constexpr std::int32_t kSeedReach = 15;
// Uniform fills look at 256 columns by block coordinates, which must stay in range.
constexpr std::int32_t kSeedChunkLimit = 1 << 27;

bool fits_i8(std::int64_t v) { return v >= -128 && v <= 127; }
// Clamps instead of wrapping, so a y range computed near the 32-bit ends stays ordered.
std::int32_t saturate(std::int64_t v) { return static_cast<std::int32_t>(std::clamp(v, kI32Min, kI32Max)); }

// max_y itself is allowed: it is the height of a column whose top block stops the light.
bool valid_height(std::int32_t h, const LightHeightRange& range) {
  return h == kNoSkyHeight || (h >= range.min_y && h <= range.max_y);
}

// A byte holds two four-bit levels, so 0xFF is level 15 in both cells and 0x00 is dark in both.
SkyLightArray filled(std::uint8_t byte) { return SkyLightArray::uniform(byte); }

// One run of the seeding: the sections to look at, their classes, and what was seeded so far.
class Seeder {
 public:
  Seeder(LoadedWorld& before, const LoadedWorld& base, const LightHeightRange& range, SkyColumnMap& columns,
         ColumnContext& context)
      : before_(before), base_(base), range_(range), columns_(columns), context_(context) {}

  // Results gather in `seeded_` and reach the world in install, after the last decision, so decide
  // can tell arrays the world already had from those made in this run.
  std::set<ChunkPos> run(std::span<const SkyColumnChange> changes) {
    std::vector<SectionKey> keys = keys_near(changes);
    // Higher sections first in each section column, so that a seeded section can be extended below.
    std::sort(keys.begin(), keys.end(), [](const SectionKey& a, const SectionKey& b) {
      const auto [ax, az, ay] = a;
      const auto [bx, bz, by] = b;
      return std::tie(ax, az, by) < std::tie(bx, bz, ay);
    });
    for (const SectionKey& key : keys) {
      if (auto array = decide(key)) seeded_.insert_or_assign(key, std::move(*array));
    }
    return install();
  }

 private:
  // Collects the sections around each change. A change outside the build height, with an
  // impossible height or too near the 32-bit edge adds none; the set drops sections that several
  // changes share.
  std::vector<SectionKey> keys_near(std::span<const SkyColumnChange> changes) const {
    std::set<SectionKey> keys;
    for (const SkyColumnChange& c : changes) {
      if (c.y < range_.min_y || c.y >= range_.max_y) continue;
      if (!valid_height(c.old_height, range_) || !valid_height(c.new_height, range_)) continue;
      std::int32_t low = c.y, high = c.y;
      // A moved height changes the light of the whole shaft between its old and new value. For a
      // change at y 70 that lifts the height from 64 to 71, the span is 64 to 71, with the reach
      // 49 to 86, thus sections 3 to 5.
      if (c.old_height != c.new_height) {
        const auto as_is = [&](std::int32_t h) { return h == kNoSkyHeight ? range_.outer_min_y : h; };
        low = std::min({c.y, as_is(c.old_height), as_is(c.new_height)});
        high = std::max({c.y, as_is(c.old_height), as_is(c.new_height)});
      }
      // The loops below add and subtract the reach in 32 bits, so a change where that would
      // overflow is passed over.
      if (std::int64_t{c.x} - kSeedReach < kI32Min || std::int64_t{c.x} + kSeedReach > kI32Max ||
          std::int64_t{c.z} - kSeedReach < kI32Min || std::int64_t{c.z} + kSeedReach > kI32Max) {
        continue;
      }
      const std::int32_t bottom = std::max(saturate(std::int64_t{low} - kSeedReach), range_.outer_min_y);
      const std::int32_t top = std::min(saturate(std::int64_t{high} + kSeedReach), range_.outer_max_y - 1);
      // The reach can touch two or three chunks along an axis: x 16 covers 1 to 31, chunks 0 and
      // 1, while x 20 covers 5 to 35, chunks 0 to 2.
      for (std::int32_t sx = (c.x - kSeedReach) >> 4; sx <= (c.x + kSeedReach) >> 4; ++sx) {
        for (std::int32_t sz = (c.z - kSeedReach) >> 4; sz <= (c.z + kSeedReach) >> 4; ++sz) {
          for (std::int32_t sy = bottom >> 4; sy <= top >> 4; ++sy) keys.insert({sx, sz, sy});
        }
      }
    }
    return {keys.begin(), keys.end()};
  }

  // Classes are kept for the run, as neighbouring sections ask for the same ones again. The
  // coordinates are narrowed here, so callers must have checked that they fit in 32 bits.
  SectionClass section_class(std::int64_t sx, std::int64_t sz, std::int64_t sy) {
    const SectionKey key{static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sz), static_cast<std::int32_t>(sy)};
    auto it = classes_.find(key);
    if (it == classes_.end()) {
      it = classes_
               .emplace(key, sky_light::classify_section(base_, range_, std::get<0>(key), std::get<1>(key),
                                                         std::get<2>(key)))
               .first;
    }
    return it->second;
  }

  // Whether the section itself or the one below or above holds a block other than air.
  bool near_occupied(std::int32_t sx, std::int32_t sz, std::int64_t sy) {
    // An Unknown section does not count as occupied here; decide looks for those itself before it
    // extends light.
    for (const std::int64_t y : {sy - 1, sy, sy + 1}) {
      if (fits_i32(y) && section_class(sx, sz, y) == SectionClass::Occupied) return true;
    }
    return false;
  }

  static bool fits_i32(std::int64_t v) { return v >= kI32Min && v <= kI32Max; }

  const Section* before_section(std::int32_t sx, std::int32_t sz, std::int64_t sy) const {
    if (!fits_i8(sy)) return nullptr;
    const auto chunk = before_.chunks.find(ChunkPos{sx, sz});
    if (chunk == before_.chunks.end() || !chunk->second) return nullptr;
    const auto section = chunk->second->sections.find(static_cast<std::int8_t>(sy));
    return section != chunk->second->sections.end() ? section->second.get() : nullptr;
  }

  // Gives the array to seed for one section, or none to leave it alone. Away from blocks it first
  // tries to carry light down from the section above, then a uniform fill; next to blocks just the
  // dark fill is possible.
  std::optional<SkyLightArray> decide(const SectionKey& key) {
    const auto [sx, sz, sy] = key;
    const auto chunk = before_.chunks.find(ChunkPos{sx, sz});
    if (chunk == before_.chunks.end() || !chunk->second) return std::nullopt;
    const Chunk& c = *chunk->second;
    // A chunk that is not full or whose light is off is not seeded, nor is a section y that cannot
    // be a key of the section map.
    if (c.pos != ChunkPos{sx, sz} || !c.is_full() || !c.light_on || !fits_i8(sy)) return std::nullopt;
    const Section* section = before_section(sx, sz, sy);
    if (section != nullptr && section->sky_light) return std::nullopt;
    const bool in_build = sy >= (range_.min_y >> 4) && sy < (range_.max_y >> 4);
    // Inside the build height a section without blocks is left alone; outside it, the section may
    // be absent and install then creates it.
    if (in_build && (section == nullptr || !section->states)) return std::nullopt;

    const bool near = near_occupied(sx, sz, sy);
    std::optional<SkyLightArray> candidate;
    if (!near) {
      bool unknown = false;
      // All 27 sections of the surrounding cube are checked, diagonals included. One occupied or
      // unknown section is enough to give up, since light might then come in from the side.
      for (std::int64_t dx = -1; dx <= 1; ++dx) {
        for (std::int64_t dz = -1; dz <= 1; ++dz) {
          for (std::int64_t dy = -1; dy <= 1; ++dy) {
            if (!fits_i32(sx + dx) || !fits_i32(sz + dz) || !fits_i32(sy + dy)) continue;
            const SectionClass k = section_class(sx + dx, sz + dz, sy + dy);
            if (k == SectionClass::Occupied) return std::nullopt;
            unknown = unknown || k == SectionClass::Unknown;
          }
        }
      }
      if (unknown) return std::nullopt;
      const SkyLightArray* source = nullptr;
      // An array seeded in this run is preferred, which works because higher sections were decided
      // first. Otherwise the world's own array above is used, but just if blocks are near that
      // section; as sy and sy + 1 hold none here, they must be in sy + 2.
      if (const auto above = seeded_.find({sx, sz, sy + 1}); above != seeded_.end()) {
        source = &above->second;
      } else if (fits_i8(std::int64_t{sy} + 1) && near_occupied(sx, sz, std::int64_t{sy} + 1)) {
        const Section* upper = before_section(sx, sz, std::int64_t{sy} + 1);
        if (upper != nullptr && upper->sky_light) source = &upper->sky_light;
      }
      if (source != nullptr) candidate = sky_light::extend_bottom_layer(*source);
    }
    // An empty or rejected candidate comes back as none, and the uniform fill gets its turn.
    if (auto checked = sky_light::check_extended_section(candidate, key, range_, columns_, context_)) return checked;
    return uniform_fill(key, near);
  }

  std::optional<SkyLightArray> uniform_fill(const SectionKey& key, bool near) {
    const auto [sx, sz, sy] = key;
    const std::int64_t y0 = std::int64_t{sy} * 16;
    // A section wholly above the build height with no blocks near is open sky, so no column needs
    // measuring.
    if (y0 >= range_.max_y && !near) return filled(0xFF);
    // At the last allowed chunk, 2^27 - 1, the highest block coordinate is 2^31 - 1, which still
    // fits in 32 bits.
    if (sx < -kSeedChunkLimit || sx >= kSeedChunkLimit || sz < -kSeedChunkLimit || sz >= kSeedChunkLimit) {
      return std::nullopt;
    }
    bool all_lit = true, all_dark = true;
    for (std::int32_t i = 0; i < 16; ++i) {
      for (std::int32_t j = 0; j < 16; ++j) {
        const auto column = sky_column_cached(columns_, context_, sx * 16 + i, sz * 16 + j);
        if (!column || !valid_height(column->height, range_)) return std::nullopt;
        const std::int32_t h = column->height;
        // For section 4, y 64 to 79, a height of 64 or less, or none, means lit all through, and
        // 80 or more means dark all through. A height of 70 is neither and ends the search.
        all_lit = all_lit && (h == kNoSkyHeight || h <= y0);
        all_dark = all_dark && h != kNoSkyHeight && h > y0 + 15;
        if (!all_lit && !all_dark) return std::nullopt;
      }
    }
    if (!near && all_lit) return filled(0xFF);
    if (near && all_dark) return filled(0x00);
    return std::nullopt;
  }

  // Writes the seeded arrays into the world and returns the chunks that received one. The arrays
  // are moved out of `seeded_`, so this can run once per Seeder.
  std::set<ChunkPos> install() {
    std::set<ChunkPos> result;
    for (auto& [key, array] : seeded_) {
      const auto [sx, sz, sy] = key;
      const auto chunk_it = before_.chunks.find(ChunkPos{sx, sz});
      if (chunk_it == before_.chunks.end() || !chunk_it->second) continue;
      Chunk& chunk = chunk_it->second.make_mut();
      // The narrowing is lossless, as decide seeds no section outside -128 to 127. The lookup adds
      // an empty handle for an absent section, which must be filled before it is read.
      auto& handle = chunk.sections[static_cast<std::int8_t>(sy)];
      if (!handle) handle = Shared<Section>::make();
      if (handle->sky_light) continue;
      handle.make_mut().sky_light = std::move(array);
      result.insert(ChunkPos{sx, sz});
    }
    return result;
  }

  // Supplies the arrays that already exist and receives the seeded ones, while block classes and
  // column heights come from `base_` and the context.
  LoadedWorld& before_;
  const LoadedWorld& base_;
  const LightHeightRange& range_;
  SkyColumnMap& columns_;
  ColumnContext& context_;
  std::map<SectionKey, SectionClass> classes_;
  std::map<SectionKey, SkyLightArray> seeded_;
};

// The relit world and the chunks whose sky light it changed.
struct Relit {
  LoadedWorld world;
  std::set<ChunkPos> changed;
};

// Relights the changes on `world`, following their columns in `columns`; none when it fails, with
// `why` saying why (`columns` is then left half followed, for the caller to drop).
std::optional<Relit> relight_changes(const LoadedWorld& world, std::span<const DirtyBlockChange> dirty,
                                     const LightHeightRange& range, const ChunkSnapshots& snapshots,
                                     SkyColumnMap& columns, std::string& why) {
  const auto fail = [&why](std::string reason) {
    why = std::move(reason);
    return std::nullopt;
  };
  // Undo the changes, newest first, to get the world as it was before them.
  LoadedWorld after = world;
  // Newest first matters when one place changed twice: for A to B and then B to C, the world must
  // show C, then B, and ends at A. The check against new_state breaks that chain as soon as the
  // world differs.
  for (auto it = dirty.rbegin(); it != dirty.rend(); ++it) {
    if (!it->old_state)
      return fail(fmt::format("the state before the change at {}, {}, {} is not known", it->x, it->y, it->z));
    if (after.block_state_at(it->x, it->y, it->z) != it->new_state)
      return fail(fmt::format("the world no longer holds the change at {}, {}, {}", it->x, it->y, it->z));
    if (*it->old_state >= after.block_states.size() || !after.set_block_state(it->x, it->y, it->z, *it->old_state))
      return fail(fmt::format("the change at {}, {}, {} cannot be undone", it->x, it->y, it->z));
  }
  LoadedWorld before = after;
  // Seeding describes the light before the changes, so it needs the heights from before `columns`
  // is moved along with them.
  SkyColumnMap start_columns = columns;
  LoadedWorld base = after;
  // A snapshot replaces a chunk the world has; one for an absent chunk is ignored.
  for (const auto& [pos, snapshot] : snapshots) {
    if (const auto it = base.chunks.find(pos); it != base.chunks.end()) it->second = snapshot;
  }
  // The context keeps a pointer to `base`, so `base` must stay in place and unchanged while
  // columns are measured.
  ColumnContext context{&base, range, true};

  // Redo them, oldest first, following each column's height.
  std::vector<SkyColumnChange> changes;
  for (const DirtyBlockChange& c : dirty) {
    const BlockState* new_state = after.state(c.new_state);
    // old_state may be dereferenced below, because the undo loop has already refused changes
    // without one.
    if (after.block_state_at(c.x, c.y, c.z) != c.old_state || new_state == nullptr ||
        !after.set_block_state(c.x, c.y, c.z, c.new_state)) {
      return fail(fmt::format("the change at {}, {}, {} cannot be redone", c.x, c.y, c.z));
    }
    const bool differ = light::sky_light_properties_differ(after.state(*c.old_state), after.traits(*c.old_state),
                                                           *new_state, after.traits(c.new_state));
    auto column = columns.find(ColumnPos{c.x, c.z});
    if (column == columns.end()) {
      // Measured on `base`, so the column starts from its height before the changes, the same
      // point at which a height already in the map must stand.
      const auto computed = sky_light::compute_column_height(context, c.x, c.z);
      if (!computed) return fail(fmt::format("the column {}, {} cannot be measured: {}", c.x, c.z, context.failure));
      column = columns.emplace(ColumnPos{c.x, c.z}, *computed).first;
    }
    const std::int32_t h0 = column->second.height;
    std::string undecided;
    // Called after each single write and before the next one, since the update accounts for one
    // changed block at a time.
    if (sky_light::update_column_height(column->second, after, c.y, &undecided) == ColumnUpdate::Undecided) {
      return fail(fmt::format("the column {}, {} cannot follow the change at y {}: {}", c.x, c.z, c.y, undecided));
    }
    const std::int32_t h1 = column->second.height;
    // A change that moves no height and alters neither opacity nor faces, such as one of emission
    // alone, needs no sky light work.
    if (h0 != h1 || differ) changes.push_back(SkyColumnChange{c.x, c.y, c.z, h0, h1});
  }

  // Must come before propagation, which works on `after` and should find the earlier light there
  // to adjust.
  std::set<ChunkPos> changed = sky_light::seed_missing_sections(before, base, range, changes, start_columns, context);
  // Seeded arrays move into the after copy where it has none.
  for (const ChunkPos& pos : changed) {
    const auto from = before.chunks.find(pos);
    const auto to = after.chunks.find(pos);
    if (from == before.chunks.end() || to == after.chunks.end()) continue;
    Chunk& target = to->second.make_mut();
    for (const auto& [sy, section] : from->second->sections) {
      if (!section || !section->sky_light) continue;
      auto& handle = target.sections[sy];
      if (!handle) handle = Shared<Section>::make();
      // An array that `after` already has is kept; just the gaps are filled.
      if (!handle->sky_light) handle.make_mut().sky_light = section->sky_light;
    }
  }

  std::string unmeasured;  // why the column the propagation asked for last could not be measured
  // Propagation sees the followed heights for changed columns; others are measured on `base` when
  // first asked for and kept in `columns`.
  const ColumnHeightSource heights = [&](std::int32_t x, std::int32_t z) {
    auto height = sky_column_height_cached(columns, context, x, z);
    if (!height) unmeasured = context.failure;
    return height;
  };
  std::string unlit;
  const auto relit = sky_propagation::propagate(after, range, changes, heights, &unlit);
  if (!relit) return fail(unmeasured.empty() ? std::move(unlit) : fmt::format("{}: {}", unlit, unmeasured));
  changed.insert(relit->begin(), relit->end());
  return Relit{std::move(after), std::move(changed)};
}

// The changes made at `at`, or everywhere else, in their order.
std::vector<DirtyBlockChange> changes_at(std::span<const DirtyBlockChange> dirty, const std::set<IVec3>& at,
                                         bool inside) {
  // Keeping the order is essential, as changes at one position can be undone and redone in
  // sequence alone.
  std::vector<DirtyBlockChange> kept;
  for (const DirtyBlockChange& c : dirty) {
    if (at.contains(IVec3{c.x, c.y, c.z}) == inside) kept.push_back(c);
  }
  return kept;
}

// The job's work; none when it fails, with `why` saying why. When the changes cannot be lit together,
// each position's changes are tried on their own: a position whose changes cannot be lit even then is
// left out (its changes are kept whole, so the others undo and redo as before) and the rest are lit
// without it. A change that can never be lit thus darkens its own place only.
std::optional<SkyLightResult::Finished> run_job(SkyLightJob& job, std::string& why) {
  std::set<ColumnPos> tracked;
  for (const auto& [pos, column] : job.columns) tracked.insert(pos);
  for (const DirtyBlockChange& c : job.dirty) tracked.insert(ColumnPos{c.x, c.z});
  const auto finish = [&](std::optional<Relit> relit, SkyColumnMap columns, std::vector<UnlitChanges> unlit) {
    // Columns measured along the way for seeding and propagation are dropped here, so the returned
    // map holds no column beyond those the job brought and those that changed.
    std::erase_if(columns, [&](const auto& entry) { return !tracked.contains(entry.first); });
    return SkyLightResult::Finished{std::move(relit->world), std::move(relit->changed), std::move(columns),
                                    std::move(unlit)};
  };
  // A copy, because a failed attempt leaves its map half followed and the later attempts need the
  // job's heights again.
  SkyColumnMap columns = job.columns;
  std::optional<Relit> relit = relight_changes(*job.world, job.dirty, job.range, job.chunk_snapshots, columns, why);
  if (relit) return finish(std::move(relit), std::move(columns), {});

  std::vector<IVec3> positions;
  // Repeated changes at one position are tried as a unit, so it is listed once, in the order of
  // first appearance.
  for (const DirtyBlockChange& c : job.dirty) {
    const IVec3 at{c.x, c.y, c.z};
    if (std::find(positions.begin(), positions.end(), at) == positions.end()) positions.push_back(at);
  }
  // Each position costs a relight of its own, so a large batch gives up here, with `why` still
  // telling what failed for the whole.
  if (positions.size() > kMaxIsolatedPositions) return std::nullopt;
  std::vector<UnlitChanges> unlit;
  std::set<IVec3> left_out;
  for (const IVec3& at : positions) {
    const std::vector<DirtyBlockChange> alone = changes_at(job.dirty, {at}, true);
    // The single attempts serve as tests: their worlds and heights are thrown away, and just the
    // reason of a failure is kept.
    SkyColumnMap scratch = job.columns;
    std::string reason;
    if (!relight_changes(*job.world, alone, job.range, job.chunk_snapshots, scratch, reason)) {
      unlit.push_back(UnlitChanges{at, std::move(reason)});
      left_out.insert(at);
    }
  }
  // Every position can be lit by itself: only together they fail, and none can be told apart.
  if (left_out.empty()) return std::nullopt;
  const std::vector<DirtyBlockChange> rest = changes_at(job.dirty, left_out, false);
  // Starts again from the job's heights, as the first attempt has already altered `columns`.
  columns = job.columns;
  if (rest.empty()) {
    // With no change left to light, the world goes back as it came, with no chunk marked as
    // changed.
    relit = Relit{*job.world, {}};
  } else {
    relit = relight_changes(*job.world, rest, job.range, job.chunk_snapshots, columns, why);
    if (!relit) return std::nullopt;
  }
  return finish(std::move(relit), std::move(columns), std::move(unlit));
}

}  // namespace

// Successful measurements are stored; a failed one is not, so asking again measures again, and the
// context's `failure` holds the reason.
std::optional<SkyColumn> sky_column_cached(SkyColumnMap& columns, ColumnContext& context, std::int32_t x,
                                           std::int32_t z) {
  if (const auto it = columns.find(ColumnPos{x, z}); it != columns.end()) return it->second;
  const auto computed = sky_light::compute_column_height(context, x, z);
  if (computed) columns.emplace(ColumnPos{x, z}, *computed);
  return computed;
}

// No value means the column could not be measured, which differs from kNoSkyHeight, a measured
// column in which nothing stops the light.
std::optional<std::int32_t> sky_column_height_cached(SkyColumnMap& columns, ColumnContext& context, std::int32_t x,
                                                     std::int32_t z) {
  const auto column = sky_column_cached(columns, context, x, z);
  if (!column) return std::nullopt;
  return column->height;
}

// Takes the job by value, so the thread owns what it works on. One result is sent whether the work
// succeeded or not, with the job's epoch passed back unchanged.
void sky_light_thread_main(SkyLightJob job) {
  std::string why;
  std::optional<SkyLightResult::Finished> finished = run_job(job, why);
  SkyLightResult result{std::move(finished), job.epoch, std::move(why)};
  // A receiver that is gone (the tracker dropped the job) makes this fail; the result goes with it.
  job.sender.send(std::move(result));
}

namespace sky_light {

std::set<ChunkPos> seed_missing_sections(LoadedWorld& before, const LoadedWorld& base, const LightHeightRange& range,
                                         std::span<const SkyColumnChange> changes, SkyColumnMap& columns,
                                         ColumnContext& context) {
  return Seeder(before, base, range, columns, context).run(changes);
}

// The first 128 bytes are the bottom layer, 256 cells of four bits. Repeating them 16 times gives
// 2048 bytes in which each column of cells has one level from top to bottom.
SkyLightArray extend_bottom_layer(const SkyLightArray& source) {
  const auto& from = *source;
  return SkyLightArray::build([&](auto& to) {
    for (std::size_t layer = 0; layer < 16; ++layer) std::copy_n(from.begin(), 128, to.begin() + layer * 128);
  });
}

// Accepts an extended array if it agrees with the heights of all 256 columns. It reads just the
// lowest layer, which is enough because extend_bottom_layer makes the layers equal.
std::optional<SkyLightArray> check_extended_section(const std::optional<SkyLightArray>& candidate, SectionKey key,
                                                    const LightHeightRange& range, const SkyColumnMap& columns,
                                                    ColumnContext& context) {
  if (!candidate) return std::nullopt;
  const auto [sx, sz, sy] = key;
  const std::int64_t y0 = std::int64_t{sy} * 16;
  const auto& light = **candidate;
  for (std::int32_t dz = 0; dz < 16; ++dz) {
    for (std::int32_t dx = 0; dx < 16; ++dx) {
      const std::int64_t x = std::int64_t{sx} * 16 + dx, z = std::int64_t{sz} * 16 + dz;
      if (x < kI32Min || x > kI32Max || z < kI32Min || z > kI32Max) return std::nullopt;
      const ColumnPos pos{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)};
      std::int32_t g = kNoSkyHeight;
      if (const auto it = columns.find(pos); it != columns.end()) {
        g = it->second.height;
      } else {
        // `columns` is constant here, so a height measured for this check is not stored, unlike in
        // sky_column_cached.
        const auto computed = compute_column_height(context, pos.x, pos.z);
        if (!computed) return std::nullopt;
        g = computed->height;
      }
      if (!valid_height(g, range)) return std::nullopt;
      const std::size_t cell = static_cast<std::size_t>(dz * 16 + dx);
      // Even cells sit in the low four bits and odd ones in the high four: dz 2, dx 3 is cell 35,
      // the high half of byte 17.
      const std::uint8_t level = (cell & 1) ? light[cell / 2] >> 4 : light[cell / 2] & 0x0F;
      // For y0 64, a height of 80 demands a level below 15, a height of 70 rejects the array since
      // one level per column cannot fit it, and a height of 64 or none demands exactly 15.
      if (g != kNoSkyHeight && g > y0 + 15) {
        if (level == 15) return std::nullopt;  // shaded above the section
      } else if (g != kNoSkyHeight && g > y0) {
        return std::nullopt;  // the height cuts through the section
      } else if (level != 15) {
        return std::nullopt;
      }
    }
  }
  return candidate;
}

}  // namespace sky_light
}  // namespace loam
