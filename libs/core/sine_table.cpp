#include "core/sine_table.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "core/saturating.h"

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
  return static_cast<std::uint32_t>(saturating_cast<std::int32_t>(radians * kIndexPerRadian)) & 0xFFFF;
}

const std::array<float, kEntries>& table64() {
  static const std::array<float, kEntries> values = [] {
    std::array<float, kEntries> out{};
    for (std::size_t i = 0; i < kEntries; ++i) {
      out[i] = static_cast<float>(std::sin(static_cast<double>(i) / kIndexPerRadian64));
    }
    return out;
  }();
  return values;
}

std::uint32_t index_of64(double scaled_angle) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(saturating_cast<std::int64_t>(scaled_angle)) & 0xFFFF);
}

}  // namespace loam::sine_table
