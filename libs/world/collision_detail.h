#pragma once

// The property and box helpers that the collision module's parts share: the property readers,
// the shape builders and the face tests all read the same values and write the same boxes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "world/block_properties.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam::collision::detail {

// ---- Property helpers ----

inline bool has(const PropertyMap& properties, std::string_view key, std::string_view value) {
  const std::string* found = find_property(properties, key);
  return found != nullptr && *found == value;
}

inline std::optional<bool> read_bool(const PropertyMap& properties, std::string_view key) {
  const std::string* found = find_property(properties, key);
  if (found == nullptr) return std::nullopt;
  if (*found == "true") return true;
  if (*found == "false") return false;
  return std::nullopt;
}

inline bool is_bool(const PropertyMap& properties, std::string_view key) {
  return read_bool(properties, key).has_value();
}

// The index of the property's value in `values`, or none.
template <std::size_t N>
inline std::optional<std::size_t> read_choice(const PropertyMap& properties, std::string_view key,
                                              const std::array<std::string_view, N>& values) {
  const std::string* found = find_property(properties, key);
  if (found == nullptr) return std::nullopt;
  for (std::size_t i = 0; i < N; ++i) {
    if (*found == values[i]) return i;
  }
  return std::nullopt;
}

enum class Facing : std::uint8_t { North, South, West, East };
inline constexpr std::array<std::string_view, 4> kFacingNames = {"north", "south", "west", "east"};

inline std::optional<Facing> read_facing(const PropertyMap& properties, std::string_view key = "facing") {
  auto index = read_choice(properties, key, kFacingNames);
  if (!index) return std::nullopt;
  return static_cast<Facing>(*index);
}

constexpr std::string_view facing_name(Facing f) { return kFacingNames[static_cast<std::size_t>(f)]; }

constexpr Facing opposite(Facing f) {
  switch (f) {
    case Facing::North: return Facing::South;
    case Facing::South: return Facing::North;
    case Facing::West: return Facing::East;
    case Facing::East: return Facing::West;
  }
  return f;
}

// (x, z) of the facing as a horizontal vector.
inline constexpr std::array<std::int32_t, 2> facing_vector(Facing f) {
  switch (f) {
    case Facing::North: return {0, -1};
    case Facing::South: return {0, 1};
    case Facing::West: return {-1, 0};
    case Facing::East: return {1, 0};
  }
  return {0, 0};
}

// A one-character value from `lo` to `hi`, as its digit.
inline std::optional<std::uint8_t> read_digit(const PropertyMap& properties, std::string_view key, char lo, char hi) {
  const std::string* found = find_property(properties, key);
  if (found == nullptr || found->size() != 1 || (*found)[0] < lo || (*found)[0] > hi) return std::nullopt;
  return static_cast<std::uint8_t>((*found)[0] - '0');
}

// The decimal rendering of a number up to `max`, without sign or leading zeros.
inline std::optional<std::uint32_t> plain_decimal(std::string_view text, std::uint32_t max) {
  constexpr std::size_t kMaxDigits = 9;  // keeps the accumulation far from overflow
  if (text.empty() || text.size() > kMaxDigits || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

// ---- Box helpers ----

// A box given in sixteenths of a block; every value used divides exactly.
constexpr ShapeBox px(float x0, float y0, float z0, float x1, float y1, float z1) {
  return {x0 / 16.0f, y0 / 16.0f, z0 / 16.0f, x1 / 16.0f, y1 / 16.0f, z1 / 16.0f};
}

constexpr float lo(const ShapeBox& b, int axis) { return axis == 0 ? b.min_x : axis == 1 ? b.min_y : b.min_z; }
constexpr float hi(const ShapeBox& b, int axis) { return axis == 0 ? b.max_x : axis == 1 ? b.max_y : b.max_z; }

inline std::optional<CollisionShape> one(const ShapeBox& box) { return CollisionShape{box}; }
inline std::optional<CollisionShape> empty_shape() { return CollisionShape{}; }

inline constexpr ShapeBox kFullBox = px(0, 0, 0, 16, 16, 16);
inline constexpr ShapeBox kBottomSlabBox = px(0, 0, 0, 16, 8, 16);

inline ShapeBox side_slab(Facing side) {
  switch (side) {
    case Facing::North: return px(0, 0, 0, 16, 16, 3);
    case Facing::South: return px(0, 0, 13, 16, 16, 16);
    case Facing::West: return px(0, 0, 0, 3, 16, 16);
    case Facing::East: return px(13, 0, 0, 16, 16, 16);
  }
  return kFullBox;
}

inline constexpr std::array<std::string_view, 2> kHalfNames = {"bottom", "top"};
inline constexpr std::array<std::string_view, 2> kHingeNames = {"left", "right"};
inline constexpr std::array<std::string_view, 5> kStairShapes = {"straight", "inner_left", "inner_right", "outer_left",
                                                                 "outer_right"};

}  // namespace loam::collision::detail
