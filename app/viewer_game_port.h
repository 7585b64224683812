#pragma once

// The saved-world game as the world viewer's renderer and chunk streaming reach it. The port owns
// the game for the run, so the stream, the frame update and the viewer's own frame step all work on
// the one `LoadedGame`.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "render/world/sky_frame_view.h"
#include "session/game/loaded_game.h"

namespace loam {

class LoadedGamePort final : public GamePort {
 public:
  explicit LoadedGamePort(LoadedGame game) : game_(std::move(game)) {}

  LoadedGame& game() { return game_; }
  const LoadedGame& game() const { return game_; }

  float partial_tick() const override { return game_.partial_tick(); }
  std::optional<ClockState> world_clock_state(const ResourceId& clock) const override {
    return game_.world_clock_state(clock);
  }
  // `eye` and `probes` are world positions; the game asks relative to its origin.
  SubmersionKind camera_submersion(const std::array<double, 3>& eye,
                                   const std::array<std::array<double, 3>, 5>& probes) const override;
  const ClockStates& world_clocks() const override;

  std::optional<ChunkPos> player_chunk() const override { return game_.player_chunk(); }
  std::optional<ChunkWindow> respawn_stream_chunk() const override { return game_.respawn_stream_chunk(); }
  bool chunk_known(std::int32_t x, std::int32_t z) const override { return game_.chunk_known(x, z); }
  bool chunk_known_or_queued(std::int32_t x, std::int32_t z) const override {
    return game_.chunk_known_or_queued(x, z);
  }
  const EntitySlot* chunk_entry_primary(std::int32_t x, std::int32_t z) const override {
    return game_.chunk_entry_primary(x, z);
  }
  const PoiSlot* chunk_entry_secondary(std::int32_t x, std::int32_t z) const override {
    return game_.chunk_entry_secondary(x, z);
  }
  bool poi_source_unedited(std::int32_t x, std::int32_t z) const override { return game_.poi_source_unedited(x, z); }
  void queue_chunk_delivery(std::int32_t x, std::int32_t z, std::optional<LoadedWorld> terrain,
                            std::optional<EntitySlot> entities, std::optional<PoiSlot> poi,
                            std::optional<SpawnHeightmaps> heightmaps, std::optional<ReadTicket> ticket) override {
    game_.queue_chunk_delivery(x, z, std::move(terrain), std::move(entities), std::move(poi), std::move(heightmaps),
                               std::move(ticket));
  }
  std::set<ChunkPos> queued_delivery_chunks() const override { return game_.queued_delivery_chunks(); }
  // Every streaming step starts here, so this also counts them.
  std::set<ChunkPos> take_stream_notices() override {
    ++stream_updates_;
    return game_.take_stream_notices();
  }
  std::uint64_t stream_updates() const { return stream_updates_; }
  std::vector<std::string> take_diagnostics() override { return game_.take_diagnostics(); }
  void set_stream_centre(ChunkWindow window) override { game_.residency.pending_resident_window = window; }
  void set_secondary_stream_area(std::optional<ChunkWindow> window) override;
  const LoadedWorld* published_world() const override;
  void push_input(PlayerInput input) override { game_.push_input(std::move(input)); }

 private:
  LoadedGame game_;
  std::uint64_t stream_updates_ = 0;
};

}  // namespace loam
