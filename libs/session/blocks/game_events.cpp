/*
 * Turns game events into vibrations and offers them to nearby sculk sensors. An emitted event is
 * first filtered by tags and by its source, then matched against the sensor index, and each
 * candidate must pass its range, redstone, occlusion and distance checks before its listener gets
 * the vibration. A step on a sensor takes a shorter path that skips the index scan and the
 * occlusion walk. Both paths end in one helper, which marks the sensor and its chunk only when the
 * listener changed. Helpers report undecided answers separately, and the callers here drop the
 * vibration rather than guess.
 */
#include "session/blocks/game_events.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "session/blocks/redstone_signal.h"
#include "session/blocks/sculk_sensor.h"
#include "session/blocks/shared_queries.h"
#include "session/game/loaded_game.h"

namespace loam {
namespace game_events {
namespace {

// Names are stored without a namespace; game_event_table adds it, along with the numbered resonate
// ids that are not listed here.
const std::array<std::string_view, 46> kEventNames = {
    "block_activate",
    "block_attach",
    "block_change",
    "block_close",
    "block_deactivate",
    "block_destroy",
    "block_detach",
    "block_open",
    "block_place",
    "bounce",
    "container_close",
    "container_open",
    "drink",
    "eat",
    "elytra_glide",
    "entity_damage",
    "entity_die",
    "entity_dismount",
    "entity_interact",
    "entity_mount",
    "entity_place",
    "entity_action",
    "equip",
    "explode",
    "flap",
    "fluid_pickup",
    "fluid_place",
    "hit_ground",
    "instrument_play",
    "item_interact_finish",
    "item_interact_start",
    "jukebox_play",
    "jukebox_stop_play",
    "lightning_strike",
    "note_block_play",
    "prime_fuse",
    "projectile_land",
    "projectile_shoot",
    "sculk_sensor_tendrils_clicking",
    "shear",
    "shriek",
    "splash",
    "step",
    "swim",
    "teleport",
    "unequip",
};

}  // namespace

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid.
const IdTextSet& game_event_table() {
  static const IdTextSet table = [] {
    std::vector<std::string> plain(kEventNames.begin(), kEventNames.end());
    IdTextSet out;
    for (std::string& id : namespaced_ids(plain)) out.insert(std::move(id));
    for (int n = 1; n <= 15; ++n) out.insert("voxelmoor:resonate_" + std::to_string(n));
    return out;
  }();
  return table;
}

// Works in double and narrows at the end. From (0, 0, 0) to (3, 4, 0) the sum of squares is 25 and
// the distance 5.
std::optional<float> vibration_distance(const DVec3& a, const DVec3& b) {
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(a[i]) || !std::isfinite(b[i])) return std::nullopt;
  }
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  const float distance = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
  // Finite inputs can still overflow: a difference of 1e200 squares to infinity.
  if (!std::isfinite(distance)) return std::nullopt;
  return distance;
}

}  // namespace game_events

