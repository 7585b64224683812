/*
 * Computes the yaw that turns a player at the respawn position towards the respawn block. The
 * offset to the block is normalised, its horizontal part goes through a table-based arc tangent,
 * and the angle is turned into degrees and wrapped. The tables are filled once, on first use, and
 * shared by later calls.
 */
#include "session/entities/respawn.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>

#include "world/block_traits.h"

namespace loam {
namespace {

constexpr double kMinFacingLength = 1e-4;

struct AtanTables {
  std::array<double, 257> asin{};
  std::array<double, 257> cos{};
};

const AtanTables& atan_tables() {
  static AtanTables tables;
  static std::once_flag once;
  std::call_once(once, [] {
    for (std::size_t k = 0; k < 257; ++k) {
      tables.asin[k] = std::asin(static_cast<double>(k) / 256.0);
      tables.cos[k] = std::cos(tables.asin[k]);
    }
  });
  return tables;
}

}  // namespace

bool is_respawn_bed(const BlockTraits& traits) { return traits.game_namespace && traits.has(BlockFlag::Bed); }

double table_atan2(double y, double x) {
  const double s = x * x + y * y;
  if (std::isnan(s)) return std::numeric_limits<double>::quiet_NaN();
  const AtanTables& tables = atan_tables();
  // Estimates 1/sqrt(s) from the bits of s, and one Newton step then refines it. It scales the
  // smaller and larger coordinate to about the sine and cosine of the angle from the nearer axis.
  const std::uint64_t i = 0x5FE6EB50C7B537AAULL - std::bit_cast<std::uint64_t>(s) / 2;
  double v = std::bit_cast<double>(i);
  v = v * (1.5 - 0.5 * s * v * v);
  const double small = std::min(std::abs(x), std::abs(y)) * v;
  const double large = std::max(std::abs(x), std::abs(y)) * v;
  constexpr double kShift = 0x1p44;
  // At 2^44 a double's lowest bit is worth 1/256, so the sum rounds to a table step and its low
  // bits are the index: 0.6 gives 154, and s_phi becomes 154/256.
  const double t = small + kShift;
  const auto k = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(t));
  const double phi = tables.asin[std::min<std::uint32_t>(k, 256)];
  const double s_phi = t - kShift;
  const double e = small * tables.cos[std::min<std::uint32_t>(k, 256)] - large * s_phi;
  double theta = phi + (6 + e * e) * e / 6;
  // The octant swap has to come before the two mirrorings. For x = y = -1 the angle goes from pi/4
  // to 3pi/4 and then to -3pi/4.
  if (std::abs(x) < std::abs(y)) theta = std::numbers::pi / 2 - theta;
  if (x < 0) theta = std::numbers::pi - theta;
  if (y < 0) theta = -theta;
  return theta;
}

float respawn_facing(const std::array<double, 3>& q, const IVec3& p) {
  std::array<double, 3> d{p.x + 0.5 - q[0], p.y - q[1], p.z + 0.5 - q[2]};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (length < kMinFacingLength) {
    d = {};
  } else {
    for (double& v : d) v /= length;
  }
  // Yaw 0 looks along +z, hence the 90 taken off. A zeroed offset has angle 0 and so yields -90.
  const double yaw = table_atan2(d[2], d[0]) * 57.2957763671875 - 90;
  double r = std::fmod(yaw, 360.0);
  if (r >= 180) r -= 360;
  if (r < -180) r += 360;
  return static_cast<float>(r);
}

}  // namespace loam
