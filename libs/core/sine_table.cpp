#include "core/sine_table.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "core/saturating.h"

namespace loam::sine_table {
namespace {

// pi/2 cut into pieces of at most 33 significant bits (the last one rounded), so a quadrant count
// below 2^20 times each of the first three is exact and the remainder keeps about 150 bits.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624871116645580e-21;
constexpr double kHalfPi4 = 8.47842766036889956997e-32;
constexpr double kTwoOverPi = 2.0 / std::numbers::pi;

constexpr double factorial(int n) { return n <= 1 ? 1.0 : n * factorial(n - 1); }

// (-1)^k / (first + 2k)!, the Taylor coefficients of sine (first 3) and cosine (first 4).
template <int First, std::size_t Count>
constexpr std::array<double, Count> taylor_coefficients() {
  std::array<double, Count> out{};
  for (std::size_t k = 0; k < Count; ++k) {
    const int n = First + 2 * static_cast<int>(k);
    out[k] = ((n / 2) % 2 == 0 ? 1.0 : -1.0) / factorial(n);
  }
  return out;
}

// On [-pi/4, pi/4] the first dropped terms (x^19/19!, x^20/20!) are below 2^-60 of the result.
constexpr auto kSinTail = taylor_coefficients<3, 8>();
constexpr auto kCosTail = taylor_coefficients<4, 8>();

template <std::size_t Count>
double horner(const std::array<double, Count>& coefficients, double z) {
  double p = coefficients[Count - 1];
  for (std::size_t k = Count - 1; k-- > 0;) p = coefficients[k] + z * p;
  return p;
}

// sin(hi + lo) and cos(hi + lo) for |hi| <= pi/4 and lo below half an ulp of hi.
double sin_kernel(double hi, double lo) {
  const double z = hi * hi;
  return hi + (hi * (z * horner(kSinTail, z)) + lo * (1.0 - 0.5 * z));
}

double cos_kernel(double hi, double lo) {
  const double z = hi * hi;
  const double half = 0.5 * z;
  const double w = 1.0 - half;
  // (1 - w) - half recovers what rounding 1 - half lost.
  return w + (((1.0 - w) - half) + (z * z * horner(kCosTail, z) - hi * lo));
}

}  // namespace

double exact_sin(double radians) {
  const double n = std::floor(radians * kTwoOverPi + 0.5);
  // Exact: n * kHalfPi1 has at most 53 bits and lies within a factor of two of `radians`.
  const double t = radians - n * kHalfPi1;
  const double b = n * kHalfPi2;
  // hi + err is t - b exactly.
  const double hi = t - b;
  const double v = hi - t;
  const double err = (t - (hi - v)) - (b + v);
  const double lo = err - n * kHalfPi3 - n * kHalfPi4;
  const double r = hi + lo;
  const double r_lo = lo - (r - hi);
  switch (static_cast<std::int64_t>(n) & 3) {
    case 0: return sin_kernel(r, r_lo);
    case 1: return cos_kernel(r, r_lo);
    case 2: return -sin_kernel(r, r_lo);
    default: return -cos_kernel(r, r_lo);
  }
}

const std::array<float, kEntries>& table() {
  static const std::array<float, kEntries> values = [] {
    std::array<float, kEntries> out{};
    for (std::size_t i = 0; i < kEntries; ++i) {
      out[i] = static_cast<float>(exact_sin(static_cast<double>(i) / kIndexPerRadianWide));
    }
    return out;
  }();
  return values;
}

std::uint32_t index_of(float radians) {
  return static_cast<std::uint32_t>(saturating_cast<std::int32_t>(radians * kIndexPerRadian)) & 0xFFFF;
}

std::uint32_t index_of_f64(double radians) {
  return static_cast<std::uint32_t>(
      static_cast<std::uint64_t>(saturating_cast<std::int64_t>(radians * kIndexPerRadianWide)) & 0xFFFF);
}

std::uint32_t cos_index_of_f64(double radians) {
  return static_cast<std::uint32_t>(
      static_cast<std::uint64_t>(saturating_cast<std::int64_t>(radians * kIndexPerRadianWide + 16384.0)) & 0xFFFF);
}

}  // namespace loam::sine_table
