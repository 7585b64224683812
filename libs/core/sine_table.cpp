#include "core/sine_table.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace loam::sine_table {

const std::array<float, kEntries>& table() {
  static const std::array<float, kEntries> values = [] {
    std::array<float, kEntries> out{};
    for (std::size_t i = 0; i < kEntries; ++i) {
      out[i] = static_cast<float>(std::sin(static_cast<double>(i) * std::numbers::pi * 2.0 / 65536.0));
    }
    return out;
  }();
  return values;
}

std::uint32_t index_of(float radians) {
  const float scaled = radians * kIndexPerRadian;
  std::int32_t whole = 0;
  if (std::isnan(scaled)) {
    whole = 0;
  } else if (scaled >= 2147483648.0f) {
    whole = std::numeric_limits<std::int32_t>::max();
  } else if (scaled <= -2147483648.0f) {
    whole = std::numeric_limits<std::int32_t>::min();
  } else {
    whole = static_cast<std::int32_t>(scaled);
  }
  return static_cast<std::uint32_t>(whole) & 0xFFFF;
}

}  // namespace loam::sine_table
