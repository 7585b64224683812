/*
 * Rules for the player's tick phases: the pose's box, step and swim events, contact order, the
 * movement report, exhaustion and jump speed. Most depend on their arguments alone. The step
 * accumulator and the report fields carry over between calls, so an extra or skipped call shifts
 * when the next event or report falls.
 */
#include "session/entities/player_phase_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "session/entities/fire_contact.h"

namespace loam {

namespace breathing {

PlayerBox player_box(const std::array<double, 3>& position, Pose pose) {
  return PlayerBox{
      {position[0] - kPlayerHalfWidth, position[1], position[2] - kPlayerHalfWidth},
      {position[0] + kPlayerHalfWidth, position[1] + pose_box_height(pose), position[2] + kPlayerHalfWidth}};
}

}  // namespace breathing

namespace bubble_push {
namespace {

// The float 0.6 is widened and the product rounded to float once; a double 0.6 could change the
// last bits and move an event.
float widened_product(double distance) { return static_cast<float>(distance * static_cast<double>(0.6f)); }

// Truncates and adds one: 1.2 gives 2 and 2.0 gives 3. The checks come first because casting NaN
// or an out-of-range float to an integer is undefined.
float advance_from(float walked) {
  if (std::isnan(walked)) return 1.0f;
  if (walked >= 2147483647.0f) return static_cast<float>(std::numeric_limits<std::int32_t>::max()) + 1.0f;
  if (walked <= -2147483648.0f) return static_cast<float>(std::numeric_limits<std::int32_t>::min()) + 1.0f;
  return static_cast<float>(static_cast<std::int32_t>(walked)) + 1.0f;
}

}  // namespace

MovementEvent movement_event_kind(StepAccumulator& acc, const MovementRecord& r) {
  if (!acc.enabled || !r.valid) return MovementEvent::None;
  if (!r.support_air || !std::isfinite(r.dx) || !std::isfinite(r.dy) || !std::isfinite(r.dz)) {
    // Nothing in this function enables the accumulator again, so every later call with it returns
    // None at once.
    acc.enabled = false;
    return MovementEvent::None;
  }
  const double full = std::sqrt(r.dx * r.dx + r.dy * r.dy + r.dz * r.dz);
  const double horizontal = std::sqrt(r.dz * r.dz + r.dx * r.dx);
  acc.walked += widened_product(r.support_climbable ? full : horizontal);
  acc.total += widened_product(full);
  if (!std::isfinite(acc.walked) || !std::isfinite(acc.total)) {
    acc.enabled = false;
    return MovementEvent::None;
  }
  // Distance over air is already added above, so an event can come due in flight and is held until
  // there is support. From a mark of 1 to one of 2 takes about 1.67 blocks.
  if (acc.walked <= acc.next_event || *r.support_air) return MovementEvent::None;
  if (!r.on_block_air) {
    acc.enabled = false;
    return MovementEvent::None;
  }
  const bool flat_crouch = r.crouching && r.dy == 0.0;
  const bool step =
      !*r.on_block_air && !r.swimming && (r.on_ground || r.on_block_climbable || r.on_rails || flat_crouch);
  const auto advance = [&] { acc.next_event = advance_from(acc.walked); };
  if (r.on_block_is_support) {
    if (step) {
      advance();
      return MovementEvent::Step;
    }
  } else if (!r.support_climbable && !r.on_block_climbable && !r.on_rails && !flat_crouch) {
    if (step) {
      // The step uses up its mark without an event, which still puts the next one off.
      advance();
      return MovementEvent::None;
    }
  } else if (!r.swimming) {
    advance();
    return MovementEvent::Step;
  }
  if (r.in_water) {
    advance();
    return MovementEvent::Swim;
  }
  // The mark stays where it is, so the event remains due for the next call.
  return MovementEvent::None;
}

}  // namespace bubble_push

namespace box_fluids {

// How many whole cells ahead of the box's leading face the contact lies as its sub-step begins.
std::int64_t contact_key(const PlayerBox& box, const std::array<double, 3>& movement, std::uint8_t order,
                         const IVec3& block) {
  return fire_contact::cells_before_contact(Aabb{box.min, box.max}, movement, movement,
                                            std::min<std::uint8_t>(order, 2), block);
}

}  // namespace box_fluids

namespace travel_phase {

void report_movement(PlayerPhaseState& s, const std::array<double, 3>& at) {
  ++s.report_counter;
  const double dx = at[0] - s.reported_position[0];
  const double dy = at[1] - s.reported_position[1];
  const double dz = at[2] - s.reported_position[2];
  // 4e-8 is the square of 0.0002 blocks. The distance runs from the last reported position, so
  // slow drift adds up until it is reported; the 20th quiet call reports regardless.
  if (s.report_counter <= 19 && dx * dx + dy * dy + dz * dz <= 4e-8) {
    s.reported_motion = {0.0, 0.0, 0.0};
    return;
  }
  s.reported_position = at;
  s.report_counter = 0;
  s.reported_motion = {at[0] - s.report_base[0], at[1] - s.report_base[1], at[2] - s.report_base[2]};
  s.report_base = at;
}

float movement_exhaustion(const std::array<double, 3>& m, bool eyes_in_water, bool swimming, bool in_water,
                          bool sprinting, bool on_ground) {
  double d = 0.0;
  float factor = 0.0f;
  if (eyes_in_water || swimming) {
    d = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    factor = 0.01f;
  } else if (in_water) {
    d = std::sqrt(m[0] * m[0] + m[2] * m[2]);
    factor = 0.01f;
  } else if (sprinting && on_ground) {
    d = std::sqrt(m[0] * m[0] + m[2] * m[2]);
    factor = 0.1f;
  } else {
    return 0.0f;
  }
  const double rounded = std::floor(d * 100.0 + 0.5);
  // Counts whole hundredths: sprinting 0.28 blocks gives 28 and an exhaustion of 0.028, while less
  // than 0.005 costs nothing. The negated comparison also sends NaN to 0.
  const std::int32_t c = !(rounded > 0.0)          ? 0
                         : rounded >= 2147483647.0 ? 2147483647
                                                   : static_cast<std::int32_t>(rounded);
  return c > 0 ? factor * static_cast<float>(c) * 0.01f : 0.0f;
}

}  // namespace travel_phase

namespace movement_prep {

float jump_velocity(float strength, float factor, bool jump_boost, std::uint8_t amplifier) {
  // Amplifier 0 already adds 0.1, so 0.42 at factor 1 becomes 0.52; the block's factor does not
  // scale the boost.
  const float boost = jump_boost ? 0.1f * static_cast<float>(amplifier + 1) : 0.0f;
  return strength * factor + boost;
}

}  // namespace movement_prep

}  // namespace loam
