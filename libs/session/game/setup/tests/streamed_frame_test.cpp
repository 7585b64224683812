/*
 * Runs whole frames of a game whose chunks are streamed from a world on disk. StreamedWorld writes
 * that world into a temporary directory, opens it, decodes the origin chunk and builds the game
 * from it. Each test starts a chunk stream on the same handle and passes game and stream to
 * streamed_frame::advance: one repeats frames until the square round the player is complete, the
 * other closes the stream beforehand and expects an error.
 */
#include "session/game/setup/streamed_frame.h"

#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "persistence/chunk_batch.h"
#include "persistence/storage.h"
#include "session/game/state/loaded_game.h"
#include "session/residency/residency_state.h"
#include "testing/temp_dir.h"
#include "testing/wait.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

using testing::WorldBuilder;

// Exactly one tick long, so each successful advance completes one tick; the comparison of
// ticks_completed with frames rests on this.
constexpr FrameDuration kOneTick{0, kTickNanos};

// A 5 x 5 world of stone chunks, played from the chunk at the origin alone.
struct StreamedWorld {
  // Members are destroyed in reverse order, so the game and the handle are gone before the
  // directory object goes.
  testing::TempDir dir;
  std::optional<WorldHandle> handle;
  std::optional<LoadedGame> game;

  StreamedWorld() {
    WorldBuilder builder(dir.path());
    builder.level(WorldBuilder::level_data());
    // 25 chunks are written but the game takes in 9. Chunk 2, 0 therefore exists on disk, and its
    // absence from the game later shows the edge of the window.
    for (std::int32_t x = -2; x <= 2; ++x)
      for (std::int32_t z = -2; z <= 2; ++z) builder.chunk(x, z, WorldBuilder::stone_chunk(x, z));
    builder.write();
    Result<WorldHandle> opened = WorldHandle::open_for_play(dir.path(), DimensionId::parse("overworld").value());
    EXPECT_TRUE(opened) << opened.error().to_string();
    handle.emplace(std::move(*opened));
    Result<ChunkBatch> batch = storage::chunk_range(*handle, 0, 0, 0);
    EXPECT_TRUE(batch) << batch.error().to_string();
    Result<LoadedWorld> initial = chunk_nbt::decode_chunk(std::move(*batch), *handle, {});
    EXPECT_TRUE(initial) << initial.error().to_string();
    PlayerPlacement placement;
    // The middle of chunk 0, 0, which makes that chunk the centre of the window.
    placement.x = 8.5f;
    placement.y = 5.0f;
    placement.z = 8.5f;
    Result<LoadedGame> made = LoadedGame::create(std::move(*initial), IVec3{0, 0, 0}, 0, 256, placement);
    EXPECT_TRUE(made) << made.error().to_string();
    game.emplace(std::move(*made));
  }
};

TEST(StreamedFrame, TheGamePullsTheSquareRoundThePlayerFromItsSource) {
  StreamedWorld w;
  Result<ChunkStream> stream = chunk_stream::start_chunk_reader(*w.handle, {}, 1, {}, std::nullopt);
  ASSERT_TRUE(stream) << stream.error().to_string();
  LoadedGame& game = *w.game;
  std::uint64_t frames = 0;
  std::optional<Error> failed;
  // How many frames the reader needs is not fixed, so they are counted. An error also ends the
  // wait by returning true; it is kept in failed and reported below instead of showing up as a
  // timeout.
  ASSERT_TRUE(testing::wait_until([&] {
    ++frames;
    if (Result<void> advanced = streamed_frame::advance(game, *stream, kOneTick); !advanced) {
      failed = std::move(advanced.error());
      return true;
    }
    // Nine loaded chunks are not enough: the stream must also have nothing installed or in flight,
    // so that no chunk is still on its way when the state is checked.
    return game.world.world->chunks.size() == 9 && stream->installed.empty() && stream->in_flight.empty();
  }));
  ASSERT_FALSE(failed) << failed->to_string();
  // Each frame pulls before and after its ticks; the ticks take what the first pull queued.
  EXPECT_EQ(stream->updates, 2 * frames);
  EXPECT_EQ(game.driver.ticks_completed, frames);
  EXPECT_EQ(game.residency.resident_window, (ChunkWindow{{0, 0}, 1}));
  for (std::int32_t x = -1; x <= 1; ++x)
    for (std::int32_t z = -1; z <= 1; ++z)
      EXPECT_TRUE(residency::chunk_known(game.residency, *game.world.world, {x, z})) << x << ", " << z;
  EXPECT_FALSE(residency::chunk_known(game.residency, *game.world.world, {2, 0}));
  // The view holds its world in a variant, and get_if gives null if another alternative is stored.
  const auto* published = std::get_if<Shared<LoadedWorld>>(&game.published_view()->world);
  ASSERT_NE(published, nullptr);
  EXPECT_EQ((*published)->chunks.size(), 9u);
}

TEST(StreamedFrame, AStoppedReaderEndsTheFrameBeforeAnyTick) {
  StreamedWorld w;
  Result<ChunkStream> stream = chunk_stream::start_chunk_reader(*w.handle, {}, 1, {}, std::nullopt);
  ASSERT_TRUE(stream) << stream.error().to_string();
  stream->close();
  const Result<void> advanced = streamed_frame::advance(*w.game, *stream, kOneTick);
  ASSERT_FALSE(advanced);
  EXPECT_EQ(advanced.error().to_string(), "chunk reader stopped unexpectedly");
  // The failure comes from the pull that precedes the ticks, so the time passed in is not
  // simulated.
  EXPECT_EQ(w.game->driver.ticks_completed, 0u);
}

}  // namespace
}  // namespace loam
