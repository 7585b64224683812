/*
 * Answers the renderer's questions from the owned game. World positions become origin-relative
 * before the submersion query, and a missing clock set becomes an empty one.
 */
#include "app/viewer_game_port.h"

namespace loam {

SubmersionKind LoadedGamePort::camera_submersion(const std::array<double, 3>& eye,
                                                 const std::array<std::array<double, 3>, 5>& probes) const {
  const IVec3 origin = game_.world.origin;
  const std::array<double, 3> camera{eye[0] - origin.x, eye[1] - origin.y, eye[2] - origin.z};
  // The offsets are differences from the eye, so the origin would cancel out and is not subtracted
  // here.
  std::array<std::array<double, 3>, 5> offsets{};
  for (std::size_t i = 0; i < probes.size(); ++i) {
    for (std::size_t a = 0; a < 3; ++a) offsets[i][a] = probes[i][a] - eye[a];
  }
  switch (game_.camera_in_powder_snow(camera, offsets)) {
    case 1: return SubmersionKind::Water;
    case 2: return SubmersionKind::Lava;
    case 3: return SubmersionKind::PowderSnow;
    default: return SubmersionKind::None;
  }
}

const ClockStates& LoadedGamePort::world_clocks() const {
  // Static, so the returned reference outlives the call.
  static const ClockStates none;
  return game_.restores.world_clocks ? *game_.restores.world_clocks : none;
}

}  // namespace loam
