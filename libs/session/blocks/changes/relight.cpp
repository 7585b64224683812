/*
 * Gathers block-light requests by position and relights those that can affect one another as a
 * single cluster. record_block_light stores or merges a request and relights at once if it stands
 * alone; the others wait until relight_pending_block_light works through them.
 * relight_captured_range does the work for both: success removes the cluster and records the
 * changed chunks, failure keeps it, stamped with the counters that decide when another try is
 * worthwhile.
 */
#include "session/blocks/changes/relight.h"

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/saturating.h"
#include "world/light_block.h"

namespace loam {
namespace {

// Two requests belong together when their areas overlap or touch. With radii 3 and 2 that holds up
// to a distance of 3 + 1 + 2 = 6.
bool within_reach(const IVec3& a, const PendingLight& la, const IVec3& b, const PendingLight& lb) {
  return manhattan_distance(a, b) <= static_cast<std::int64_t>(la.level) + 1 + lb.level;
}

}  // namespace

// Widened to 64 bits because the difference of two 32-bit coordinates can reach 4294967295.
std::int64_t manhattan_distance(const IVec3& a, const IVec3& b) {
  const auto d = [](std::int32_t p, std::int32_t q) {
    const std::int64_t v = static_cast<std::int64_t>(p) - q;
    return v < 0 ? -v : v;
  };
  return d(a.x, b.x) + d(a.y, b.y) + d(a.z, b.z);
}

namespace relight {

void record_block_light(GameWorld& world, BlockChangeState& changes, const IVec3& absolute, std::uint8_t kind,
                        std::uint8_t level) {
  auto& pending = changes.pending_block_light;
  // Moving the revision on makes every cluster that failed earlier eligible for another try.
  ++changes.block_light_revision;
  const PendingLight request{0, 0, kind, level, 0};
  bool isolated = true;
  for (const auto& [q, other] : pending) {
    if (within_reach(absolute, request, q, other)) {
      isolated = false;
      break;
    }
  }
  // An earlier request at this position is at distance 0 and so always within reach; a merged
  // request is therefore never isolated and waits for the pending pass.
  if (const auto it = pending.find(absolute); it != pending.end()) {
    const BlockLightChange merged = block_light::merge_request(BlockLightChange{it->second.kind != 0, it->second.level},
                                                               BlockLightChange{kind != 0, level});
    it->second.kind = merged.dark ? 1 : 0;
    it->second.level = merged.radius;
    // The merged request counts as untried, so the pending pass picks it up and its next failure
    // is not taken for a repeated one.
    it->second.failed = 0;
  } else {
    pending.emplace(absolute, request);
  }
  if (isolated) relight_captured_range(world, changes, absolute);
}

void relight_captured_range(GameWorld& world, BlockChangeState& changes, const IVec3& absolute) {
  auto& pending = changes.pending_block_light;
  if (!pending.contains(absolute)) return;
  // Grows the cluster through chains of neighbours. With radius 3 at x 0, 7 and 14 the outer two
  // are out of each other's reach, yet both join through the middle one.
  std::set<IVec3> cluster{absolute};
  std::vector<IVec3> work{absolute};
  while (!work.empty()) {
    const IVec3 a = work.back();
    work.pop_back();
    const auto member = pending.find(a);
    if (member == pending.end()) fatal("no entry found for key");
    for (const auto& [b, other] : pending) {
      if (!cluster.contains(b) && within_reach(a, member->second, b, other)) {
        cluster.insert(b);
        work.push_back(b);
      }
    }
  }

  std::vector<BlockLightRequest> requests;
  // Holds the chunks as they were before the relight, so it must be filled before the world is
  // opened for writing.
  std::map<ChunkPos, Shared<Chunk>> captured;
  const LoadedWorld& current = *world.world;
  for (const IVec3& p : cluster) {
    const PendingLight& light = pending.at(p);
    requests.push_back(BlockLightRequest{p.x, p.y, p.z, light.kind != 0, light.level});
    const std::int32_t reach = light.level;
    // Covers the chunk columns the radius can touch: x 5 with radius 14 spans -9 to 19, which is
    // chunks -1 to 1. Saturation keeps the sums from overflowing at the edge of the coordinate
    // range.
    for (std::int32_t cx = saturating_add(p.x, -reach) >> 4; cx <= saturating_add(p.x, reach) >> 4; ++cx) {
      for (std::int32_t cz = saturating_add(p.z, -reach) >> 4; cz <= saturating_add(p.z, reach) >> 4; ++cz) {
        if (const auto it = current.chunks.find(ChunkPos{cx, cz}); it != current.chunks.end())
          captured.try_emplace(it->first, it->second);
      }
    }
  }

  const std::optional<LightHeightRange> range = LightHeightRange::make(world.min_y, world.top);
  LoadedWorld& target = world.world.make_mut();
  std::string why;
  const std::optional<block_light::ChunkSet> changed =
      range ? block_light::relight_in_range(target, requests, *range, &why)
            : block_light::relight(target, requests, &why);
  if (!changed) {
    // Reported once a retry has failed too: a chunk that was not usable yet may have become so.
    bool again = false;
    for (const IVec3& p : cluster) again = again || pending.at(p).failed != 0;
    if (again) changes.block_light_failure = std::move(why);
    for (const IVec3& p : cluster) {
      PendingLight& light = pending.at(p);
      light.failed = 1;
      // All members get the same stamps, so none is picked again until one of the two counters
      // moves.
      light.failed_at = changes.block_light_revision;
      light.failed_residency = world.resident_change_epoch;
    }
    return;
  }
  // The requests are done even if no light value changed; in that case neither the revision nor
  // the epoch below moves.
  for (const IVec3& p : cluster) pending.erase(p);
  if (changed->empty()) return;
  for (const ChunkPos& c : *changed) {
    const auto it = captured.find(c);
    if (it == captured.end()) fatal("relighting must stay within the captured chunk range");
    // try_emplace keeps the chunk captured first if it is relit again while its entry is still
    // held.
    changes.relit_chunks.try_emplace(c, std::move(it->second));
    changes.changed_chunks.insert(c);
  }
  ++changes.world_revision;
  // The published view's change counter is what sends the world to the mesher: light that changed
  // after the commit that asked for it is drawn only once the counter moves.
  ++world.change_epoch;
}

// A failed cluster waits for something that may let it succeed: another block-light change, or a
// change of the resident chunks (a chunk it needed may have arrived).
void relight_pending_block_light(GameWorld& world, BlockChangeState& changes) {
  // The search restarts after each cluster because relighting erases entries and would invalidate
  // the iterator. The loop ends because each pass either removes its cluster or stamps it with the
  // current counters.
  for (;;) {
    std::optional<IVec3> next;
    for (const auto& [p, light] : changes.pending_block_light) {
      if (light.failed == 0 || light.failed_at != changes.block_light_revision ||
          light.failed_residency != world.resident_change_epoch) {
        next = p;
        break;
      }
    }
    if (!next) return;
    relight_captured_range(world, changes, *next);
  }
}

}  // namespace relight
}  // namespace loam
