/*
 * Turns player and world actions into vibrations for sculk sensors. The two small emitters pick
 * position and source, then hand over to emit_game_event, which filters the event by tags and
 * source, gathers nearby sensors from the residency index and checks each against the live block
 * before making an offer. A step on a sensor takes its own shorter path, without the tag, range
 * and occlusion tests. Both paths end in offer_to_listener, which alone marks a changed listener,
 * so saving and ticking depend on going through it.
 */
#include "session/game/world/game_event_emission.h"

#include <cmath>
#include <string>
#include <utility>

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/shared_queries.h"
#include "session/blocks/redstone/redstone_signal.h"
#include "session/blocks/redstone/sculk_sensor.h"
#include "session/entities/player_presence.h"

namespace loam {

namespace {

// Resolves the origin-relative block to world coordinates first, then adds half a block on each
// axis: world block -3 has its centre at -2.5. None when the position has no world coordinates.
std::optional<DVec3> block_centre(const BlockReads& reads, const IVec3& relative) {
  const std::optional<IVec3> at = reads.absolute_position(relative);
  if (!at) return std::nullopt;
  return DVec3{at->x + 0.5, at->y + 0.5, at->z + 0.5};
}

// The redstone input entering a calibrated sensor from the face opposite its facing.
SignalReading calibrated_input(const SignalReads& signals, const IVec3& sensor_at, const SculkSensorState& sensor) {
  // An unreadable facing or a position behind the sensor that cannot be expressed gives an unknown
  // reading, which is not the same as a known level 0: the step path refuses the first and lets
  // the second through.
  const std::optional<IVec3> facing = sculk_sensor::facing_vector(sensor);
  if (!facing) return SignalReading{false, 0};
  const IVec3 back{-facing->x, -facing->y, -facing->z};
  const std::optional<IVec3> behind = deferred_updates::add(sensor_at, back);
  const std::optional<IVec3> relative = behind ? signals.relative_position(*behind) : std::nullopt;
  return relative ? redstone_signal::signal_at(signals, *relative, back) : SignalReading{false, 0};
}

// Offers a vibration to the listener of the sensor at `sensor_at`; a listener it changed is saved
// with its chunk and ticked.
void offer_to_listener(const DriverState& driver, ResidencyState& residency, BlockChangeState& changes,
                       const IVec3& sensor_at, VibrationListener& listener, Vibration vibration, bool only_idle) {
  // The offer changes the listener in place, so a copy taken beforehand is the only way to tell
  // whether anything happened. An offer without effect leaves no marks.
  const VibrationListener before = listener.clone();
  if (only_idle) {
    listener.offer_if_idle(std::move(vibration), driver.game_time);
  } else {
    listener.offer(std::move(vibration), driver.game_time);
  }
  if (before.eq(listener)) return;
  // Three marks go together: the sensor as changed, its chunk as needing a save, and the sensor as
  // pending for the sculk work.
  changes.changed_sensor_positions.insert(sensor_at);
  residency.changed_chunks.insert(chunk_of(sensor_at));
  residency.sculk.pending.insert(sensor_at);
}

}  // namespace

namespace game_events {

void emit_game_event_by(const GameEventContext& events, std::string_view event, const DVec3& position,
                        const std::optional<EntityUuid>& source) {
  // Only the presence of a source is tested; its id is not read, and a present source makes the
  // player the originator.
  if (!source) {
    emit_game_event(events, event, position, EventSourceEntity{}, EventSource{}, std::nullopt);
    return;
  }
  emit_game_event(events, event, position, player_entity(events.player), player_source(events.player), std::nullopt);
}

void emit_player_block_event(const GameEventContext& events, std::string_view event, const IVec3& position) {
  if (const std::optional<DVec3> centre = block_centre(events.signals, position))
    emit_game_event(events, event, *centre, player_entity(events.player), player_source(events.player), std::nullopt);
}

}  // namespace game_events

void game_events::emit_game_event(const GameEventContext& events, std::string_view event, const DVec3& position,
                                  const EventSourceEntity& entity, EventSource source,
                                  std::optional<std::string_view> affected_block) {
  // 1.
  if (!events.signals.installed.vibration_tags) return;
  const VibrationGameEventTags& event_tags = (*events.signals.installed.vibration_tags)->first;
  const VibrationTags& block_tags = (*events.signals.installed.vibration_tags)->second;
  // NaN would pass both range comparisons in step 5, since each is false for it, and reach the
  // integer cast, so non-finite coordinates must leave here.
  for (const double v : position) {
    if (!std::isfinite(v)) return;
  }
  // 2.
  bool dampened = false;
  if (affected_block) {
    const OptionalBool dampens = game_events::block_tag_lookup(block_tags, block_tags.dampens, *affected_block);
    // An undecided tag lookup drops the event instead of treating the block as either dampening or
    // not.
    if (dampens == OptionalBool::None) return;
    dampened = dampens == OptionalBool::True;
  }
  // 3.
  const std::string id = game_events::full_event_id(event);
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
    // Casting a double outside the 32-bit range is undefined, so the floor is checked before it is
    // converted.
    if (floor < -2147483648.0 || floor > 2147483647.0) return;
    f[i] = static_cast<std::int32_t>(floor);
  }
  // 6. Keys run x first, so the x window is one contiguous range of the index.
  SculkIndex& sculk = events.residency.sculk;
  // The sum is done in 64 bits so it cannot wrap near the integer limits. Block x 100 gives the
  // window 84 to 116. The window must be no narrower than the larger sensor range, or sensors
  // would be lost before the exact distance test.
  const std::int64_t lo_x = std::int64_t{f[0]} - 16, hi_x = std::int64_t{f[0]} + 16;
  const IVec3 first{static_cast<std::int32_t>(std::max<std::int64_t>(lo_x, INT32_MIN)), INT32_MIN, INT32_MIN};
  // Keys are copied out first and looked up again one by one, so no iterator of the scan is held
  // while listeners are offered vibrations.
  std::vector<IVec3> candidates;
  for (auto it = sculk.sensors.lower_bound(first); it != sculk.sensors.end() && it->first.x <= hi_x; ++it)
    candidates.push_back(it->first);
  for (const IVec3& s : candidates) {
    // 6.1
    if (!deferred_updates::chunk_complete(*events.signals.world.world, chunk_of(s))) continue;
    const auto it = sculk.sensors.find(s);
    // A listener that already holds an event takes no part in this one.
    if (it == sculk.sensors.end() || it->second.listener.event) continue;
    // 6.2
    const BlockState* block = events.signals.world.world->block_state_ref_at(s.x, s.y, s.z);
    if (!block) continue;
    const std::optional<SculkSensorState> sensor = parse_sculk_sensor_state(*block);
    // The index may lag behind the world, so the block must still be a sensor of the variant
    // recorded in the entry.
    if (!sensor || sensor->variant != it->second.variant) continue;
    const bool calibrated = sensor->variant == SensorVariant::Calibrated;
    // 6.3
    const std::int64_t dx = std::int64_t{f[0]} - s.x, dy = std::int64_t{f[1]} - s.y, dz = std::int64_t{f[2]} - s.z;
    const std::int64_t range = calibrated ? game_events::kCalibratedSensorRange : game_events::kSensorRange;
    // Compares squares, so no root is needed: an offset of 3, 4, 0 gives 25. A sensor exactly at
    // its range still hears.
    if (dx * dx + dy * dy + dz * dz > range * range) continue;
    // 6.4
    const SignalReading input = calibrated ? calibrated_input(events.signals, s, *sensor) : SignalReading{true, 0};
    // 6.5
    const bool own_block = f[0] == s.x && f[1] == s.y && f[2] == s.z;
    // An undecided answer counts as refusal, here and in the occlusion test below. Plain sensors
    // pass a known level 0 because they have no input to read.
    if (sculk_sensor::sensor_accepts_vibration(*sensor, event, own_block, input) != OptionalBool::True) continue;
    // 6.6, 6.7
    const DVec3 centre{s.x + 0.5, s.y + 0.5, s.z + 0.5};
    if (game_events::vibration_occluded(events.signals, position, centre) != OptionalBool::False) continue;
    const std::optional<float> distance = game_events::vibration_distance(position, centre);
    if (!distance) continue;
    // 6.8
    Vibration vibration{id, position, entity.source, entity.projectile_owner, *distance};
    offer_to_listener(events.driver, events.residency, events.changes, s, it->second.listener, std::move(vibration),
                      true);
  }
}

