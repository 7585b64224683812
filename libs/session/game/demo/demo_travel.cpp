#include "session/game/demo/demo_travel.h"

#include <cmath>

#include "session/entities/movement.h"
#include "session/entities/travel.h"
#include "session/game/demo/session.h"
#include "session/game/player/equipment_values.h"
#include "session/game/player/player_travel.h"

namespace loam::travel {
namespace {

constexpr double kHalfWidth = static_cast<double>(0.3f);
constexpr double kInset = 1e-7;

}  // namespace

// The demo's speeds take no equipment's modifiers: they are those of the attribute, which the demo
// never changes from the base 0.1, and of the effects, so their evaluation cannot fail.
MovementSpeeds demo_movement_speeds(PlayerState& player) {
  if (!equipment_values::refresh_movement_speed_values(player, nullptr)) fatal("vanilla movement speed");
  const std::array<float, 2>& speeds = *player.movement_speed_cache;
  return {speeds[0], speeds[1]};
}

bool demo_box_free(const BlockWorld& world, const std::array<double, 3>& feet, double height) {
  const double min_x = feet[0] - kHalfWidth + kInset, max_x = feet[0] + kHalfWidth - kInset;
  const double min_y = feet[1] + kInset, max_y = feet[1] + height - kInset;
  const double min_z = feet[2] - kHalfWidth + kInset, max_z = feet[2] + kHalfWidth - kInset;
  for (auto x = static_cast<std::int32_t>(std::floor(min_x)); x <= static_cast<std::int32_t>(std::floor(max_x)); ++x) {
    for (auto y = static_cast<std::int32_t>(std::floor(min_y)); y <= static_cast<std::int32_t>(std::floor(max_y));
         ++y) {
      for (auto z = static_cast<std::int32_t>(std::floor(min_z)); z <= static_cast<std::int32_t>(std::floor(max_z));
           ++z) {
        const std::optional<Aabb> shape = demo_block_shape(world.block_at({x, y, z}));
        if (!shape) continue;
        if (min_x < x + shape->max[0] && max_x > x + shape->min[0] && min_y < y + shape->max[1] &&
            max_y > y + shape->min[1] && min_z < z + shape->max[2] && max_z > z + shape->min[2]) {
          return false;
        }
      }
    }
  }
  return true;
}

TravelResult demo_travel(Session& session) {
  // The travel input is the movement preparation's, its slow walking the crouch that step decided.
  TravelValues& values = session.player_phases.travel;
  TravelEnvironment env{movement::demo_shape_source(session.world)};
  env.height = static_cast<float>(pose_box_height(session.player.pose));
  env.fall_distance = session.player.fall_distance;
  env.descend = session.player.actions.sneaking != 0;
  env.fly_speed = values.movement_speed;
  TravelMotion motion{session.player.position, session.player.motion, session.player_phases.jump_cooldown,
                      session.player.on_ground != 0};
  // The demo world has no fluids to move through.
  const TravelResult result =
      travel_in_mode(motion, values, env, nullptr, TravelRules{.spectator_sprint_factor = 0.13f});
  session.player.position = motion.position;
  session.player.motion = motion.velocity;
  session.player_phases.jump_cooldown = motion.jump_cooldown;
  session.player.on_ground = motion.on_ground;
  return result;
}

}  // namespace loam::travel
