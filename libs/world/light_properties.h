#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "world/block_state.h"

namespace loam {

// Directions of the light engine, also the order of the face masks; d ^ 1 is the opposite of d.
inline constexpr std::size_t kLightDirections = 6;
inline constexpr std::size_t kFacePosX = 0, kFaceNegX = 1, kFacePosY = 2, kFaceNegY = 3, kFacePosZ = 4, kFaceNegZ = 5;
inline constexpr std::array<std::array<std::int32_t, 3>, kLightDirections> kLightSteps = {{
    {1, 0, 0},
    {-1, 0, 0},
    {0, 1, 0},
    {0, -1, 0},
    {0, 0, 1},
    {0, 0, -1},
}};

inline constexpr std::uint8_t kMaxLightLevel = 15;

// 16 rows of 16 bits: bit b of row r closes the cell [r/16, (r+1)/16) x [b/16, (b+1)/16) of a face.
// Rows run along Y for the X faces and along X for the others; bits along Z, except on the Z faces
// where they run along Y.
using FaceMask = std::array<std::uint16_t, 16>;

// How one block state treats light.
struct LightProperties {
  std::array<FaceMask, kLightDirections> faces{};
  std::uint8_t opacity = 0;  // 0 to 15, as derived; passing light loses at least 1
  std::uint8_t emission = 0;
  bool has_occlusion = false;  // any face bit set

  friend bool operator==(const LightProperties&, const LightProperties&) = default;
};

struct LightBehaviour {
  std::uint8_t opacity = 0;
  std::uint8_t emission = 0;
  friend bool operator==(const LightBehaviour&, const LightBehaviour&) = default;
};

namespace light {

// The light description of a state, with its traits read by state id. Every state has one: the
// decision list's where it describes the state exactly, else the one its collision shape gives.
LightProperties light_properties(const BlockState& state, const BlockTraits& traits);

// Opacity and emission by the decision list over the name and the property values; none for a state
// the list does not describe exactly.
std::optional<LightBehaviour> light_behaviour(const BlockState& state, const BlockTraits& traits);

// Every listed property is present and "true" or "false".
bool all_bool_properties(const BlockState& state, std::span<const std::string_view> names);
bool has_axis(const BlockState& state);
bool has_horizontal_facing(const BlockState& state);
// The property is the canonical decimal text of a number from 0 to `max`.
bool int_property_within(const BlockState& state, std::string_view name, std::uint8_t max);

// Two facing masks together close every row of the face between them.
constexpr bool faces_close_gap(const FaceMask& a, const FaceMask& b) {
  for (std::size_t row = 0; row < a.size(); ++row) {
    if ((a[row] | b[row]) != 0xFFFF) return false;
  }
  return true;
}

// Whether replacing `old_state` (null: not known) by `new_state` can alter sky light: sky light sees
// only opacity and faces, so a change of emission alone cannot. `old_traits` is unread without an old
// state.
bool sky_light_properties_differ(const BlockState* old_state, const BlockTraits& old_traits,
                                 const BlockState& new_state, const BlockTraits& new_traits);

}  // namespace light
}  // namespace loam
