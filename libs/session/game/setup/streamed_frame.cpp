/*
 * Lets a chunk stream read and feed a loaded game. An adapter passes the stream's questions and
 * deliveries on to the game's residency, world, messages and published view, and keeps no state
 * but a reference to the game. Each pull builds a new adapter and runs one stream update through
 * it; a frame step puts one pull on either side of the game's own advance. New windows are only
 * left as pending values on the residency, not applied here.
 */
#include "session/game/setup/streamed_frame.h"

#include <utility>
#include <variant>

#include "session/entities/player_state.h"
#include "session/game/setup/residency_queries.h"
#include "session/game/state/loaded_game.h"
#include "session/residency/residency_state.h"

namespace loam::streamed_frame {
namespace {

// The game as the stream reads and feeds it. It lives here, where every part of the game is in
// view: the player's chunk and the respawn area come from the entities, the rest from the residency
// and the published view.
class GameStreamHooks final : public StreamHooks {
 public:
  explicit GameStreamHooks(LoadedGame& game) : game_(game) {}

  std::optional<ChunkPos> player_chunk() const override { return loam::player_chunk(game_.world, game_.player); }
  std::optional<ChunkWindow> respawn_stream_chunk() const override {
    return loam::respawn_stream_chunk(RespawnReads(game_));
  }
  bool chunk_known(std::int32_t x, std::int32_t z) const override {
    return residency::chunk_known(game_.residency, *game_.world.world, {x, z});
  }
  bool chunk_known_or_queued(std::int32_t x, std::int32_t z) const override {
    return residency::chunk_known_or_queued(game_.residency, *game_.world.world, {x, z});
  }
  const EntitySlot* chunk_entry_primary(std::int32_t x, std::int32_t z) const override {
    return residency::entity_slot(game_.residency, {x, z});
  }
  const PoiSlot* chunk_entry_secondary(std::int32_t x, std::int32_t z) const override {
    return residency::poi_slot(game_.residency, {x, z});
  }
  bool poi_source_unedited(std::int32_t x, std::int32_t z) const override {
    return residency::poi_source_unedited(game_.residency, {x, z});
  }
  // A part the stream did not read stays an empty optional through the moves.
  void queue_chunk_delivery(std::int32_t x, std::int32_t z, std::optional<LoadedWorld> block_chunk,
                            std::optional<EntitySlot> entities, std::optional<PoiSlot> poi,
                            std::optional<SpawnHeightmaps> heightmaps, std::optional<ReadTicket> ticket) override {
    loam::queue_chunk_delivery(game_.residency, x, z, std::move(block_chunk), std::move(entities), std::move(poi),
                               std::move(heightmaps), std::move(ticket));
  }
  std::set<ChunkPos> queued_delivery_chunks() const override {
    return residency::queued_delivery_chunks(game_.residency);
  }
  std::set<ChunkPos> take_stream_notices() override { return loam::take_stream_notices(game_.residency); }
  std::vector<std::string> take_diagnostics() override { return loam::take_diagnostics(game_.messages); }
  // Overwrites a window that is still pending, so the last one set counts.
  void set_stream_centre(ChunkWindow window) override { game_.residency.pending_resident_window = window; }
  // An empty window is stored as a Clear request, which differs from making no request at all.
  void set_secondary_stream_area(std::optional<ChunkWindow> window) override {
    game_.residency.pending_respawn_window = window ? PendingRespawnWindow{PendingRespawnWindow::Kind::Set, *window}
                                                    : PendingRespawnWindow{PendingRespawnWindow::Kind::Clear, {}};
  }
  // Null when the view's variant holds something other than a loaded world. The pointer is
  // borrowed and carries no share of ownership.
  const LoadedWorld* published_world() const override {
    const auto* world = std::get_if<Shared<LoadedWorld>>(&game_.published_view()->world);
    return world ? &**world : nullptr;
  }

 private:
  LoadedGame& game_;
};

}  // namespace

// The hooks end with this call, so the stream must not keep a reference to them.
Result<void> pull(LoadedGame& game, ChunkStream& stream) {
  GameStreamHooks hooks(game);
  return chunk_stream::update(stream, hooks);
}

Result<void> advance(LoadedGame& game, ChunkStream& stream, FrameDuration elapsed) {
  // An error returns here before any tick runs; one from the second pull comes back with the
  // frame's ticks already done.
  LOAM_TRY(pull(game, stream));
  game.advance_frame(elapsed);
  return pull(game, stream);
}

}  // namespace loam::streamed_frame
