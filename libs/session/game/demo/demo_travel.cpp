#include "session/game/demo/demo_travel.h"

#include "session/entities/movement.h"
#include "session/entities/travel.h"
#include "session/game/demo/session.h"
#include "session/game/player/player_travel.h"

namespace loam::travel {

TravelResult demo_travel(Session& session) {
  TravelValues& values = session.player_phases.travel;
  TravelInput& input = values.input;
  input.forward = session.player.actions.movement_input.forward;
  input.strafe = session.player.actions.movement_input.strafe;
  input.yaw_degrees = static_cast<float>(static_cast<double>(session.player.yaw) * 57.29578 - 180.0);
  input.jump = session.player.actions.movement_input.jump;
  input.sprinting = session.player.sprinting;
  input.using_item = session.player.active_use.state.has_value() ? 1 : 0;
  input.moving_slowly = session.player.pose == Pose::Crouching || session.player.pose == Pose::Crawling ? 1 : 0;
  TravelEnvironment env{movement::demo_shape_source(session.world)};
  env.height = static_cast<float>(pose_box_height(session.player.pose));
  env.fall_distance = session.player.fall_distance;
  env.descend = session.player_phases.shift_key_down != 0;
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
