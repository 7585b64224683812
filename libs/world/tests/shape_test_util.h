/*
 * Helpers shared by the shape tests: they build block states and shapes in a short notation and
 * turn both back into text for failure messages. Shapes go in and come out in sixteenths, so a
 * message can be compared directly with the table that failed.
 */
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "world/collision.h"

namespace loam::shape_test {

// The pair's const key matches a map's element type, so the braced list can initialise the
// properties directly.
inline BlockState state(std::string name, std::initializer_list<std::pair<const std::string, std::string>> props = {}) {
  return BlockState{std::move(name), PropertyMap(props)};
}

// The shape of a state with the traits it would be interned with.
inline std::optional<CollisionShape> shape_of(const BlockState& s) {
  return collision::collision_shape(s, block_traits::classify(s));
}

// Boxes written in sixteenths of a block, as the shapes are designed.
using Sixteenths = std::array<float, 6>;

inline CollisionShape sixteenths(std::initializer_list<Sixteenths> boxes) {
  CollisionShape shape;
  // Dividing by 16 only changes the exponent, so 13 becomes exactly 0.8125 and tests can compare
  // with ==.
  for (const auto& b : boxes) shape.push_back({b[0] / 16, b[1] / 16, b[2] / 16, b[3] / 16, b[4] / 16, b[5] / 16});
  return shape;
}

inline std::string describe(const BlockState& s) {
  std::string text = s.name + "[";
  bool first = true;
  for (const auto& [k, v] : s.properties) {
    text += (first ? "" : ",") + k + "=" + v;
    first = false;
  }
  return text + "]";
}

inline std::string describe(const std::optional<CollisionShape>& shape) {
  // Keeps a missing shape apart from an empty one, which prints as "{}".
  if (!shape) return "none";
  std::string text = "{";
  for (const ShapeBox& b : *shape) {
    text += "(";
    for (float v : {b.min_x, b.min_y, b.min_z, b.max_x, b.max_y, b.max_z}) text += std::to_string(v * 16) + " ";
    text += ")";
  }
  return text + "}";
}

}  // namespace loam::shape_test
