#include "session/game/player/client_queries.h"

#include "session/game/player/camera_fluid.h"
#include "session/game/state/loaded_game.h"

namespace loam::client_queries {

float partial_tick(const LoadedGame& game) { return game.partial_tick(); }

const ClockStates& world_clocks(const LoadedGame& game) {
  static const ClockStates none;
  return game.restores.world_clocks ? *game.restores.world_clocks : none;
}

SubmersionKind camera_submersion(const LoadedGame& game, const std::array<double, 3>& eye,
                                 const std::array<std::array<double, 3>, 5>& probes) {
  const IVec3 origin = game.world.origin;
  const std::array<double, 3> camera{eye[0] - origin.x, eye[1] - origin.y, eye[2] - origin.z};
  std::array<std::array<double, 3>, 5> offsets{};
  for (std::size_t i = 0; i < probes.size(); ++i) {
    for (std::size_t a = 0; a < 3; ++a) offsets[i][a] = probes[i][a] - eye[a];
  }
  return camera_in_powder_snow(game, camera, offsets);
}

}  // namespace loam::client_queries
