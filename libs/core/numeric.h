#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/position.h"

namespace loam {

// The box of blocks that a replace-disk effect walks: x and z within the radius of the centre
// block, y from `min_y` up to the centre row.
struct DiskArea {
  bool valid = false;  // when false the other fields are meaningless
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t count = 0;
  std::uint64_t index = 0;
  std::array<double, 3> origin{};
  std::int32_t radius_sq = 0;
  std::int32_t min_x = 0, min_y = 0, min_z = 0;
};

inline constexpr std::uint64_t kMaxDiskAreaBlocks = 1000000;

DiskArea block_pos_offset_within(const std::array<double, 3>& position, IVec3 offset, std::int32_t radius,
                                 std::int32_t height);

// The half-open row window [low, high) around `centre`, cut at `floor`; the half-width must be 3 to 10.
std::optional<std::pair<std::int32_t, std::int32_t>> range_around(std::int32_t centre, std::int32_t floor,
                                                                  std::int32_t half_width);

struct AnimatedSurface {
  double u_base = 0;
  double v_base = 0;
  float u_speed = 0;
  float v_speed = 0;
};

struct AnimatedOffset {
  float u = 0;
  float v = 0;
  std::uint8_t block_light = 0;
  std::uint8_t sky_light = 0;
};

// The scrolled texture offset at this tick and the light levels brightened onto 3 to 15.
// `packed_light` holds block light in its low byte and sky light in its high byte.
AnimatedOffset animated_offset_and_light(const AnimatedSurface& surface, std::int32_t tick, float partial_tick,
                                         std::uint16_t packed_light);

}  // namespace loam
