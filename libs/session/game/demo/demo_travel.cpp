#include "session/game/demo/demo_travel.h"

#include "session/entities/movement.h"
#include "session/entities/travel.h"
#include "session/game/demo/session.h"

namespace loam::travel {

TravelResult demo_travel(Session& session, const DemoTravelRequest& request) {
  TravelInput input;
  input.forward = session.movement.forward;
  input.strafe = session.movement.strafe;
  input.yaw_degrees = static_cast<float>(static_cast<double>(session.yaw) * 57.29578 - 180.0);
  input.jump = session.movement.jump;
  input.sprinting = session.movement.sprinting;
  input.using_item = session.item_use.state != kNoItemUse ? 1 : 0;
  input.moving_slowly = session.pose == 1 || session.pose == 2 ? 1 : 0;
  TravelEnvironment env{movement::demo_shape_source(session.world)};
  env.height = static_cast<float>(player_box_height(session.pose));
  env.fall_distance = session.survival.fall_distance;
  env.descend = session.movement.sneak != 0;
  env.fly_speed = request.speed;
  TravelValues values;
  values.slipperiness = 0.6f;
  values.movement_speed = request.speed;
  values.jump_velocity = request.jump_power;
  values.gravity = request.gravity;
  values.slow_falling = request.slow_falling ? 1 : 0;
  TravelMotion motion{session.position, session.velocity, session.travel_state, session.on_ground};
  TravelResult result;
  switch (request.mode) {
    case DemoTravelRequest::Mode::Spectator:
      result = spectator_flight(motion, input, env.descend, request.speed, request.factor);
      break;
    case DemoTravelRequest::Mode::Flying: result = creative_flight(motion, input, values, env); break;
    case DemoTravelRequest::Mode::Land: result = land_move(motion, input, values, env); break;
  }
  session.position = motion.position;
  session.velocity = motion.velocity;
  session.travel_state = motion.jump_cooldown;
  session.on_ground = motion.on_ground;
  return result;
}

}  // namespace loam::travel
