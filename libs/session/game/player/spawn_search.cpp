/*
 * Finds where a player stands at the world spawn, in small steps spread over many calls. A set-up
 * picks the origin and a random start, then the search tries columns round the origin and, if none
 * will do, moves up and down at the origin itself. Its state lives in a cache that is resumed,
 * restarted or held back according to two world change counters and a reset count. Each column is
 * judged by heightmaps, block shapes and saved entities. Errors keep a missing chunk apart from
 * other failures, so that the caller can load it and ask again.
 */
#include "session/game/player/spawn_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/random.h"
#include "core/uniquifier_seed.h"
#include "session/blocks/changes/block_reads.h"
#include "session/entities/world_border.h"
#include "session/game/player/spawn_obstruction.h"
#include "session/game/state/restore.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

constexpr std::int32_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kI32Min = std::numeric_limits<std::int32_t>::min();
// This is 1.8 rounded to float and widened to double, so slightly less than 1.8.
constexpr double kStandingHeight = 1.7999999523162842;
// Used in two ways: it widens the range of cells looked at, and it shrinks shapes that are not a
// single full cube.
constexpr double kCellMargin = 1e-7;
constexpr std::int32_t kMaxColumnScan = 4096;

// NaN fails both comparisons, so it is refused along with values out of range.
bool fits_i32(double v) { return v >= kI32Min && v <= kI32Max; }

// Equal edges pass here, but then no point is inside, and the search moves to the border's centre.
bool ordered_and_finite(const BorderBounds& b) {
  return std::isfinite(b.min_x) && std::isfinite(b.max_x) && std::isfinite(b.min_z) && std::isfinite(b.max_z) &&
         b.min_x <= b.max_x && b.min_z <= b.max_z;
}

// The minimum edges belong to the area and the maximum edges do not.
bool inside(const BorderBounds& b, double x, double z) {
  return b.min_x <= x && x < b.max_x && b.min_z <= z && z < b.max_z;
}

bool is_full_cube(const ShapeBox& b) {
  return b.min_x == 0 && b.min_y == 0 && b.min_z == 0 && b.max_x == 1 && b.max_y == 1 && b.max_z == 1;
}

// The nearest border side from (x, z); NaN sides are left out.
double border_distance(const BorderBounds& b, double x, double z) {
  // NaN stands for no side seen yet, and is also the result when each side is NaN. A point beyond
  // a side gives a negative distance.
  double d = std::numeric_limits<double>::quiet_NaN();
  for (const double side : {b.max_z - z, z - b.min_z, x - b.min_x, b.max_x - x}) {
    if (std::isnan(side)) continue;
    d = std::isnan(d) ? side : std::min(d, side);
  }
  return d;
}

// Numbers the columns of the square row by row, x running fastest; k must lie from 0 to side *
// side - 1. With radius 1 the side is 3, and k = 5 gives x = origin + 1 and z = origin.
void set_candidate(SpawnSearch& s, std::int32_t k) {
  const std::int32_t side = 2 * s.radius + 1;
  s.candidate_x = s.origin.x - s.radius + k % side;
  s.candidate_z = s.origin.z - s.radius + k / side;
}

// The first error met wins, except that a missing chunk replaces any other.
void remember(std::optional<SpawnError>& kept, SpawnError error) {
  // A missing chunk takes precedence because it is the one error the caller can answer by loading
  // something.
  if (!kept || (error.is_missing_chunk() && !kept->is_missing_chunk())) kept = std::move(error);
}

