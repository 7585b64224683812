#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "persistence/chunk_batch.h"
#include "persistence/storage.h"
#include "session/entities/player_state.h"
#include "session/game/setup/residency_queries.h"
#include "session/game/setup/residency_update.h"
#include "session/game/state/frame_driver.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/spawn_chunks.h"
#include "session/residency/residency_state.h"
#include "testing/nbt_builder.h"
#include "testing/temp_dir.h"
#include "testing/varied_world.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

using testing::Compound;
using testing::WorldBuilder;

constexpr std::int32_t kResidencyEndToEndMinY = 0;
constexpr std::int32_t kTop = 256;
constexpr std::uint32_t kRadius = 1;

NbtTag sand_tick(std::int32_t x, std::int32_t z) {
  return Compound{{"i", testing::str("voxelmoor:sand")}, {"x", NbtTag(x)},
                  {"y", NbtTag(std::int32_t{5})},        {"z", NbtTag(z)},
                  {"t", NbtTag(std::int32_t{4})},        {"p", NbtTag(std::int32_t{0})}};
}

// A 5 x 5 world of stone chunks; chunk (-1, 0) has a saved falling-block tick.
struct SavedWorld {
  testing::TempDir dir;
  std::optional<WorldHandle> handle;

  SavedWorld() {
    WorldBuilder builder(dir.path());
    builder.level(WorldBuilder::level_data());
    for (std::int32_t x = -2; x <= 2; ++x) {
      for (std::int32_t z = -2; z <= 2; ++z) {
        Compound chunk = WorldBuilder::stone_chunk(x, z);
        if (x == -1 && z == 0) chunk.put("block_ticks", testing::list(TagId::Compound, {sand_tick(-10, 3)}));
        builder.chunk(x, z, chunk);
      }
    }
    builder.write();
    Result<WorldHandle> opened = WorldHandle::open_for_play(dir.path(), DimensionId::parse("overworld").value());
    EXPECT_TRUE(opened) << opened.error().to_string();
    handle.emplace(std::move(*opened));
  }

  Result<LoadedWorld> read(std::int32_t x, std::int32_t z, std::uint32_t radius) const {
    ChunkBatch batch = LOAM_TRY(storage::chunk_range(*handle, x, z, radius));
    return chunk_nbt::decode_chunk(std::move(batch), *handle, {});
  }
};

// Calls the game's hooks the way the client's chunk streaming does: the notices first, then the
// windows, then a read (with its ticket) for every chunk of the window the game neither holds nor
// has queued.
struct ScriptedStreamer {
  const SavedWorld& saved;
  std::optional<ChunkPos> centre;
  std::set<ChunkPos> notices;
  std::size_t reads = 0;

  void update(LoadedGame& game, bool stale = false) {
    for (const ChunkPos& c : take_stream_notices(game.residency)) notices.insert(c);
    const std::optional<ChunkPos> player = player_chunk(game.world, game.player);
    ASSERT_TRUE(player);
    if (centre != player) {
      centre = player;
      game.residency.pending_resident_window = ChunkWindow{*player, kRadius};
    }
    const std::optional<ChunkWindow> respawn = respawn_stream_chunk(RespawnReads(game));
    game.residency.pending_respawn_window = respawn ? PendingRespawnWindow{PendingRespawnWindow::Kind::Set, *respawn}
                                                    : PendingRespawnWindow{PendingRespawnWindow::Kind::Clear, {}};
    for (std::int32_t x = centre->x - 1; x <= centre->x + 1; ++x) {
      for (std::int32_t z = centre->z - 1; z <= centre->z + 1; ++z) {
        if (residency::chunk_known_or_queued(game.residency, *game.world.world, {x, z})) continue;
        Result<ReadTicket> ticket = WorldHandle::begin_read(*saved.handle->lock);
        ASSERT_TRUE(ticket);
        Result<LoadedWorld> chunk = saved.read(x, z, 0);
        ASSERT_TRUE(chunk) << chunk.error().to_string();
        ++reads;
        if (stale) {
          (*saved.handle->lock)->mark_write_started();
          (*saved.handle->lock)->mark_write_finished();
        }
        queue_chunk_delivery(game.residency, x, z, std::move(*chunk), EntitySlot::absent(), PoiSlot::absent(),
                             std::nullopt, std::move(*ticket));
      }
    }
  }
};

// The player walks forward by `dx` blocks in one tick, as the movement step records it.
void walk(LoadedGame& game, double dx) {
  PlayerState& p = game.player;
  p.previous_position = p.position;
  p.view.previous_position = p.view.current_position;
  p.position[0] += dx;
  p.box_min[0] += dx;
  p.box_max[0] += dx;
  p.view.current_position = p.position;
}

