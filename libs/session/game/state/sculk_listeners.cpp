/*
 * Turns the saved vibration listeners of one chunk's block entities into entries of the shared
 * sculk index. Loading gives a position, listener and variant for each sensor, and indexing then
 * keeps those that agree with the block now standing there. A chunk is done once: a repeated call
 * returns at once, while a chunk without block entity data or with unreadable sensors stays
 * unmarked and can be tried again.
 */
#include "session/game/state/sculk_listeners.h"

#include <fmt/format.h>

#include <optional>
#include <utility>
#include <vector>

#include "session/blocks/changes/game_events.h"
#include "session/blocks/records/block_entities.h"
#include "session/blocks/redstone/sculk_sensor.h"
#include "session/residency/deferred_updates.h"
#include "session/residency/game_world.h"

namespace loam {
namespace {

// Saved vibrations name their game event; only the events the game knows are read back.
Result<std::vector<LoadedSensor>> load_sculk_sensors(const BlockEntityData& entities, ChunkPos chunk) {
  std::vector<VibrationListener> listeners =
      LOAM_TRY(loam::sculk_sensor_block_entity_load(entities, chunk.x, chunk.z, game_events::game_event_table()));
  std::vector<LoadedSensor> sensors;
  sensors.reserve(listeners.size());
  for (VibrationListener& listener : listeners) {
    // Position and variant are taken here because the listener is moved away below.
    const IVec3 position{listener.x, listener.y, listener.z};
    const SensorVariant variant = listener.calibrated ? SensorVariant::Calibrated : SensorVariant::Plain;
    sensors.push_back(LoadedSensor{position, std::move(listener), variant});
  }
  return sensors;
}

}  // namespace

void index_sculk_listeners(const GameWorld& world, SculkIndex& sculk, std::vector<std::string>& diagnostics,
                           ChunkPos chunk) {
  if (sculk.indexed_chunks.contains(chunk)) return;
  const BlockEntityData* entities = world.world->chunk_block_entities(chunk);
  if (!entities) return;
  Result<std::vector<LoadedSensor>> loaded = load_sculk_sensors(*entities, chunk);
  if (!loaded) {
    diagnostics.push_back(
        fmt::format("sculk listeners in chunk {}, {}: {}", chunk.x, chunk.z, loaded.error().to_string()));
    return;
  }
  // Marked before the sensors are checked, so one that disagrees with its block is reported once
  // and not on every call.
  sculk.indexed_chunks.insert(chunk);
  for (LoadedSensor& sensor : *loaded) {
    const IVec3 q = sensor.position;
    if (sculk.detached.contains(q)) continue;
    const BlockState* state = world.world->block_state_ref_at(q.x, q.y, q.z);
    // A position with no block state counts as a disagreement too.
    const std::optional<SculkSensorState> parsed = state ? loam::parse_sculk_sensor_state(*state) : std::nullopt;
    if (!parsed || parsed->variant != sensor.variant) {
      diagnostics.push_back(fmt::format("sculk listener at [{}, {}, {}] disagrees with its block", q.x, q.y, q.z));
      continue;
    }
    if (sculk.sensors.contains(q)) continue;
    // Must come before the emplace, which moves the listener and its event away.
    if (sensor.listener.event || sensor.listener.selector.event) sculk.pending.insert(q);
    sculk.sensors.emplace(q, SensorListener{std::move(sensor.listener), 0, sensor.variant});
  }
}

}  // namespace loam
