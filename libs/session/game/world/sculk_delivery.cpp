/*
 * Advances the vibration listeners of pending sculk sensors and switches a sensor on when a
 * vibration arrives. Delivery walks the pending positions, ticks a clone of each listener, lets
 * activate change the world, then stores the clone if it differs. Both functions share the sensor
 * index in game.residency.sculk, and a block change may alter it, so entries are looked up again
 * after activation instead of being held across it. Chunks whose sensor records change are noted
 * in changed_chunks.
 */
#include "session/game/world/sculk_delivery.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/redstone/redstone_lamp.h"
#include "session/blocks/redstone/sculk_sensor.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/tick_scheduling.h"

namespace loam {

namespace {

constexpr std::array<IVec3, 6> kLampNeighbours{{{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}}};

bool area_loaded(const LoadedGame& game, ChunkPos centre) {
  for (std::int64_t dx = -1; dx <= 1; ++dx) {
    for (std::int64_t dz = -1; dz <= 1; ++dz) {
      // Computed in 64 bits so that a centre at the edge of the 32-bit range yields false instead
      // of wrapping: 2147483647 + 1 is seen as out of range. All nine chunks must be complete.
      const std::int64_t x = centre.x + dx, z = centre.z + dz;
      if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max() ||
          z < std::numeric_limits<std::int32_t>::min() || z > std::numeric_limits<std::int32_t>::max())
        return false;
      if (!deferred_updates::chunk_complete(*game.world.world,
                                            {static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)}))
        return false;
    }
  }
  return true;
}

void activate(LoadedGame& game, const IVec3& p, const SculkSensorState& sensor, const Vibration& vibration) {
  std::array<double, 3> floored{};
  // Floor, not truncation, finds the source block for negative positions: -0.5 belongs to block
  // -1, whereas a plain cast gives 0.
  for (std::size_t i = 0; i < 3; ++i) floored[i] = std::floor(vibration.pos[i]);
  const auto [lo, hi] = std::minmax({floored[0], floored[1], floored[2]});
  // Converting a double outside the 32-bit range to an integer is undefined, so such a source is
  // refused before the cast. A NaN coordinate is taken as 0 for the same reason.
  if (lo < -2147483648.0 || hi > 2147483647.0) return;
  std::array<std::int32_t, 3> source{};
  for (std::size_t i = 0; i < 3; ++i) source[i] = std::isnan(floored[i]) ? 0 : static_cast<std::int32_t>(floored[i]);
  if (sensor.phase != SensorPhase::Inactive) return;
  const double ddx = static_cast<double>(p.x) - source[0];
  const double ddy = static_cast<double>(p.y) - source[1];
  const double ddz = static_cast<double>(p.z) - source[2];
  // Measured from block to block: a sensor at (0, 64, 0) and a source at (3, 64, 4) are 5 apart.
  const float d = static_cast<float>(std::sqrt(ddx * ddx + ddy * ddy + ddz * ddz));
  if (!std::isfinite(d)) return;
  const bool calibrated = sensor.variant == SensorVariant::Calibrated;
  const std::int32_t duration =
      calibrated ? sculk_delivery::kCalibratedActiveTicks : sculk_delivery::kSensorActiveTicks;
  const std::uint32_t frequency = game_events::vibration_frequency(vibration.game_event);
  const std::optional<IVec3> relative = BlockReads(game).relative_position(p);
  if (!relative) return;

  SculkSensorState active = sensor;
  active.phase = SensorPhase::Active;
  active.power = sculk_sensor::vibration_power(d, calibrated);
  const std::optional<BlockState> state = loam::sculk_sensor_block_state(active);
  if (!state) return;
  const BlockStateId id = loam::intern_block_state(StateTables(game), std::move(*state));
  // If the block cannot be set, nothing else happens: no tick, no lamp update, no sound. The write
  // takes the relative position, while the tick below is filed under the absolute one.
  if (!pipeline::set_with_updates(BlockChangeContext(game).writes(), *relative, id)) return;
  scheduled_ticks::schedule_sculk_sensor_tick(game.scheduled, game.ticks.scheduled_tick_chunks,
                                              frame_driver::tick_clock(game.driver), p, sensor.variant, duration);

  // Lamps are refreshed around the sensor and around the block beneath it. For a sensor at y 64
  // the bases are y 64 and 63, giving twelve updates; at the lowest y there is no block beneath
  // and six remain.
  std::vector<IVec3> around{*relative};
  if (relative->y != std::numeric_limits<std::int32_t>::min())
    around.push_back({relative->x, relative->y - 1, relative->z});
  for (const IVec3& base : around) {
    for (const IVec3& offset : kLampNeighbours) {
      if (const std::optional<IVec3> lamp = deferred_updates::add(base, offset))
        redstone_lamp::update(BlockChangeContext(game).writes(), SignalReads(game), *lamp);
    }
  }
  // A waterlogged sensor stays silent and draws no random number. Otherwise an `r` of 0.5 gives
  // 0.8 + 0.2 * 0.5 = 0.9.
  if (!sensor.waterlogged) {
    const float r = game.randoms.world_random.next_float();
    game.queues.sound_events.push(SoundRecord{SoundText::fixed("voxelmoor:block.sculk_sensor.clicking"), 1.0f,
                                              0.8f + 0.2f * r, PositionedSoundCategory::Block, p.x + 0.5, p.y + 0.5,
                                              p.z + 0.5});
  }
  // Looked up only now because the block changes above may have removed the record.
  if (const auto it = game.residency.sculk.sensors.find(p); it != game.residency.sculk.sensors.end())
    it->second.last_frequency = frequency;
}

}  // namespace

