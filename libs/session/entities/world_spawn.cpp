/*
 * Works out how far the world spawn search reaches and sets up its starting state.
 * spawn_search_parameters takes the radius and candidate count from spawn_search_extent and
 * accepts a first candidate number only below that count. The remaining helpers stamp the progress
 * of a moving border and pick the position whose chunk is needed next.
 */
#include "session/entities/world_spawn.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace loam {
namespace {

constexpr std::int32_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr double kMaxBorderDistance = 6e7;
constexpr std::int32_t kMaxSearchRadius = 1000000;

}  // namespace

Result<SpawnSearchExtent> spawn_search_extent(std::int32_t respawn_radius, double distance) {
  if (!std::isfinite(distance)) return fail("non-finite world-border distance");
  if (std::abs(distance) > kMaxBorderDistance) return fail("unsupported world-border distance");
  const double floored = std::floor(distance);
  const std::int32_t d = floored >= kI32Max   ? kI32Max
                         : floored <= kI32Min ? kI32Min
                                              : static_cast<std::int32_t>(floored);
  const std::int32_t s = std::max(respawn_radius, 0);
  // Respawn radius 10 at distance 5.7 gives radius 5 and 11 * 11 = 121 candidates; radius 16 far
  // from the border gives 33 * 33 = 1089, capped at 1024. Below distance 2 the radius is 1, even
  // for a respawn radius of 0.
  const std::int32_t r = d < 2 ? 1 : std::min(d, s);
  if (r > kMaxSearchRadius) return fail("unsupported spawn-search radius");
  const std::int64_t side = 2 * std::int64_t{r} + 1;
  return SpawnSearchExtent{r, static_cast<std::int32_t>(std::min<std::int64_t>(side * side, kMaxSpawnCandidates))};
}

std::uint64_t border_time_stamp(const WorldBorder& border, std::uint64_t time) {
  if (border.lerp_time <= 0) return 0;
  // The stamp stops growing at lerp_time, so it no longer changes once the border has reached its
  // target.
  return std::min(static_cast<std::uint64_t>(border.lerp_time), time);
}

Result<SpawnSearch> spawn_search_parameters(const IVec3& origin, std::int32_t respawn_radius, double border_distance,
                                            std::int32_t random) {
  const SpawnSearchExtent extent = LOAM_TRY(spawn_search_extent(respawn_radius, border_distance));
  if (random < 0 || random >= extent.count) return fail("invalid spawn-search offset");
  SpawnSearch search;
  search.origin = origin;
  search.radius = extent.radius;
  search.count = extent.count;
  search.offset = random;
  search.index = 0;
  return search;
}

std::optional<IVec3> spawn_search_focus(const SpawnSearch& search) {
  if (search.found) return search.found;
  if (search.walk && search.candidate_pending) return IVec3{search.candidate_x, search.origin.y, search.candidate_z};
  return search.scan;
}

}  // namespace loam