SpawnResult<SpawnSearch> set_up_search(const RespawnRecords& respawn, const WorldRespawn& spawn, std::uint64_t time) {
  const SpawnRespawnState& st = respawn.spawn_respawn;
  const WorldBorder& border = st.world_border;
  const BorderBounds bounds = LOAM_SPAWN_TRY(world_border_bounds(border, time));
  if (!ordered_and_finite(bounds)) return spawn_fail("world border has invalid bounds");
  const RespawnPoint& point = spawn.point;
  IVec3 origin{point.x, point.y, point.z};
  // A spawn point outside the border is replaced by the border's centre column, at the height
  // found there; the saved height is of no use in another column.
  if (!inside(bounds, point.x, point.z)) {
    const double fx = std::floor(border.center_x), fz = std::floor(border.center_z);
    if (!std::isfinite(fx) || !std::isfinite(fz) || !fits_i32(fx) || !fits_i32(fz))
      return spawn_fail("world border center is out of range");
    const auto x = static_cast<std::int32_t>(fx), z = static_cast<std::int32_t>(fz);
    const SpawnColumnHeights heights =
        LOAM_TRY(spawn_column_heights(respawn.search.reads.world, respawn.search.residency, x, z));
    // The next line adds one to this height, which would overflow.
    if (heights.motion == kI32Max) return spawn_fail("world spawn height is out of range");
    origin = IVec3{x, heights.motion + 1, z};
  }

  SpawnSearch search;
  if (!st.walk_disabled) {
    const BorderBounds again = LOAM_SPAWN_TRY(world_border_bounds(border, time));
    const double d = border_distance(again, origin.x, origin.z);
    const SpawnSearchExtent extent = LOAM_SPAWN_TRY(spawn_search_extent(spawn.radius, d));
    // Without a seed source each set-up starts from a new random seed, so a restarted search may
    // begin at another column.
    Lcg48Random random(st.seed_source ? st.seed_source() : new_random_seed());
    const std::int32_t r = random.next_int(extent.count);
    search = LOAM_SPAWN_TRY(spawn_search_parameters(origin, spawn.radius, d, r));
    if (search.origin != origin) return spawn_fail("spawn-search origin changed");
    search.walk = true;
    // This is the walk's formula with index 0, so the index moves on to 1 for the next candidate.
    set_candidate(search, search.offset % search.count);
    search.index = 1;
    search.candidate_pending = true;
    search.phase = SpawnSearch::Phase::None;
  } else {
    // With the walk disabled no candidate is pending, so the steps go straight to the vertical
    // scan at the origin.
    search.origin = origin;
    search.phase = SpawnSearch::Phase::Rising;
  }
  search.scan = search.fallback_start = origin;
  search.found.reset();
  search.border_time = border_time_stamp(border, time);
  return search;
}

}  // namespace

std::uint64_t spawn_game_time(const DriverState& driver) { return driver.ticks_completed; }

// Each step tests one column or one height and leaves its progress in the search, so a call that
// runs out of budget is continued by the next. An error returns before the progress moves on, so a
// later call tests the same place again.
SpawnResult<std::optional<IVec3>> spawn_search_step(SpawnSearch& s, const SpawnSearchReads& spawn,
                                                    std::int32_t budget) {
  for (std::int32_t step = 0; step < budget; ++step) {
    if (s.found) return s.found;
    if (s.walk && s.candidate_pending) {
      const std::optional<IVec3> column = LOAM_TRY(spawn_column_position(spawn, s.candidate_x, s.candidate_z));
      if (column && LOAM_TRY(spawn_position_free(spawn, *column))) {
        s.found = column;
        return s.found;
      }
      if (s.index < s.count) {
        // For up to 16 columns the stride count - 1 shares no factor with count, so each column
        // comes up once. With count 9 and offset 4 the stride is 8 and the walk goes 4, 3, 2 and
        // so on, wrapping round. A larger count is crossed in jumps of 17, so neighbouring
        // candidates are not tried one after another.
        const std::int32_t stride = s.count <= 16 ? s.count - 1 : 17;
        set_candidate(s, (s.index * stride + s.offset) % s.count);
        ++s.index;
      } else {
        // All count candidates have been tried, so the vertical scan takes over from the origin.
        s.candidate_pending = false;
        s.scan = s.fallback_start;
        s.phase = SpawnSearch::Phase::Rising;
      }
      continue;
    }
    if (s.phase == SpawnSearch::Phase::None) fatal("unfinished search has a phase");
    const std::int32_t min_y = spawn.reads.world.min_y, max_y = spawn.reads.world.top;
    // The scan moves one up or down and the answer adds one, so a height at either end of the
    // integer range would overflow.
    if (min_y >= max_y - 1 || s.scan.y == kI32Max || s.scan.y == kI32Min)
      return spawn_fail("invalid spawn height bounds");
    const bool free = LOAM_TRY(spawn_position_free(spawn, s.scan));
    if (s.phase == SpawnSearch::Phase::Rising) {
      // Rising stops at the first free height or at the world's top. Falling then starts one
      // lower: blocked at 64 and 65 and free at 66, it begins at 65, finds it blocked and answers
      // 66.
      if (free || s.scan.y >= max_y - 1) {
        s.phase = SpawnSearch::Phase::Falling;
        --s.scan.y;
      } else {
        ++s.scan.y;
      }
    } else if (free && s.scan.y > min_y) {
      // From a free start this goes down to the floor: free down to 64 and blocked at 63 gives 64.
      // If nothing blocks, it stops at min_y and answers one above it.
      --s.scan.y;
    } else {
      s.found = IVec3{s.scan.x, s.scan.y + 1, s.scan.z};
      s.phase = SpawnSearch::Phase::None;
      return s.found;
    }
  }
  // Reached with a found position only when the budget allows no step at all.
  if (s.found) return s.found;
  return std::optional<IVec3>{};
}

