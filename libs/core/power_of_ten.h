#pragma once

namespace loam {

// 10^exponent, the nearest double, computed here rather than by the C library, whose powers differ
// between systems (some are off by a unit in the last place even at 10^-2), so that a setting scales
// alike everywhere and is written back with the same digits. For |exponent| up to 300.
double power_of_ten(double exponent);

}  // namespace loam
