/*
 * Answers read-only questions about the running game: its clocks, what the camera is in and which
 * block the player looks at. The camera query turns world positions into a local camera and
 * offsets before it asks the fluid code, while the look query casts a ray from the player's eye.
 */
#include "session/game/player/client_queries.h"

#include <cmath>

#include "session/blocks/changes/block_reads.h"
#include "session/game/player/camera_fluid.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "world/movement.h"

namespace loam::client_queries {

const ClockStates& world_clocks(const RestoreSlots& restores) {
  // A static empty value lets the function return a reference that stays valid when there are no
  // clocks.
  static const ClockStates none;
  return restores.world_clocks ? *restores.world_clocks : none;
}

SubmersionKind camera_submersion(const BlockReads& reads, const std::array<double, 3>& eye,
                                 const std::array<std::array<double, 3>, 5>& probes) {
  const IVec3 origin = reads.world.origin;
  const std::array<double, 3> camera{eye[0] - origin.x, eye[1] - origin.y, eye[2] - origin.z};
  std::array<std::array<double, 3>, 5> offsets{};
  for (std::size_t i = 0; i < probes.size(); ++i) {
    // A difference between two world positions needs no origin, so the offsets fit the local
    // camera as they are.
    for (std::size_t a = 0; a < 3; ++a) offsets[i][a] = probes[i][a] - eye[a];
  }
  return camera_in_powder_snow(reads, camera, offsets);
}

}  // namespace loam::client_queries

namespace loam {
namespace {

constexpr double kLookReach = 5.0;

}  // namespace

std::optional<LookTarget> look_target(const BlockReads& reads, const PlayerPlacement& at) {
  const std::array<double, 3> start{at.x, static_cast<double>(at.y) + static_cast<double>(pose_eye_height(at.pose)),
                                    at.z};
  const float cos_pitch = std::cos(at.pitch);
  // The angles are in radians. Yaw 0 and pitch 0 look along -z, a yaw of a quarter turn looks
  // along +x, and a positive pitch raises y.
  const std::array<float, 3> direction{std::sin(at.yaw) * cos_pitch, std::sin(at.pitch), -std::cos(at.yaw) * cos_pitch};
  const RayHit hit = target_block(reads, start, direction, kLookReach);
  if (!hit.hit()) return std::nullopt;
  return LookTarget{hit.block, hit.face};
}

}  // namespace loam