namespace {

// 0 not in the tag, 1 in it, 2 not a block this installation knows.
std::uint8_t block_tag_lookup(const VibrationTags& tags, const IdTextSet& tag, std::string_view name) {
  // An unknown name must not pass for a block outside the tag, so it is checked first.
  if (!tags.all_blocks.contains(name)) return 2;
  return tag.contains(name) ? 1 : 0;
}

// "step" becomes "voxelmoor:step", while an id that already has a colon is kept as it is.
std::string full_event_id(std::string_view event) {
  if (event.find(':') != std::string_view::npos) return std::string(event);
  return "voxelmoor:" + std::string(event);
}

// The bounds lie one inside the int32 limits, which leaves room to floor a coordinate, centre it
// in its block and nudge it before the cast to int32.
bool finite_in_walk_range(double v) { return std::isfinite(v) && v > -2147483647.0 && v < 2147483646.0; }

// 0 reaches its end, 1 blocked, 2 uncertain.
std::uint8_t walk_line(const LoadedGame& game, const VibrationTags& tags, const DVec3& start, const DVec3& end) {
  DVec3 a{}, b{};
  // Both ends move outward by a ten-millionth of the line's extent on each axis, so an end lying
  // on a block face is settled to one side.
  for (int i = 0; i < 3; ++i) {
    const double delta = end[i] - start[i];
    a[i] = start[i] - 0.0000001 * delta;
    b[i] = end[i] + 0.0000001 * delta;
  }
  // `boundary` is the fraction of the line at which the next block face on an axis is crossed, and
  // `increment` the fraction one whole block takes. From 0.5 to 2.5 the increment is 0.5 and the
  // boundaries are 0.25 and 0.75; the next, 1.25, lies past the end.
  std::array<std::int32_t, 3> voxel{};
  std::array<std::int32_t, 3> step{};
  std::array<double, 3> increment{};
  std::array<double, 3> boundary{};
  for (int i = 0; i < 3; ++i) {
    const double floor = std::floor(a[i]);
    voxel[i] = static_cast<std::int32_t>(floor);
    const double delta = b[i] - a[i];
    step[i] = delta > 0.0 ? 1 : (delta < 0.0 ? -1 : 0);
    // An axis without movement gets a boundary that is never reached, which also avoids dividing
    // by zero.
    if (step[i] == 0) {
      increment[i] = std::numeric_limits<double>::max();
      boundary[i] = std::numeric_limits<double>::max();
    } else {
      increment[i] = 1.0 / std::fabs(delta);
      const double frac = a[i] - floor;
      // Going up, the next face is 1 - frac away; going down, it is frac away.
      boundary[i] = increment[i] * (step[i] > 0 ? 1.0 - frac : frac);
    }
  }
  // An unreadable block does not stop the walk, because an occluding block further on still gives
  // a definite answer.
  bool uncertain = false;
  const LoadedWorld& world = *game.world.world;
  auto test = [&]() -> bool {
    const auto [loaded, id] = LoadedGame::full_chunk_block_at(world, IVec3{}, game.world.min_y, game.world.top,
                                                              IVec3{voxel[0], voxel[1], voxel[2]}, game.blocks.air);
    const BlockState* state = loaded ? world.state(id) : nullptr;
    if (!state) {
      uncertain = true;
      return false;
    }
    const std::uint8_t occludes = block_tag_lookup(tags, tags.occludes, state->name);
    if (occludes == 2) uncertain = true;
    return occludes == 1;
  };
  // The start block counts too, before the first step.
  if (test()) return 1;
  while (boundary[0] <= 1.0 || boundary[1] <= 1.0 || boundary[2] <= 1.0) {
    // Takes the axis whose face comes next. On equal boundaries z goes before y and y before x, so
    // a line through a corner visits the blocks in a fixed order.
    int axis = 2;
    if (boundary[0] < boundary[1] && boundary[0] < boundary[2]) {
      axis = 0;
    } else if (boundary[1] <= boundary[0] && boundary[1] < boundary[2]) {
      axis = 1;
    }
    // Stepping past the int32 range leaves the line undecided.
    if (__builtin_add_overflow(voxel[axis], step[axis], &voxel[axis])) return 2;
    boundary[axis] += increment[axis];
    if (test()) return 1;
  }
  return uncertain ? 2 : 0;
}

}  // namespace

// Tries up to six lines between the block centres. One clear line gives 0, six blocked lines give
// 1, and otherwise the answer is 2.
std::uint8_t LoadedGame::vibration_occluded(const DVec3& source, const DVec3& target) const {
  for (int i = 0; i < 3; ++i) {
    if (!finite_in_walk_range(source[i]) || !finite_in_walk_range(target[i])) return 2;
  }
  if (!installed.vibration_tags) return 2;
  const VibrationTags& tags = (*installed.vibration_tags)->second;
  DVec3 s0{}, e{};
  double manhattan = 0.0;
  for (int i = 0; i < 3; ++i) {
    // Only the blocks matter, not where in them the points lie: a source at 3.9 is walked from
    // 3.5.
    s0[i] = std::floor(source[i]) + 0.5;
    e[i] = std::floor(target[i]) + 0.5;
    manhattan += std::fabs(s0[i] - e[i]);
  }
  // The sum of the axis distances is close to the number of faces a line crosses, so it bounds the
  // loop in walk_line.
  if (manhattan > game_events::kMaxOcclusionWalk) return 2;
  static constexpr std::array<std::array<double, 3>, 6> kNudges{
      {{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}}};
  bool uncertain = false;
  for (const auto& nudge : kNudges) {
    // Each start is moved slightly toward one face, so a line that would run exactly along block
    // edges passes on different sides in different tries.
    const DVec3 start{s0[0] + nudge[0] * 0.00001, s0[1] + nudge[1] * 0.00001, s0[2] + nudge[2] * 0.00001};
    if (start == e) return 0;
    const std::uint8_t line = walk_line(*this, tags, start, e);
    if (line == 0) return 0;
    // An undecided line does not end the search, since a later one may still be clear.
    if (line == 2) uncertain = true;
  }
  return uncertain ? 2 : 1;
}

