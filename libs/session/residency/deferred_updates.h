#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/position.h"
#include "session/residency/vibrations.h"
#include "world/loaded.h"

namespace loam {

// Block updates that need a neighbour chunk not yet complete, filed under the chunk they wait for.
// Positions are absolute.
struct DeferredUpdates {
  std::map<ChunkPos, std::set<IVec3>> stairs;
  // (block, neighbour): the block's connection toward the neighbour.
  std::map<ChunkPos, std::set<std::pair<IVec3, IVec3>>> connections;
  // Set when an update was dropped because a coordinate left the 32-bit range.
  std::uint8_t update_overflow = 0;
};

// The vibration listener of one sculk sensor with what the delivery step keeps beside it.
struct SensorListener {
  VibrationListener listener;
  std::uint32_t last_frequency = 0;
  SensorVariant variant = SensorVariant::Plain;
};

// A sculk sensor block entity as a chunk's block entities hold it.
struct LoadedSensor {
  IVec3 position;
  VibrationListener listener;
  SensorVariant variant = SensorVariant::Plain;
};

// The sculk sensors of the resident chunks, loaded once per chunk. Positions are absolute.
struct SculkIndex {
  std::set<ChunkPos> indexed_chunks;
  std::map<IVec3, SensorListener> sensors;
  // Listeners of positions whose block stopped being a sensor.
  std::map<IVec3, SensorListener> detached;
  // Sensors whose listener may hold a candidate or travelling vibration.
  std::set<IVec3> pending;

  // Forgets the sensors of a chunk that leaves the game.
  void drop_chunk(ChunkPos chunk);
};

// Forgets the stairs at an absolute position wherever they wait: under their own chunk and the four
// beside it, none past the edge of the coordinate range.
void clear_deferred_stairs(DeferredUpdates& deferred, const IVec3& absolute);

namespace deferred_updates {

// `checked_add` and `checked_sub` under the names their callers use.
std::optional<IVec3> add(const IVec3& a, const IVec3& b);
std::optional<IVec3> subtract(const IVec3& a, const IVec3& b);
// Whether the world holds the chunk with status "voxelmoor:full": the updates filed under it may run.
bool chunk_complete(const LoadedWorld& world, ChunkPos chunk);

}  // namespace deferred_updates
}  // namespace loam
