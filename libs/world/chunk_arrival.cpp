#include "world/chunk_arrival.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace loam {
namespace {

// The chunk coordinate of a block coordinate; none when it is not a number or leaves the 32-bit range.
std::optional<std::int32_t> chunk_coordinate(double v) {
  const double c = std::floor(v * 0.0625);  // an exact division by 16
  if (std::isnan(c) || c < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      c > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(c);
}

}  // namespace

bool is_in_newly_present_chunk(const std::optional<std::set<ChunkPos>>& present_chunks,
                               const std::set<ChunkPos>& now_present, double x, double z) {
  if (!present_chunks) return false;
  const auto cx = chunk_coordinate(x);
  const auto cz = chunk_coordinate(z);
  if (!cx || !cz) return false;
  const ChunkPos pos{*cx, *cz};
  return !present_chunks->contains(pos) && now_present.contains(pos);
}

}  // namespace loam