SpawnResult<SpawnPosition> world_spawn_position(const RespawnRecords& respawn) {
  const SetupState& setup = respawn.setup;
  if (!setup.world_respawn) return spawn_fail("world spawn is unavailable");
  const WorldRespawn& spawn = *setup.world_respawn;
  SpawnRespawnState& st = respawn.spawn_respawn;
  // A changed reset count means that the cached search no longer applies, whatever state it is in.
  if (st.search_resets_seen != setup.spawn_search_resets) {
    st.spawn_search_cache = SpawnSearchCache{};
    st.search_resets_seen = setup.spawn_search_resets;
  }
  // When a death time is recorded the border is read as it stood then, so a moving border does not
  // shift the set-up between calls.
  const std::uint64_t time = st.death_time.value_or(spawn_game_time(respawn.driver));
  const GameWorld& world = respawn.search.reads.world;
  const std::uint64_t a = world.change_epoch, b = world.resident_change_epoch;
  SpawnSearchCache& cache = st.spawn_search_cache;
  using Form = SpawnSearchCache::Form;
  bool fresh = cache.form == Form::Empty;
  // The search failed and neither counter has moved since, so the same step would fail again. The
  // caller gets an unfound position here, not the error a second time. Once a counter moves, the
  // search goes on from where it failed.
  if (cache.form == Form::Failed && cache.revision == a && cache.epoch == b) return SpawnPosition{};
  // A found position holds only for the world it was found in, so a change starts a new search.
  // One still under way is not restarted by changes.
  if (cache.form == Form::Running && cache.found_stamp && (cache.revision != a || cache.epoch != b)) fresh = true;
  if (fresh) {
    cache = SpawnSearchCache{};
    // The form is set only after the set-up succeeds, so a failed set-up is tried afresh on the
    // next call.
    cache.search = LOAM_TRY(set_up_search(respawn, spawn, time));
    cache.form = Form::Running;
  }

  SpawnResult<std::optional<IVec3>> stepped = spawn_search_step(cache.search, respawn.search, kSpawnStepBudget);
  if (!stepped) {
    cache.form = Form::Failed;
    cache.found_stamp = false;
    cache.revision = a;
    cache.epoch = b;
    return std::unexpected(std::move(stepped).error());
  }
  cache.form = Form::Running;
  if (!*stepped) return SpawnPosition{};
  // The counters stored here are what a later call compares before it trusts the found position.
  cache.found_stamp = true;
  cache.revision = a;
  cache.epoch = b;
  const IVec3 p = **stepped;
  // The player is put at the middle of the block in x and z, with the feet at its lower face.
  return SpawnPosition{true, {p.x + 0.5, static_cast<double>(p.y), p.z + 0.5}, spawn.point.yaw, spawn.point.pitch};
}

