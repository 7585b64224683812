#pragma once

// The player's pose and the heights it gives the player's box and eye. Every rule that measures the
// player by its pose reads these, so the placement checks, the entity ticks and the camera agree.

#include <cstdint>

namespace loam {

// The player's pose as the player records keep it. The heights below measure a value past the four
// as a low pose.
enum class Pose : std::uint8_t { Standing = 0, Crouching = 1, Crawling = 2, Swimming = 3 };

// The height of the player's box: 1.8 standing, 1.5 crouching, 0.6 in the low poses, the 32-bit values
// widened (narrowing back to float gives 1.8f, 1.5f and 0.6f exactly).
constexpr double pose_box_height(Pose pose) {
  switch (pose) {
    case Pose::Standing: return static_cast<double>(1.8f);
    case Pose::Crouching: return static_cast<double>(1.5f);
    default: return static_cast<double>(0.6f);
  }
}

// The same heights written as decimal doubles, for the boxes that are built of double widths (0.3, not
// 0.3f) throughout.
constexpr double pose_box_height_decimal(Pose pose) {
  switch (pose) {
    case Pose::Standing: return 1.8;
    case Pose::Crouching: return 1.5;
    default: return 0.6;
  }
}

// The eye's height over the feet: 1.62 standing, 1.27 crouching, 0.4 in the low poses.
constexpr float pose_eye_height(Pose pose) {
  switch (pose) {
    case Pose::Standing: return 1.62f;
    case Pose::Crouching: return 1.27f;
    default: return 0.4f;
  }
}

// Half the eye height, widened, where the orbs aim at the player (halving the widened value is exact).
constexpr double pose_half_eye_height(Pose pose) { return static_cast<double>(pose_eye_height(pose)) * 0.5; }

}  // namespace loam