namespace {

// The redstone input entering a calibrated sensor from the face opposite its facing.
SignalReading calibrated_input(const LoadedGame& game, const IVec3& sensor_at, const SculkSensorState& sensor) {
  const std::optional<IVec3> facing = sculk_sensor::facing_vector(sensor);
  // Without a facing the input is unknown, which is not the same as a known level of 0.
  if (!facing) return SignalReading{false, 0};
  const IVec3 back{-facing->x, -facing->y, -facing->z};
  // For a facing of (0, 0, -1) the block behind is at (0, 0, 1) from the sensor. The step is
  // checked for overflow and the result made relative to the world origin, as the signal lookup
  // takes it.
  const std::optional<IVec3> behind = deferred_updates::add(sensor_at, back);
  const std::optional<IVec3> relative = behind ? game.relative_position(*behind) : std::nullopt;
  return relative ? game.redstone_signal_at(*relative, back) : SignalReading{false, 0};
}

// Offers a vibration to the listener of the sensor at `sensor_at`; a listener it changed is saved
// with its chunk and ticked.
void offer_to_listener(LoadedGame& game, const IVec3& sensor_at, VibrationListener& listener, Vibration vibration,
                       bool only_idle) {
  // The copy must be taken before the offer; comparing afterwards shows whether anything changed,
  // so a refused offer marks nothing for saving or ticking.
  const VibrationListener before = listener.clone();
  if (only_idle) {
    listener.offer_if_idle(std::move(vibration), game.driver.game_time);
  } else {
    listener.offer(std::move(vibration), game.driver.game_time);
  }
  if (before.eq(listener)) return;
  game.changes.changed_sensor_positions.insert(sensor_at);
  game.residency.changed_chunks.insert(chunk_of(sensor_at));
  game.residency.sculk.pending.insert(sensor_at);
}

}  // namespace

namespace game_events {

EventSource player_source(const LoadedGame& game) {
  // Game mode 3 is the spectator, whose events emit_game_event drops. The player itself never
  // counts as dampening.
  return EventSource{static_cast<std::uint8_t>(game.player.game_mode == 3 ? 1 : 0),
                     static_cast<std::uint8_t>(game.player.actions.sneaking != 0 ? 1 : 0), 0};
}

EventSourceEntity player_entity(const LoadedGame& game) {
  EventSourceEntity entity;
  // A player without an identity leaves `source` absent, and the vibration is still sent without
  // it.
  if (game.player.identity) {
    VibrationEntityId id{};
    for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<std::int32_t>((*game.player.identity)[i]);
    entity.source = id;
  }
  return entity;
}

}  // namespace game_events

