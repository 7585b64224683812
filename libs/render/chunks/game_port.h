#pragma once

// The renderer's view of the game's queries: the sky stage asks for clocks and the camera's
// submersion, the chunk stream for what the game holds and wants.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/position.h"
#include "persistence/world_clocks.h"
#include "resources/resource_id.h"
#include "session/game/frame_driver.h"
#include "session/residency/chunk_slots.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/loaded.h"

namespace loam {

enum class SubmersionKind : std::uint8_t { None = 0, Water = 1, Lava = 2, PowderSnow = 3 };

// The renderer's view of the game's queries; the play window wires it to the running game.
class GamePort {
 public:
  virtual ~GamePort() = default;
  virtual float partial_tick() const = 0;
  virtual std::optional<ClockState> world_clock_state(const ResourceId& clock) const = 0;
  virtual SubmersionKind camera_submersion(const std::array<double, 3>& eye,
                                           const std::array<std::array<double, 3>, 5>& probes) const = 0;
  // Every world clock, for the sky sample.
  virtual const ClockStates& world_clocks() const = 0;
  // Chunk streaming. The defaults answer as a game that holds and wants no streamed chunk.
  virtual std::optional<ChunkPos> player_chunk() const { return std::nullopt; }
  virtual std::optional<ChunkWindow> respawn_stream_chunk() const { return std::nullopt; }
  virtual bool chunk_known(std::int32_t, std::int32_t) const { return false; }
  virtual bool chunk_known_or_queued(std::int32_t x, std::int32_t z) const { return chunk_known(x, z); }
  virtual const EntitySlot* chunk_entry_primary(std::int32_t, std::int32_t) const { return nullptr; }
  virtual const PoiSlot* chunk_entry_secondary(std::int32_t, std::int32_t) const { return nullptr; }
  virtual bool poi_source_unedited(std::int32_t, std::int32_t) const { return true; }
  virtual void queue_chunk_delivery(std::int32_t, std::int32_t, std::optional<LoadedWorld>, std::optional<EntitySlot>,
                                    std::optional<PoiSlot>, std::optional<SpawnHeightmaps>, std::optional<ReadTicket>) {
  }
  virtual std::set<ChunkPos> queued_delivery_chunks() const { return {}; }
  // Deliveries the game refused as read before a world write.
  virtual std::set<ChunkPos> take_stream_notices() { return {}; }
  // Problems found while streamed chunks became resident.
  virtual std::vector<std::string> take_diagnostics() { return {}; }
  // The game's pending resident window and pending respawn window (none clears it).
  virtual void set_stream_centre(ChunkWindow) {}
  virtual void set_secondary_stream_area(std::optional<ChunkWindow>) {}
  // The published world; null when the session plays no saved-world `LoadedWorld`.
  virtual const LoadedWorld* published_world() const { return nullptr; }
  // world viewer frame
  // Appends one record to the game's input ring.
  virtual void push_input(PlayerInput) {}
};

}  // namespace loam
