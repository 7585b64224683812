#pragma once

#include <array>
#include <cmath>
#include <numbers>

#include "core/position.h"
#include "session/entities/published_view.h"
#include "session/game/state/loaded_game.h"

// Aiming the player's view so that the game's own view ray meets a chosen point: tests build the
// blocks the ray hits instead of scripting its answer.
namespace loam::testing {

// The centre of `block`'s face `face` (local coordinates).
inline std::array<double, 3> face_centre(const IVec3& block, const IVec3& face) {
  return {block.x + 0.5 + face.x * 0.5, block.y + 0.5 + face.y * 0.5, block.z + 0.5 + face.z * 0.5};
}

// The eye of the player as the view ray starts from it.
inline std::array<double, 3> eye_of(const LoadedGame& game) {
  const std::array<float, 3>& v = game.player.view_position;
  return {v[0], static_cast<double>(v[1] + pose_eye_height(game.player.pose)), v[2]};
}

// Turns the view toward `point` (local coordinates) from where the player's eye is.
inline void look_at(LoadedGame& game, const std::array<double, 3>& point) {
  const std::array<double, 3> eye = eye_of(game);
  const double dx = point[0] - eye[0], dy = point[1] - eye[1], dz = point[2] - eye[2];
  game.player.pitch = static_cast<float>(std::atan2(dy, std::sqrt(dx * dx + dz * dz)));
  if (dx != 0.0 || dz != 0.0) game.player.yaw = static_cast<float>(std::atan2(dx, -dz));
}

// Puts the eye `distance` out from `point` along the face normal `face`, looking back at it: straight
// down or up onto a top or bottom face with the yaw kept (it decides what faces a placed block
// takes), level onto a side face. Only the view moves; the player's box stays where it is.
inline void view_face_from(LoadedGame& game, const std::array<double, 3>& point, const IVec3& face,
                           double distance = 0.75) {
  const float eye_height = pose_eye_height(game.player.pose);
  game.player.view_position = {static_cast<float>(point[0] + face.x * distance),
                               static_cast<float>(point[1] + face.y * distance - eye_height),
                               static_cast<float>(point[2] + face.z * distance)};
  if (face.y != 0) {
    game.player.pitch = static_cast<float>(face.y > 0 ? -std::numbers::pi / 2 : std::numbers::pi / 2);
  } else {
    game.player.pitch = 0.0f;
    game.player.yaw = static_cast<float>(std::atan2(-face.x, face.z));
  }
}

}  // namespace loam::testing
