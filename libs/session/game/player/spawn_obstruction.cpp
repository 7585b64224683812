/*
 * Decides whether saved entities, known only from their chunks' stored data, leave room for the
 * player at a spawn position or for a block that a disk effect places. Both checks turn a position
 * into a small range of chunks and take one verdict per chunk, computed on first need and kept in
 * a map. An empty verdict means clear; a text refuses the whole chunk, since no position is passed
 * to the check. Such a refusal comes back as an error, while the disk check answers false when the
 * player's box or the placement test blocks the cell.
 */
#include "session/game/player/spawn_obstruction.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "session/blocks/changes/block_reads.h"
#include "session/entities/falling_block.h"
#include "session/entities/saved_entities.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/player_placement.h"

namespace loam {
namespace {

constexpr double kSpawnEntityReach = 2.0000001;
// Boxes that only touch, or overlap by no more than rounding error, do not count as overlapping.
constexpr double kOverlapMargin = 1e-7;

std::optional<std::int32_t> floor_i32(double v) {
  const double f = std::floor(v);
  // Written as a negated range test so that NaN fails it too. It must come before the cast, which
  // is undefined for a value outside the target range.
  if (!(f >= std::numeric_limits<std::int32_t>::min() && f <= std::numeric_limits<std::int32_t>::max()))
    return std::nullopt;
  return static_cast<std::int32_t>(f);
}

// The verdict of a chunk whose saved entities are loaded, against the entity collision registry.
std::optional<std::string> collision_verdict(const WorldTables& installed, const EntitySlot& slot) {
  if (!installed.entity_collision_registry) return std::string("entity collision registry is unavailable");
  Result<std::span<const NbtTag>> entities = saved_entities::read_entities_tag(**slot.document);
  if (!entities) return entities.error().to_string();
  Result<void> valid =
      saved_entities::validate_collision_types(*entities, (*installed.entity_collision_registry)->types());
  if (!valid) return valid.error().to_string();
  return std::nullopt;
}

}  // namespace

SpawnResult<void> spawn_entities_clear(const WorldTables& installed, ResidencyState& residency, std::int32_t x,
                                       std::int32_t z) {
  const double cx = x + 0.5, cz = z + 0.5;
  const double reach = kSpawnBoxHalfWidth + kSpawnEntityReach;
  const std::optional<std::int32_t> x0 = floor_i32(cx - reach), x1 = floor_i32(cx + reach);
  const std::optional<std::int32_t> z0 = floor_i32(cz - reach), z1 = floor_i32(cz + reach);
  if (!x0 || !x1 || !z0 || !z1) return spawn_fail("entity query is out of range");
  // The shift rounds down for negative blocks as well: for x = 0 the range starts at block -2 or
  // lower, so chunk -1 is asked too.
  for (std::int32_t chunk_z = *z0 >> 4; chunk_z <= *z1 >> 4; ++chunk_z) {
    for (std::int32_t chunk_x = *x0 >> 4; chunk_x <= *x1 >> 4; ++chunk_x) {
      const ChunkPos chunk{chunk_x, chunk_z};
      const auto slot = residency.entity_slots.find(chunk);
      if (slot == residency.entity_slots.end()) return std::unexpected(SpawnError::missing_chunk(chunk));
      if (slot->second.state == EntitySlot::State::Absent) continue;
      // Anything other than a present slot with its document is unknown, and unknown must not pass
      // for clear.
      if (slot->second.state != EntitySlot::State::Present || !slot->second.document)
        return spawn_fail(fmt::format("entity chunk {}, {} is unavailable", chunk_x, chunk_z));
      const auto entry = residency.entity_collision_cache.find(chunk);
      if (entry == residency.entity_collision_cache.end()) return spawn_fail("entity collision cache is unavailable");
      // The entry has two levels: an empty outer value is a verdict not computed yet, an empty
      // inner one a chunk found clear. The entry must already exist, as it is not created here.
      if (!entry->second) entry->second = collision_verdict(installed, slot->second);
      if (*entry->second) return spawn_fail(**entry->second);
    }
  }
  return {};
}

namespace replace_disk {
namespace {

// The chunk's verdict as the disk first sees it: clear, or the message naming the obstruction.
std::optional<std::string> disk_verdict(const ResidencyState& residency, ChunkPos chunk) {
  const auto slot = residency.entity_slots.find(chunk);
  if (slot != residency.entity_slots.end()) {
    if (slot->second.state == EntitySlot::State::Absent) return std::nullopt;
    if (slot->second.state == EntitySlot::State::Present && slot->second.document) {
      Result<void> clear = saved_entities::find_obstructing(**slot->second.document);
      if (!clear) return clear.error().to_string();
      return std::nullopt;
    }
  }
  // A chunk without a slot, or with a slot in another state, gets a text as well and so refuses
  // the placement.
  return std::string("disk entity collision information is incomplete");
}

}  // namespace

Result<bool> placement_clear_of_entities(DiskContext& disk, const IVec3& b) {
  if (disk.player.game_mode != GameMode::Spectator) {
    const IVec3& o = disk.reads.world.origin;
    const std::array<double, 3>& p = disk.player.position;
    // The player's position is relative to the world origin, while b is in world coordinates.
    const double px = o.x + p[0], py = o.y + p[1], pz = o.z + p[2];
    const double height = pose_box_height(disk.player.pose);
    // The length an interval shares with the cell, negative when they are apart. Feet at y = 65
    // over a block at 64 give 65 - 65 = 0, so a player standing on the cell does not block it.
    const auto overlap = [](double low, double high, double cell) {
      return std::min(high, cell + 1.0) - std::max(low, cell);
    };
    if (overlap(pz - kSpawnBoxHalfWidth, pz + kSpawnBoxHalfWidth, b.z) > kOverlapMargin &&
        overlap(px - kSpawnBoxHalfWidth, px + kSpawnBoxHalfWidth, b.x) > kOverlapMargin &&
        overlap(py, py + height, b.y) > kOverlapMargin) {
      return false;
    }
  }
  const std::optional<IVec3> local = disk.reads.relative_position(b);
  if (!local) return fail("disk position overflow");
  const ShapeBox cube{0, 0, 0, 1, 1, 1};
  if (!placement::placement_unobstructed(disk.reads, disk.falling.blocks, *local, std::span(&cube, 1))) return false;

  // The range takes in two blocks on each side of the placed one: b.x = 13 gives 11 to 16, so
  // chunks 0 and 1 are both asked.
  std::int32_t x0 = 0, x1 = 0, z0 = 0, z1 = 0;
  if (__builtin_sub_overflow(b.x, 2, &x0) || __builtin_add_overflow(b.x, 3, &x1) ||
      __builtin_sub_overflow(b.z, 2, &z0) || __builtin_add_overflow(b.z, 3, &z1)) {
    return fail("disk entity bounds overflow");
  }
  for (std::int32_t chunk_z = z0 >> 4; chunk_z <= z1 >> 4; ++chunk_z) {
    for (std::int32_t chunk_x = x0 >> 4; chunk_x <= x1 >> 4; ++chunk_x) {
      const ChunkPos chunk{chunk_x, chunk_z};
      auto it = disk.verdicts.find(chunk);
      // The verdict stays as long as the map keeps it, so later placements near the same chunk do
      // not read its entities again.
      if (it == disk.verdicts.end()) it = disk.verdicts.emplace(chunk, disk_verdict(disk.residency, chunk)).first;
      if (it->second) return fail(*it->second);
    }
  }
  return true;
}

}  // namespace replace_disk
}  // namespace loam
