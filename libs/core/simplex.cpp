/*
 * Builds a seeded permutation and evaluates two-dimensional simplex noise from it. from_seed makes
 * a generator for from_random, which shuffles the table and may store offsets. noise_2d then finds
 * the triangle around a point and sums the contributions of its three corners, each with a
 * gradient picked through the permutation.
 */
#include "core/simplex.h"

#include <cmath>
#include <limits>

#include "core/error.h"
#include "core/saturating.h"

namespace loam::simplex {
namespace {

constexpr double kSkew = 0.3660254037844386;      // (sqrt(3) - 1) / 2
constexpr double kUnskew = 0.21132486540518713;   // (3 - sqrt(3)) / 6
constexpr double kUnskew2 = 0.42264973081037427;  // 2 * kUnskew, the offset of the far corner
constexpr double kScale = 70;

constexpr std::array<std::array<int, 2>, 12> kGradients = {{
    {1, 1},
    {-1, 1},
    {1, -1},
    {-1, -1},
    {1, 0},
    {-1, 0},
    {1, 0},
    {-1, 0},
    {0, 1},
    {0, -1},
    {0, 1},
    {0, -1},
}};

// The contribution fades with squared distance and is zero from 0.5 on; inside that, the fourth
// power of c weights the dot product of gradient and offset.
double corner(double dx, double dy, int gradient) {
  double c = 0.5 - dx * dx - dy * dy;
  if (c < 0) return 0;
  c *= c;
  return c * c * (kGradients[gradient][0] * dx + kGradients[gradient][1] * dy);
}

}  // namespace

SimplexNoise from_random(Lcg48Random& random, bool no_offsets) {
  SimplexNoise noise;
  const double a = random.next_double() * 256;
  const double b = random.next_double() * 256;
  // The result is discarded, but the draw advances the generator, so dropping it would change the
  // permutation shuffled below.
  random.next_double();
  for (int i = 0; i < 256; ++i) noise.permutation[i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 256; ++i) {
    const int j = i + random.next_int(256 - i);
    if (j > 255) fatal("simplex permutation index out of range");
    std::swap(noise.permutation[i], noise.permutation[j]);
  }
  if (!no_offsets) {
    noise.x_offset = a;
    noise.y_offset = b;
  }
  return noise;
}

SimplexNoise from_seed(std::int64_t seed, bool no_offsets) {
  Lcg48Random random(static_cast<std::uint64_t>(seed));
  return from_random(random, no_offsets);
}

double noise_2d(const SimplexNoise& noise, double x, double y) {
  x += noise.x_offset;
  y += noise.y_offset;
  const double s = (x + y) * kSkew;
  const std::int32_t i = saturating_floor(x + s);
  const std::int32_t j = saturating_floor(y + s);
  // The game adds the two cell coordinates in wrapping 32-bit arithmetic.
  const auto ij = static_cast<std::int32_t>(static_cast<std::uint32_t>(i) + static_cast<std::uint32_t>(j));
  const double t = static_cast<double>(ij) * kUnskew;
  const double x0 = x - (i - t);
  const double y0 = y - (j - t);
  // The larger offset decides the middle corner: (1, 0) when x0 is greater, otherwise (0, 1), ties
  // included.
  const int i1 = x0 > y0 ? 1 : 0;
  const int j1 = x0 > y0 ? 0 : 1;
  const double x1 = x0 - i1 + kUnskew;
  const double y1 = y0 - j1 + kUnskew;
  const double x2 = x0 - 1 + kUnskew2;
  const double y2 = y0 - 1 + kUnskew2;

  // Hash sums can pass the end of the table: 255 + 255 = 510 is masked to 254.
  const auto p = [&](int k) { return static_cast<int>(noise.permutation[k & 255]); };
  const int ii = i & 255;
  const int jj = j & 255;
  const int g0 = p(ii + p(jj)) % 12;
  const int g1 = p(ii + i1 + p(jj + j1)) % 12;
  const int g2 = p(ii + 1 + p(jj + 1)) % 12;
  return kScale * (corner(x0, y0, g0) + corner(x1, y1, g1) + corner(x2, y2, g2));
}

}  // namespace loam::simplex
