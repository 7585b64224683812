/*
 * Opens a generated world through `start_play_session`, takes the chunk stream out of the session
 * and drives the game by hand. Each step pulls streamed chunks into the game first and then ticks
 * it, both while the constructor waits for the chunks and later in `ticks`. The game lives either
 * in the kept session or on its own, and `take_session` puts the stream back before giving the
 * session away. The free functions build inputs and a delayed starter for sky-light jobs.
 */
#include "app/saved_world/tests/play_scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "app/saved_world/opening_services.h"
#include "platform/thread.h"
#include "session/blocks/changes/block_reads.h"
#include "session/game/setup/streamed_frame.h"
#include "testing/result_text.h"
#include "testing/wait.h"

namespace loam::testing {

namespace {

// Both ends of the range count, and a chunk is asked for by its lowest block: for -2..1 these are
// -32, -16, 0 and 16 on each axis, 16 chunks in all.
bool all_chunks_resident(const LoadedGame& game, const PlayWorldOptions& options) {
  for (std::int32_t cx = options.first_chunk; cx <= options.last_chunk; ++cx) {
    for (std::int32_t cz = options.first_chunk; cz <= options.last_chunk; ++cz) {
      if (!BlockReads(game).chunk_full_at(cx * 16, cz * 16)) return false;
    }
  }
  return true;
}

}  // namespace

// Failures are added and followed by a return, since the fatal assertions cannot be used in a
// constructor.
PlayScenario::PlayScenario(const PlayWorldOptions& options, Hold hold) {
  const std::filesystem::path game_folder = rich_play_installation(options.build_height).write(dir_ / "game");
  const std::filesystem::path world = write_play_world(dir_ / "world", options);
  PlaySessionRequest request;
  // Every chunk of the world round the spawn chunk.
  request.preload_radius = std::max({2, -options.first_chunk, options.last_chunk});
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  Result<std::unique_ptr<PreparedPlaySession>> session =
      start_play_session(world, game_folder, {}, request, std::nullopt, default_opening_services());
  out = ::testing::internal::GetCapturedStdout();
  err = ::testing::internal::GetCapturedStderr();
  if (!session) {
    ADD_FAILURE() << session.error().to_string() << "\n" << err;
    return;
  }
  PreparedPlaySession& prepared = **session;
  std::unique_ptr<ChunkStream> stream = prepared.chunk_reader ? prepared.chunk_reader->take_stream() : nullptr;
  if (!stream) {
    ADD_FAILURE() << "the opened session has no chunk stream";
    return;
  }
  stream_.emplace(std::move(*stream));
  if (hold == Hold::Session) {
    // Only the pointer moves, so the game stays at the address where the opening built it.
    session_ = std::move(*session);
  } else {
    // The game must be moved out before the reset, which destroys the session that `prepared`
    // refers to.
    game_ = std::make_unique<LoadedGame>(std::move(prepared.game));
    session->reset();
  }

  // Reading sixteen small chunks takes the reader thread milliseconds; the wait's bound only stops a
  // broken stream from hanging the test.
  std::optional<Error> failed;
  (void)wait_until([&] {
    if (Result<void> streamed = streamed_frame::pull(game(), *stream_); !streamed) {
      failed = std::move(streamed).error();
      // True ends the wait early; the error is reported after it.
      return true;
    }
    game().tick();
    return all_chunks_resident(game(), options);
  });
  if (failed) {
    ADD_FAILURE() << failed->to_string();
    return;
  }
  // The wait's own result is dropped, so running out of time is noticed here.
  if (!all_chunks_resident(game(), options)) {
    ADD_FAILURE() << "the play world's chunks never arrived";
    return;
  }
  // The player lands on what the saved position stands on before a test begins.
  ticks(5);
}

PlayScenario::~PlayScenario() {
  // The stream's reader thread goes before the game it delivered into.
  stream_.reset();
}

// Gives null for a scenario that holds only the game, and on a second call.
std::unique_ptr<PreparedPlaySession> PlayScenario::take_session() {
  if (!session_ || !stream_) return nullptr;
  // The stream the scenario played with goes back into the session, whose end closes it.
  session_->chunk_reader = chunk_reader_over(std::move(*stream_));
  // An optional that was moved from still counts as filled, so it has to be emptied explicitly.
  stream_.reset();
  return std::move(session_);
}

void PlayScenario::ticks(std::size_t count, const std::vector<PlayerInput>& each) {
  for (std::size_t i = 0; i < count; ++i) {
    // A streaming error fails the test but does not stop the remaining ticks.
    if (Result<void> streamed = streamed_frame::pull(game(), *stream_); !streamed)
      ADD_FAILURE() << streamed.error().to_string();
    for (const PlayerInput& input : each) game().push_input(input);
    game().tick();
  }
}

void PlayScenario::place_player(const std::array<double, 3>& world) {
  PlayerState& p = player();
  const IVec3& origin = game().world.origin;
  // The player's position is relative to the world's origin: with origin x 16, world x 20.5 is
  // stored as 4.5.
  p.position = {world[0] - origin.x, world[1] - origin.y, world[2] - origin.z};
  // Kept equal to the new position, so the jump does not look like movement.
  p.previous_position = p.position;
  p.motion = {0.0, 0.0, 0.0};
  p.fall_distance = 0.0;
  p.on_ground = 0;
}

std::array<double, 3> PlayScenario::position() {
  const PlayerState& p = player();
  const IVec3& origin = game().world.origin;
  return {p.position[0] + origin.x, p.position[1] + origin.y, p.position[2] + origin.z};
}

std::string PlayScenario::block_name(const IVec3& world) {
  // Takes world coordinates as they are, without subtracting the origin as for the player.
  const BlockState* state = game().world.world->block_state_ref_at(world.x, world.y, world.z);
  return state ? state->name : std::string();
}

std::uint8_t PlayScenario::sky_light(const IVec3& world) {
  // 0 means either darkness or no light value at that position.
  return game().world.world->light_at(world.x, world.y, world.z, 1).value_or(0);
}

SkyJobStarter hold_sky_light_jobs_until_stopped(std::atomic<int>& finished) {
  return [&finished](SkyLightJob job) -> std::optional<std::jthread> {
    return platform::spawn_named("sky-light", [&finished, job = std::move(job)](std::stop_token stop) mutable {
      std::mutex mutex;
      std::condition_variable_any asked;
      std::unique_lock lock(mutex);
      // The predicate is never true, so only the stop request ends the wait.
      asked.wait(lock, stop, [] { return false; });
      sky_light_thread_main(std::move(job));
      finished.fetch_add(1);
    });
  };
}

PlayerInput walk(float forward, float sideways, bool jump) {
  input::Movement movement;
  movement.forward = forward;
  movement.sideways = sideways;
  movement.jump = jump ? 1 : 0;
  return PlayerInput(movement);
}

// The change is computed from the view at the time of the call: from yaw 30 to 90 it is 60. Queue
// it once; in the `each` of `ticks` the same 60 would be added on every tick.
PlayerInput look_at(const LoadedGame& game, float yaw, float pitch) {
  input::Look look;
  look.yaw_change = yaw - game.player.yaw;
  look.pitch_change = pitch - game.player.pitch;
  return PlayerInput(look);
}

}  // namespace loam::testing
