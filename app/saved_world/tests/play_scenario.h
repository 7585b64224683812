#pragma once

// A saved world opened exactly as the program opens it (`start_play_session` with the production
// services), its chunks streamed in by the real reader, and then played tick by tick with inputs.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/saved_world/opening.h"
#include "session/game/state/loaded_game.h"
#include "session/residency/chunk_stream.h"
#include "testing/play_installation.h"
#include "testing/temp_dir.h"
#include "world/light_sky_tracker.h"

namespace loam::testing {

class PlayScenario {
 public:
  // Whether the game is played where the opening left it, inside its prepared session, as the
  // program plays it only after taking it out.
  enum class Hold : std::uint8_t { GameOnly, Session };

  // Writes the rich installation and the play world with `options`, opens it and streams until every
  // chunk of the world is resident and the player stands still.
  explicit PlayScenario(const PlayWorldOptions& options = {}, Hold hold = Hold::GameOnly);
  ~PlayScenario();

  LoadedGame& game() { return session_ ? session_->game : *game_; }
  // With `Hold::Session`: the session with its game and, back in its chunk reader, the stream the
  // scenario played with; nothing is left to play after.
  std::unique_ptr<PreparedPlaySession> take_session();
  PlayerState& player() { return game().player; }
  HealthAndFood& health() { return game().survival.health_and_food; }

  // Queues inputs for the next tick.
  void input(PlayerInput input) { game().push_input(std::move(input)); }
  // Runs `count` ticks, streaming before each; the inputs of `each` are queued before every tick.
  void ticks(std::size_t count, const std::vector<PlayerInput>& each = {});
  // Puts the player at a world position, still, with nothing fallen yet.
  void place_player(const std::array<double, 3>& world);
  // The player's position in world coordinates.
  std::array<double, 3> position();
  // The state name at a world block position, "" where nothing is loaded.
  std::string block_name(const IVec3& world);
  // The sky light at a world block position.
  std::uint8_t sky_light(const IVec3& world);

  std::string out, err;

 private:
  TempDir dir_;
  std::unique_ptr<LoadedGame> game_;
  std::unique_ptr<PreparedPlaySession> session_;
  std::optional<ChunkStream> stream_;
};

// Starts each sky-light job on a thread that holds it until its owner asks it to stop, the join that
// ends the game's tracker: the job then runs while the game, and whatever holds it, is being torn
// down. `finished` counts the jobs that ran to their end.
SkyJobStarter hold_sky_light_jobs_until_stopped(std::atomic<int>& finished);

// A movement input: forward and sideways in -1..1, with the jump key.
PlayerInput walk(float forward, float sideways = 0.0f, bool jump = false);
// Turns the view to yaw and pitch (degrees) from where it is now.
PlayerInput look_at(const LoadedGame& game, float yaw, float pitch);

}  // namespace loam::testing
