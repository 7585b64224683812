#pragma once

// A game as the chunk stream sees it that holds and wants no streamed chunk; a test's fake game
// answers the few hooks its test looks at and leaves the rest to these.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "session/residency/stream_hooks.h"

namespace loam::testing {

class IdleStreamGame : public StreamHooks {
 public:
  std::optional<ChunkPos> player_chunk() const override { return std::nullopt; }
  std::optional<ChunkWindow> respawn_stream_chunk() const override { return std::nullopt; }
  bool chunk_known(std::int32_t, std::int32_t) const override { return false; }
  bool chunk_known_or_queued(std::int32_t x, std::int32_t z) const override { return chunk_known(x, z); }
  const EntitySlot* chunk_entry_primary(std::int32_t, std::int32_t) const override { return nullptr; }
  const PoiSlot* chunk_entry_secondary(std::int32_t, std::int32_t) const override { return nullptr; }
  bool poi_source_unedited(std::int32_t, std::int32_t) const override { return true; }
  void queue_chunk_delivery(std::int32_t, std::int32_t, std::optional<LoadedWorld>, std::optional<EntitySlot>,
                            std::optional<PoiSlot>, std::optional<SpawnHeightmaps>,
                            std::optional<ReadTicket>) override {}
  std::set<ChunkPos> queued_delivery_chunks() const override { return {}; }
  std::set<ChunkPos> take_stream_notices() override { return {}; }
  std::vector<std::string> take_diagnostics() override { return {}; }
  void set_stream_centre(ChunkWindow) override {}
  void set_secondary_stream_area(std::optional<ChunkWindow>) override {}
  const LoadedWorld* published_world() const override { return nullptr; }
};

}  // namespace loam::testing