void game_events::sculk_sensor_step_vibration(const GameEventContext& events, const IVec3& sensor_at) {
  // 1.
  if (events.player.game_mode == GameMode::Spectator) return;
  const auto it = events.residency.sculk.sensors.find(sensor_at);
  if (it == events.residency.sculk.sensors.end()) return;
  const BlockState* block = events.signals.world.world->block_state_ref_at(sensor_at.x, sensor_at.y, sensor_at.z);
  if (block == nullptr) return;
  const std::optional<SculkSensorState> sensor = parse_sculk_sensor_state(*block);
  if (!sensor || sensor->variant != it->second.variant) return;
  // 2.
  static constexpr std::string_view kStep = "voxelmoor:step";
  // The frequency is needed twice: to match a calibrated sensor's input, and to refuse the step
  // altogether when it is 0.
  const std::uint8_t frequency = game_events::vibration_frequency(kStep);
  if (sensor->variant == SensorVariant::Calibrated) {
    const SignalReading input = calibrated_input(events.signals, sensor_at, *sensor);
    if (!input.known || input.level >= 16) return;
    // Level 0 lets every frequency through, while 1 to 15 must equal it: with input 7, a step is
    // heard only if its frequency is 7.
    if (input.level != 0 && input.level != frequency) return;
  }
  // 3.
  if (frequency == 0 || sensor->phase != SensorPhase::Inactive) return;
  // 4.
  const DVec3 at{events.player.position[0] + events.signals.world.origin.x,
                 events.player.position[1] + events.signals.world.origin.y,
                 events.player.position[2] + events.signals.world.origin.z};
  const DVec3 centre{sensor_at.x + 0.5, sensor_at.y + 0.5, sensor_at.z + 0.5};
  const std::optional<float> distance = game_events::vibration_distance(at, centre);
  if (!distance) return;
  // 5.
  Vibration vibration{std::string(kStep), at, game_events::player_entity(events.player).source, std::nullopt,
                      *distance};
  // Passing false selects the plain offer, so unlike an emitted event the step is also put to a
  // listener that is not idle.
  offer_to_listener(events.driver, events.residency, events.changes, sensor_at, it->second.listener,
                    std::move(vibration), false);
}

}  // namespace loam