// None means that the column offers no footing and the walk may go on; an error means that the
// column could not be judged.
SpawnResult<std::optional<IVec3>> spawn_column_position(const SpawnSearchReads& spawn, std::int32_t x, std::int32_t z) {
  const SpawnColumnHeights heights = LOAM_TRY(spawn_column_heights(spawn.reads.world, spawn.residency, x, z));
  const std::int32_t top = heights.motion;
  // The scan starts at top + 1 and may answer one above that, so top + 2 must still fit.
  if (top > kI32Max - 2) return spawn_fail("spawn column height is out of range");
  const std::int32_t min_y = spawn.reads.world.min_y;
  if (top < min_y) return std::optional<IVec3>{};
  // Widened first, because the difference of two 32-bit heights can overflow.
  if (std::int64_t{top} - min_y > kMaxColumnScan) return spawn_fail("unsupported spawn column height");
  // A fluid surface above the floor offers no footing.
  if (top >= heights.surface && heights.surface > heights.ocean_floor) return std::optional<IVec3>{};
  const BlockReads& reads = spawn.reads;
  for (std::int32_t y = top + 1; y >= min_y; --y) {
    const IVec3 at{x, y, z};
    const BlockStateId id = LOAM_TRY(spawn_block_state_at(reads, spawn.residency, at));
    const std::vector<std::optional<HeightmapBehavior>>& behaviors = spawn.heightmap.behaviors;
    if (id >= behaviors.size() || !behaviors[id]) return spawn_fail("spawn block fluid state is unavailable");
    // Asked before the top face, so a block that holds fluid ends the column even if its top is
    // full.
    if (behaviors[id]->has_fluid) return std::optional<IVec3>{};
    if (LOAM_TRY(spawn_top_face_full(reads, spawn.residency, at))) return std::optional{IVec3{x, y + 1, z}};
  }
  return std::optional<IVec3>{};
}

// The chunk is checked before its heightmaps, so that an unloaded chunk is reported as missing and
// can be loaded, not as a lack of heightmaps.
SpawnResult<SpawnColumnHeights> spawn_column_heights(const GameWorld& world, const ResidencyState& residency,
                                                     std::int32_t x, std::int32_t z) {
  LOAM_TRY(respawn_chunk_ready(world, residency, x, z));
  const auto it = world.heightmaps->find(ChunkPos{x >> 4, z >> 4});
  if (it == world.heightmaps->end()) return spawn_fail("spawn heightmaps are unavailable");
  const SpawnHeightmaps& maps = *it->second;
  const std::optional<std::int32_t> motion = maps.top_y(HeightmapKind::MotionBlocking, x, z);
  if (!motion) return spawn_fail("motion heightmap is unavailable");
  const std::optional<std::int32_t> surface = maps.top_y(HeightmapKind::WorldSurface, x, z);
  if (!surface) return spawn_fail("surface heightmap is unavailable");
  const std::optional<std::int32_t> ocean = maps.top_y(HeightmapKind::OceanFloor, x, z);
  if (!ocean) return spawn_fail("ocean-floor heightmap is unavailable");
  return SpawnColumnHeights{*motion, *surface, *ocean};
}

SpawnResult<bool> spawn_position_free(const SpawnSearchReads& spawn, const IVec3& p) {
  const double cx = p.x + 0.5, cz = p.z + 0.5;
  const std::array<double, 6> box{cx - kSpawnBoxHalfWidth, static_cast<double>(p.y), cz - kSpawnBoxHalfWidth,
                                  cx + kSpawnBoxHalfWidth, p.y + kStandingHeight,    cz + kSpawnBoxHalfWidth};
  // Blocks come first: a blocked position answers false without asking for the entities, whose
  // refusal is an error and would stop the search.
  if (!LOAM_TRY(spawn_blocks_free(spawn, box))) return false;
  LOAM_TRY(spawn_entities_clear(spawn.reads.installed, spawn.residency, p.x, p.z));
  return true;
}

