#pragma once

#include <cmath>
#include <cstdint>

// A sine to judge the shared table by that no C library computes: the libraries' long double sines
// differ from system to system (MinGW's is off by far more than its last place near multiples of pi),
// so a reference taken from one of them would judge the library, not the table. This one reduces the
// angle exactly against pi to about 200 bits and sums the Taylor series in the compiler's 113-bit
// binary128 arithmetic, which libgcc provides the same way on every target.
namespace loam::sine_reference {

using Quad = __float128;

// pi = 3 + the sum of these words times 2^-32, 2^-64, ...: its first 256 fraction bits.
inline constexpr std::uint32_t kPiWords[] = {0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344,
                                             0xA4093822, 0x299F31D0, 0x082EFA98, 0xEC4E6C89};

// pi / 2 as hi + lo: hi holds its first 97 fraction bits exactly, so hi times a quadrant count
// below 8 is still exact in 113 bits; lo holds the next 160, rounded.
struct HalfPi {
  Quad hi = 0;
  Quad lo = 0;
};

inline HalfPi half_pi() {
  HalfPi half{1.5Q, 0};
  Quad scale = 0.5Q;
  for (std::size_t k = 0; k < std::size(kPiWords); ++k) {
    scale /= 4294967296.0Q;
    (k < 3 ? half.hi : half.lo) += static_cast<Quad>(kPiWords[k]) * scale;
  }
  return half;
}

// sin(r) or cos(r) for |r| below 1: the terms fall below 2^-120 of the sum well before the last.
inline Quad taylor(Quad r, bool cosine) {
  const Quad square = r * r;
  Quad term = cosine ? 1.0Q : r;
  Quad sum = term;
  for (int n = cosine ? 1 : 2; n < 60; n += 2) {
    term *= -square / (static_cast<Quad>(n) * static_cast<Quad>(n + 1));
    sum += term;
  }
  return sum;
}

// The sine of `radians` (0 to 8, the table's angles) to within a few units of binary128's last place.
inline Quad sine(double radians) {
  static const HalfPi half = half_pi();
  // Any whole count that leaves the remainder below 1 serves: the series is exact for it.
  const auto quadrants = static_cast<std::int64_t>(std::floor(radians / 1.5707963267948966 + 0.5));
  const auto count = static_cast<Quad>(quadrants);
  // radians - count * hi is exact: both are multiples of 2^-97 and the difference is below 1.
  const Quad r = (static_cast<Quad>(radians) - count * half.hi) - count * half.lo;
  switch (quadrants & 3) {
    case 0: return taylor(r, false);
    case 1: return taylor(r, true);
    case 2: return -taylor(r, false);
    default: return -taylor(r, true);
  }
}

}  // namespace loam::sine_reference