// Checks that concern the event alone come first, so an event nobody can hear ends before the
// sensor index is touched.
void LoadedGame::emit_game_event(std::string_view event, const DVec3& position, const EventSourceEntity& entity,
                                 EventSource source, std::optional<std::string_view> affected_block) {
  // 1.
  if (!installed.vibration_tags) return;
  const VibrationGameEventTags& event_tags = (*installed.vibration_tags)->first;
  const VibrationTags& block_tags = (*installed.vibration_tags)->second;
  for (const double v : position) {
    if (!std::isfinite(v)) return;
  }
  // 2.
  bool dampened = false;
  if (affected_block) {
    const std::uint8_t dampens = block_tag_lookup(block_tags, block_tags.dampens, *affected_block);
    // With an unknown block it cannot be told whether the vibration is dampened, so the event is
    // dropped for all sensors.
    if (dampens == 2) return;
    dampened = dampens == 1;
  }
  // 3.
  const std::string id = full_event_id(event);
  // The tag sets hold full ids, so the lookup needs the namespaced form, not `event`.
  if (!event_tags.vibrations.contains(id)) return;
  // 4.
  if (source.entity == 2) {
    if (dampened) return;
  } else {
    if (source.entity == 1) return;
    if (source.sneaking == 1 && event_tags.ignore_vibrations_sneaking.contains(id)) return;
    if (source.dampening == 1 || dampened) return;
  }
  // 5.
  std::array<std::int32_t, 3> f{};
  for (int i = 0; i < 3; ++i) {
    const double floor = std::floor(position[i]);
    // Checked before the cast, because converting a double outside the int32 range is undefined.
    if (floor < -2147483648.0 || floor > 2147483647.0) return;
    f[i] = static_cast<std::int32_t>(floor);
  }
  // 6. Keys run x first, so the x window is one contiguous range of the index.
  SculkIndex& sculk = residency.sculk;
  // The window uses the wider, calibrated range of 16 for both variants; for x = 100 it runs from
  // 84 to 116. It is computed in 64 bits so that it cannot wrap near the int32 limits.
  const std::int64_t lo_x = std::int64_t{f[0]} - 16, hi_x = std::int64_t{f[0]} + 16;
  const IVec3 first{static_cast<std::int32_t>(std::max<std::int64_t>(lo_x, INT32_MIN)), INT32_MIN, INT32_MIN};
  std::vector<IVec3> candidates;
  for (auto it = sculk.sensors.lower_bound(first); it != sculk.sensors.end() && it->first.x <= hi_x; ++it)
    candidates.push_back(it->first);
  for (const IVec3& s : candidates) {
    // 6.1
    if (!chunk_complete(chunk_of(s))) continue;
    // Candidates are plain positions, so each is looked up again here and no iterator is held from
    // one sensor to the next. A listener that already holds an event is skipped.
    const auto it = sculk.sensors.find(s);
    if (it == sculk.sensors.end() || it->second.listener.event) continue;
    // 6.2
    const BlockState* block = world.world->block_state_ref_at(s.x, s.y, s.z);
    if (!block) continue;
    const std::optional<SculkSensorState> sensor = parse_sculk_sensor_state(*block);
    // The index entry must agree with the block now standing there, otherwise its listener belongs
    // to a different variant.
    if (!sensor || sensor->variant != it->second.calibrated) continue;
    const bool calibrated = sensor->variant == 1;
    // 6.3
    const std::int64_t dx = std::int64_t{f[0]} - s.x, dy = std::int64_t{f[1]} - s.y, dz = std::int64_t{f[2]} - s.z;
    const std::int64_t range = calibrated ? game_events::kCalibratedSensorRange : game_events::kSensorRange;
    // Measured between whole blocks: a plain sensor 8 blocks away along x passes with 64, but one
    // further offset by 1 in y gives 65 and fails.
    if (dx * dx + dy * dy + dz * dz > range * range) continue;
    // 6.4
    const SignalReading input = calibrated ? calibrated_input(*this, s, *sensor) : SignalReading{true, 0};
    // 6.5
    const bool own_block = f[0] == s.x && f[1] == s.y && f[2] == s.z;
    if (sculk_sensor::sensor_accepts_vibration(*sensor, event, own_block, input) != 1) continue;
    // 6.6, 6.7
    const DVec3 centre{s.x + 0.5, s.y + 0.5, s.z + 0.5};
    // Only a definitely clear line counts, so an undecided walk silences the sensor just as a wall
    // does.
    if (vibration_occluded(position, centre) != 0) continue;
    const std::optional<float> distance = game_events::vibration_distance(position, centre);
    if (!distance) continue;
    // 6.8
    Vibration vibration{id, position, entity.source, entity.projectile_owner, *distance};
    offer_to_listener(*this, s, it->second.listener, std::move(vibration), true);
  }
}

// Offers the player's step to the one sensor at `sensor_at`, without the range, occlusion and tag
// filters of emit_game_event.
void LoadedGame::sculk_sensor_step_vibration(const IVec3& sensor_at) {
  // 1.
  if (player.game_mode == 3) return;
  const auto it = residency.sculk.sensors.find(sensor_at);
  if (it == residency.sculk.sensors.end()) return;
  const BlockState* block = world.world->block_state_ref_at(sensor_at.x, sensor_at.y, sensor_at.z);
  if (block == nullptr) return;
  const std::optional<SculkSensorState> sensor = parse_sculk_sensor_state(*block);
  if (!sensor || sensor->variant != it->second.calibrated) return;
  // 2.
  static constexpr std::string_view kStep = "voxelmoor:step";
  const std::uint8_t frequency = game_events::vibration_frequency(kStep);
  // A calibrated sensor with input 0 hears the step; any other level must equal the step's
  // frequency. An unknown or out of range level refuses it.
  if (sensor->variant == 1) {
    const SignalReading input = calibrated_input(*this, sensor_at, *sensor);
    if (!input.known || input.level >= 16) return;
    if (input.level != 0 && input.level != frequency) return;
  }
  // 3.
  if (frequency == 0 || sensor->phase != 0) return;
  // 4.
  const DVec3 at{player.position[0] + world.origin.x, player.position[1] + world.origin.y,
                 player.position[2] + world.origin.z};
  // player.position is relative to the world origin while `sensor_at` is absolute, so `at` adds
  // the origin before the two are compared.
  const DVec3 centre{sensor_at.x + 0.5, sensor_at.y + 0.5, sensor_at.z + 0.5};
  const std::optional<float> distance = game_events::vibration_distance(at, centre);
  if (!distance) return;
  // 5.
  Vibration vibration{std::string(kStep), at, game_events::player_entity(*this).source, std::nullopt, *distance};
  // Passing false uses the plain offer, so the vibration also reaches a listener that is not idle.
  offer_to_listener(*this, sensor_at, it->second.listener, std::move(vibration), false);
}

}  // namespace loam