SpawnResult<bool> spawn_blocks_free(const SpawnSearchReads& spawn, const std::array<double, 6>& box) {
  std::array<std::int32_t, 3> low{}, high{};
  // The range is one cell wider on each side than the cells the box touches, as a shape may stick
  // out of its own cell. For feet at y = 64 the box ends near 65.8, the touched cells are 63 to 65
  // and the range is 62 to 66.
  for (int a = 0; a < 3; ++a) {
    const double lo = std::floor(box[a] - kCellMargin), hi = std::floor(box[a + 3] + kCellMargin);
    if (!fits_i32(lo) || !fits_i32(hi)) return spawn_fail("spawn collision coordinate is out of range");
    if (__builtin_sub_overflow(static_cast<std::int32_t>(lo), 1, &low[a]) ||
        __builtin_add_overflow(static_cast<std::int32_t>(hi), 1, &high[a])) {
      return spawn_fail("spawn collision coordinate overflow");
    }
  }
  const LoadedWorld& world = *spawn.reads.world.world;
  const BlockReads& reads = spawn.reads;
  std::optional<SpawnError> kept;
  // The counters are 64-bit because a bound may be the largest 32-bit value, where a 32-bit
  // counter could not step past the end.
  for (std::int64_t k = low[2]; k <= high[2]; ++k) {
    for (std::int64_t j = low[1]; j <= high[1]; ++j) {
      for (std::int64_t i = low[0]; i <= high[0]; ++i) {
        // Counts on how many axes the cell lies in the added outer layer: 0 is inside, 1 on a
        // face, 2 on an edge and 3 at a corner. Corners are skipped without being read, so a chunk
        // touched only by them need not be loaded.
        const int edges = (i == low[0] || i == high[0]) + (j == low[1] || j == high[1]) + (k == low[2] || k == high[2]);
        if (edges == 3) continue;
        const IVec3 cell{static_cast<std::int32_t>(i), static_cast<std::int32_t>(j), static_cast<std::int32_t>(k)};
        SpawnResult<BlockStateId> id = spawn_block_state_at(reads, spawn.residency, cell);
        if (!id) {
          // Errors are put aside while the loop goes on, since a collision in another cell settles
          // the answer without the unreadable one.
          remember(kept, std::move(id).error());
          continue;
        }
        const BlockState* state = world.state(*id);
        if (state == nullptr) {
          remember(kept, SpawnError::of(Error::msg("unknown spawn collision state")));
          continue;
        }
        const BlockTraits traits = world.traits(*id);
        if (edges == 2 && !traits.is(NamedBlock::MovingPiston)) continue;
        const auto& shapes = spawn.reads.states.collision_shapes;
        if (*id >= shapes.size() || !shapes[*id]) {
          remember(kept, SpawnError::of(Error::msg("spawn collision shape is unavailable")));
          continue;
        }
        const CollisionShape& shape = *shapes[*id];
        // A cell on a face of the range can matter only if its shape reaches beyond its own unit
        // cube.
        if (edges == 1 && std::none_of(shape.begin(), shape.end(), [](const ShapeBox& b) {
              return b.min_x < 0 || b.min_y < 0 || b.min_z < 0 || b.max_x > 1 || b.max_y > 1 || b.max_z > 1;
            })) {
          continue;
        }
        const auto& behaviors = spawn.heightmap.behaviors;
        if (*id >= behaviors.size() || !behaviors[*id]) {
          remember(kept, SpawnError::of(Error::msg("spawn block state behavior is unavailable")));
          continue;
        }
        static const CollisionShape kFluidCube{ShapeBox{0, 0, 0, 1, 1, 1}};
        const bool fluid = traits.has(BlockFlag::FluidBlock);
        // A fluid block is tested as a full cube, so the player is not placed in it.
        const CollisionShape& tested = fluid ? kFluidCube : shape;
        // A single full cube is compared exactly, as its faces lie on whole numbers; other shapes
        // are shrunk by the margin so that rounding does not turn a touch into a hit. The
        // comparisons are strict, so feet at 64 on a cube whose top is at 64 do not collide.
        const double m = tested.size() == 1 && is_full_cube(tested[0]) ? 0.0 : kCellMargin;
        for (const ShapeBox& b : tested) {
          if (box[3] > b.min_x + i + m && box[4] > b.min_y + j + m && box[5] > b.min_z + k + m &&
              box[0] < b.max_x + i - m && box[1] < b.max_y + j - m && box[2] < b.max_z + k - m) {
            return false;
          }
        }
      }
    }
  }
  // No collision was found, but an unread cell could hide one, so the position cannot be called
  // free.
  if (kept) return std::unexpected(std::move(*kept));
  return true;
}