double camera_x(const LoadedGame& game) {
  const Shared<PublishedView>& view = game.published_view();
  return view->player_view.eye_position(0.5f)[0] + view->origin.x;
}

TEST(ResidencyEndToEnd, WalkingAcrossAChunkBorderMovesTheOriginAndTheWindow) {
  SavedWorld saved;
  Result<LoadedWorld> initial = saved.read(0, 0, kRadius);
  ASSERT_TRUE(initial) << initial.error().to_string();
  PlayerPlacement placement;
  placement.x = 15.25f;
  placement.y = 5.0f;
  placement.z = 8.5f;
  Result<LoadedGame> made =
      LoadedGame::create(std::move(*initial), IVec3{0, 0, 0}, kResidencyEndToEndMinY, kTop, placement);
  ASSERT_TRUE(made) << made.error().to_string();
  LoadedGame& game = *made;
  // An ordering holding an empty container for each resident chunk, so parking can be watched.
  game.scheduled.block_ordering.emplace();
  for (const auto& [chunk, value] : game.world.world->chunks) {
    ASSERT_TRUE(game.scheduled.block_ordering->store.register_container(chunk.x, chunk.z,
                                                                        *ChunkTicks::load(chunk.x, chunk.z, {})));
  }
  const std::size_t falling_ticks = game.scheduled.queues.falling_block.queue.size();
  ASSERT_EQ(falling_ticks, 1u);

  ScriptedStreamer streamer{saved};
  streamer.update(game);
  update_chunk_residency(game);
  EXPECT_EQ(streamer.reads, 0u);
  EXPECT_EQ(game.world.origin, (IVec3{0, 0, 0}));
  EXPECT_EQ(game.world.world->chunks.size(), 9u);

  walk(game, 1.0);
  frame_driver::rebuild_published_view(game);
  const double before = camera_x(game);
  const double box_before = game.player.box_min[0];
  streamer.update(game);
  EXPECT_EQ(streamer.reads, 3u);  // the column x = 2
  update_chunk_residency(game);
  frame_driver::rebuild_published_view(game);

  EXPECT_EQ(game.world.origin, (IVec3{16, 0, 0}));
  EXPECT_DOUBLE_EQ(game.player.position[0], 16.25 - 16.0);
  EXPECT_DOUBLE_EQ(game.player.box_min[0], box_before - 16.0);
  EXPECT_DOUBLE_EQ(camera_x(game), before);
  for (std::int32_t z = -1; z <= 1; ++z) {
    EXPECT_FALSE(residency::chunk_known(game.residency, *game.world.world, {-1, z})) << z;
    EXPECT_TRUE(game.world.world->chunks.contains({2, z})) << z;
    EXPECT_TRUE(game.scheduled.block_ordering->parked.contains({-1, z})) << z;
  }
  EXPECT_TRUE(game.residency.indexed_chunks.contains({2, 0}));

  walk(game, -1.0);
  streamer.update(game);
  EXPECT_EQ(streamer.reads, 6u);  // the column x = -1 again
  update_chunk_residency(game);
  EXPECT_EQ(game.world.origin, (IVec3{0, 0, 0}));
  ASSERT_TRUE(game.scheduled.block_ordering);
  std::set<ChunkPos> parked;
  for (const auto& [chunk, ticks] : game.scheduled.block_ordering->parked) parked.insert(chunk);
  EXPECT_EQ(parked, (std::set<ChunkPos>{{2, -1}, {2, 0}, {2, 1}}));
  for (std::int32_t z = -1; z <= 1; ++z)
    EXPECT_TRUE(game.scheduled.block_ordering->store.containers.contains({-1, z})) << z;
  EXPECT_EQ(game.scheduled.queues.falling_block.queue.size(), falling_ticks);  // not restored twice

  // A read that a world write overtook is refused: only its notice remains.
  walk(game, 16.0);
  const std::size_t resident = game.world.world->chunks.size();
  streamer.update(game, true);
  update_chunk_residency(game);
  for (std::int32_t z = -1; z <= 1; ++z)
    EXPECT_FALSE(residency::chunk_known(game.residency, *game.world.world, {2, z}));
  EXPECT_EQ(game.residency.stream_notices, (std::set<ChunkPos>{{2, -1}, {2, 0}, {2, 1}}));
  EXPECT_EQ(game.world.world->chunks.size(), resident - 3);  // the column x = -1 left the window
  streamer.update(game);
  EXPECT_EQ(streamer.notices, (std::set<ChunkPos>{{2, -1}, {2, 0}, {2, 1}}));
  EXPECT_TRUE(game.residency.stream_notices.empty());
  EXPECT_TRUE(game.messages.diagnostics.empty());
}

