#include "core/power_of_ten.h"

#include <cmath>

namespace loam {
namespace {

// A value as the unevaluated sum hi + lo with |lo| at most half an ulp of hi: about 106 bits.
struct Wide {
  double hi = 0;
  double lo = 0;
};

Wide quick_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

Wide two_sum(double a, double b) {
  const double s = a + b;
  const double v = s - a;
  return {s, (a - (s - v)) + (b - v)};
}

// Dekker's exact product, without a fused multiply-add.
Wide two_product(double a, double b) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double ta = kSplitter * a;
  const double a_hi = ta - (ta - a);
  const double a_lo = a - a_hi;
  const double tb = kSplitter * b;
  const double b_hi = tb - (tb - b);
  const double b_lo = b - b_hi;
  const double p = a * b;
  return {p, ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo};
}

Wide add(Wide a, Wide b) {
  const Wide s = two_sum(a.hi, b.hi);
  return quick_two_sum(s.hi, s.lo + a.lo + b.lo);
}

Wide multiply(Wide a, Wide b) {
  const Wide p = two_product(a.hi, b.hi);
  return quick_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

Wide multiply(Wide a, double b) { return multiply(a, Wide{b, 0}); }

Wide divide(Wide a, double d) {
  const double q1 = a.hi / d;
  const Wide p = two_product(q1, d);
  const double r = ((a.hi - p.hi) - p.lo) + a.lo;
  return quick_two_sum(q1, r / d);
}

// ln(10) and ln(2), each as a sum of two doubles.
constexpr Wide kLn10{2.302585092994046, -2.1707562233822494e-16};
constexpr Wide kLn2{0.6931471805599453, 2.3190468138462996e-17};
constexpr int kHalvings = 10;

// e^x for |x| below about 700: x = k ln 2 + s, e^s from its Taylor series at s / 2^10 and ten
// doublings of e^t - 1 (2u + u^2, which keeps the small part exact), then scaled by 2^k.
double exp_wide(Wide x) {
  const double k = std::floor(x.hi / kLn2.hi + 0.5);
  const Wide k_ln2 = add(two_product(k, kLn2.hi), Wide{k * kLn2.lo, 0});
  const Wide s = add(x, Wide{-k_ln2.hi, -k_ln2.lo});
  const Wide t{std::ldexp(s.hi, -kHalvings), std::ldexp(s.lo, -kHalvings)};
  // |t| < 2^-11: the terms past t^9 / 9! are below 2^-110.
  Wide term = t;
  Wide u = t;
  for (int i = 2; i <= 9; ++i) {
    term = divide(multiply(term, t), static_cast<double>(i));
    u = add(u, term);
  }
  for (int i = 0; i < kHalvings; ++i) u = add(multiply(u, 2.0), multiply(u, u));
  const Wide e = add(Wide{1.0, 0}, u);
  return std::ldexp(e.hi, static_cast<int>(k));
}

}  // namespace

double power_of_ten(double exponent) {
  if (exponent == 0) return 1.0;
  return exp_wide(multiply(kLn10, exponent));
}

}  // namespace loam