SpawnResult<BlockStateId> spawn_block_state_at(const BlockReads& reads, const ResidencyState& residency,
                                               const IVec3& p) {
  // The chunk must be ready even for a height outside the world, so air is not reported for an
  // unloaded column.
  const Chunk* chunk = LOAM_TRY(respawn_chunk_ready(reads.world, residency, p.x, p.z));
  if (p.y < reads.world.min_y || p.y >= reads.world.top) return reads.blocks.air;
  const std::int32_t sy = p.y >> 4;
  // Sections are keyed by a signed 8-bit number; without this test the cast could wrap round to
  // another section.
  if (sy < std::numeric_limits<std::int8_t>::min() || sy > std::numeric_limits<std::int8_t>::max())
    return reads.blocks.air;
  const auto it = chunk->sections.find(static_cast<std::int8_t>(sy));
  // A section that is absent or has no states counts as air.
  if (it == chunk->sections.end() || !it->second->states) return reads.blocks.air;
  return (*it->second->states)[Section::block_index(p.x, p.y, p.z)];
}

SpawnResult<bool> spawn_top_face_full(const BlockReads& reads, const ResidencyState& residency, const IVec3& p) {
  const BlockStateId id = LOAM_TRY(spawn_block_state_at(reads, residency, p));
  const auto& shapes = reads.states.collision_shapes;
  if (id >= shapes.size() || !shapes[id]) return spawn_fail("spawn block collision shape is unavailable");
  const CollisionShape& shape = *shapes[id];
  if (shape.size() == 1 && is_full_cube(shape[0])) return true;
  if (shape.empty()) return false;
  // Several boxes, or one that is not a full cube, may still cover the whole upper face, which is
  // enough to stand on.
  return collision::shape_covers_face(shape, IVec3{0, 1, 0});
}

// Resident chunks are looked up before parked ones. An incomplete chunk gives a plain error, not a
// missing chunk. The pointer is not owning and holds only while the chunk stays in its map.
SpawnResult<const Chunk*> respawn_chunk_ready(const GameWorld& world, const ResidencyState& residency, std::int32_t x,
                                              std::int32_t z) {
  const ChunkPos pos{x >> 4, z >> 4};
  const Chunk* chunk = nullptr;
  if (const auto it = world.world->chunks.find(pos); it != world.world->chunks.end()) {
    chunk = it->second.get();
  } else if (const auto parked = residency.parked_chunks.find(pos); parked != residency.parked_chunks.end()) {
    chunk = parked->second.get();
  }
  if (chunk == nullptr) return std::unexpected(SpawnError::missing_chunk(pos));
  if (chunk->status != "voxelmoor:full") return spawn_fail("respawn chunk is not complete");
  return chunk;
}

namespace {

// A missing chunk is answered with its position, so that the opening loads it and asks again.
Result<SpawnAnswer> search_world_spawn(const RespawnRecords& respawn) {
  SpawnResult<SpawnPosition> found = world_spawn_position(respawn);
  if (!found) {
    // Built in place: a chunk position moved in through a whole variant copies the variant's unused bytes,
    // which the Windows build's optimiser reports as read before they were written.
    if (found.error().missing) {
      return Result<SpawnAnswer>{std::in_place, std::in_place_type<ChunkPos>, *found.error().missing};
    }
    return std::unexpected(std::move(found).error().error);
  }
  // No position yet covers both a spent step budget and an earlier failure in an unchanged world.
  if (!found->found) return SpawnAnswer{SpawnAskAgain{}};
  // The search works in world coordinates, while the answer is relative to the world origin.
  const IVec3& o = respawn.search.reads.world.origin;
  return SpawnAnswer{
      std::array<double, 3>{found->position[0] - o.x, found->position[1] - o.y, found->position[2] - o.z}};
}

}  // namespace

Result<SpawnAnswer> set_initial_player_spawn(const RespawnRecords& respawn) {
  LOAM_TRY(restore::before_first_tick(respawn.driver, "initial player spawn must be resolved before the first tick"));
  Result<SpawnAnswer> answer = search_world_spawn(respawn);
  // While the search is pending the count stays, so the next call resumes the cache. Any other
  // answer, a missing chunk and an error included, raises it, and the next search starts anew.
  // Without that, a call after a failure in an unchanged world would only be told to ask again.
  if (!answer || !std::holds_alternative<SpawnAskAgain>(*answer)) ++respawn.setup.spawn_search_resets;
  return answer;
}

}  // namespace loam