void sculk_delivery::deliver_sculk_vibrations(LoadedGame& game) {
  SculkIndex& sculk = game.residency.sculk;
  // A copy of the set, since entries are erased from it during the walk.
  const std::vector<IVec3> positions(sculk.pending.begin(), sculk.pending.end());
  for (const IVec3& p : positions) {
    const ChunkPos chunk = chunk_of(p);
    const BlockState* block = deferred_updates::chunk_complete(*game.world.world, chunk)
                                  ? game.world.world->block_state_ref_at(p.x, p.y, p.z)
                                  : nullptr;
    // The position stays pending until its chunk is complete and the block can be read.
    if (!block) continue;
    const std::optional<SculkSensorState> sensor = loam::parse_sculk_sensor_state(*block);
    if (!sensor) {
      sculk.pending.erase(p);
      // The sensor block is gone, so its record moves to `detached` rather than being lost, and
      // the chunk is noted as changed.
      if (auto node = sculk.sensors.extract(p); !node.empty()) {
        sculk.detached.insert_or_assign(p, std::move(node.mapped()));
        game.residency.changed_chunks.insert(chunk);
      }
      continue;
    }
    const bool loaded = area_loaded(game, chunk);
    const auto it = sculk.sensors.find(p);
    if (it == sculk.sensors.end()) {
      sculk.pending.erase(p);
      continue;
    }
    if (sensor->variant != it->second.variant) continue;
    // Ticking a clone keeps the listener usable even if activate removes the stored record; in
    // that case the clone is discarded below.
    VibrationListener copy = it->second.listener.clone();
    const std::optional<Vibration> arrived = copy.travel_tick(game.driver.game_time, loaded);
    if (arrived) activate(game, p, *sensor, *arrived);
    const auto stored = sculk.sensors.find(p);
    if (stored == sculk.sensors.end()) continue;
    // Only a real difference marks the chunk as changed. The frequency set by activate lies
    // outside the listener, so this assignment does not overwrite it.
    if (!copy.eq(stored->second.listener)) {
      game.residency.changed_chunks.insert(chunk);
      stored->second.listener = copy;
    }
    // A sensor stays pending as long as its listener holds an event or its selector does.
    if (!copy.event && !copy.selector.event) sculk.pending.erase(p);
  }
}

}  // namespace loam
