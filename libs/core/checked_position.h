#pragma once

// Block position arithmetic that refuses to leave the 32-bit range: a neighbour or offset of a
// position near the edge of the coordinate range is no position at all.

#include <optional>

#include "core/position.h"

namespace loam {

// a + b, or none when a coordinate overflows.
constexpr std::optional<IVec3> checked_add(const IVec3& a, const IVec3& b) {
  IVec3 out;
  if (__builtin_add_overflow(a.x, b.x, &out.x) || __builtin_add_overflow(a.y, b.y, &out.y) ||
      __builtin_add_overflow(a.z, b.z, &out.z)) {
    return std::nullopt;
  }
  return out;
}

// a - b, or none when a coordinate overflows.
constexpr std::optional<IVec3> checked_sub(const IVec3& a, const IVec3& b) {
  IVec3 out;
  if (__builtin_sub_overflow(a.x, b.x, &out.x) || __builtin_sub_overflow(a.y, b.y, &out.y) ||
      __builtin_sub_overflow(a.z, b.z, &out.z)) {
    return std::nullopt;
  }
  return out;
}

}  // namespace loam