// An area of chunks of both kinds the opening meets: sections that share the one all-air array and
// one biome array, and sections whose states and biomes all differ; one position holds no chunk.
struct MixedArea {
  static constexpr std::int32_t kRadius = 3;
  testing::TempDir dir;
  std::optional<WorldHandle> handle;
  std::vector<ChunkPos> held;  // ascending, as the area's decode orders them

  MixedArea() {
    WorldBuilder builder(dir.path());
    builder.level(WorldBuilder::level_data());
    for (std::int32_t x = -kRadius; x <= kRadius; ++x) {
      for (std::int32_t z = -kRadius; z <= kRadius; ++z) {
        if (x == 1 && z == -2) continue;
        const bool realistic = (x + z) % 2 == 0;
        builder.chunk(x, z,
                      realistic ? testing::realistic_chunk(x, z, static_cast<std::uint64_t>((x + 9) * 31 + z + 9))
                                : NbtTag(testing::varied_chunk(x, z)));
        held.push_back({x, z});
      }
    }
    builder.write();
    Result<WorldHandle> opened = WorldHandle::open_for_play(dir.path(), DimensionId::parse("overworld").value());
    EXPECT_TRUE(opened) << opened.error().to_string();
    if (opened) handle.emplace(std::move(*opened));
  }
};

// A game holding nothing yet, numbered apart from any decoded world by the states it interns itself.
Result<LoadedGame> empty_area_game() {
  PlayerPlacement placement;
  placement.x = 8.5f;
  placement.y = 140.0f;
  placement.z = 8.5f;
  return LoadedGame::create(LoadedWorld("voxelmoor:overworld"), IVec3{0, 0, 0}, -64, 320, placement);
}

// The world, ids and bytes included, with what the game built from it: its queued fluid ticks, the
// chunks it indexed and what it had to say (the varied chunks' chests lack coordinates).
std::string area_game_text(const LoadedGame& game) {
  std::string text = testing::world_text(*game.world.world) + fmt::format("fluid ticks {}\nindexed {}\n",
                                                                          game.scheduled.queues.fluid.queue.size(),
                                                                          game.residency.indexed_chunks.size());
  for (const std::string& line : game.messages.diagnostics) text += line + "\n";
  return text;
}

// The opening takes the spawn area chunk by chunk from one decoded world, on one decode thread or
// eight; the chunk stream installs the same chunks one delivery at a time, each decoded alone. All
// three must leave the game with the same world, ids and bytes included.
TEST(SpawnAreaIntake, TakenOnOneOrEightThreadsOrStreamedTheAreaIsTheSameWorld) {
  MixedArea area;
  ASSERT_TRUE(area.handle);
  std::vector<std::string> texts;
  for (const std::size_t workers : {1u, 8u}) {
    Result<LoadedGame> game = empty_area_game();
    ASSERT_TRUE(game) << game.error().to_string();
    Result<LoadedWorld> decoded = chunk_nbt::decode_area(*area.handle, 0, 0, MixedArea::kRadius, {}, workers);
    ASSERT_TRUE(decoded) << decoded.error().to_string();
    for (const ChunkPos& c : area.held) {
      Result<void> taken = spawn_chunks::take_initial_spawn_chunk(SpawnChunkImport(*game), c.x, c.z, *decoded,
                                                                  EntitySlot::absent(), std::nullopt, std::nullopt);
      ASSERT_TRUE(taken) << taken.error().to_string();
    }
    EXPECT_TRUE(decoded->chunks.empty());
    texts.push_back(area_game_text(*game));
  }

  Result<LoadedGame> streamed = empty_area_game();
  ASSERT_TRUE(streamed) << streamed.error().to_string();
  for (const ChunkPos& c : area.held) {
    Result<std::optional<ChunkDocument>> document = storage::load_chunk(*area.handle, c.x, c.z);
    ASSERT_TRUE(document && *document);
    ChunkBatch batch;
    batch.documents.emplace(c, Shared<ChunkDocument>::make(std::move(**document)));
    Result<LoadedWorld> chunk = chunk_nbt::decode_chunk(batch, *area.handle, {}, 1);
    ASSERT_TRUE(chunk) << chunk.error().to_string();
    queue_chunk_delivery(streamed->residency, c.x, c.z, std::move(*chunk), EntitySlot::absent(), PoiSlot::absent(),
                         std::nullopt, std::nullopt);
  }
  update_chunk_residency(*streamed);
  EXPECT_EQ(streamed->world.world->chunks.size(), area.held.size());
  texts.push_back(area_game_text(*streamed));

  EXPECT_NE(texts[0].find("state"), std::string::npos);
  EXPECT_EQ(texts[1], texts[0]) << "eight decode threads";
  EXPECT_EQ(texts[2], texts[0]) << "streamed";
}

}  // namespace
}  // namespace loam
