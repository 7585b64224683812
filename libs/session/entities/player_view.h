#pragma once

// The player's records that the client's view shows: the starting placement, the interpolated camera
// values, the death record, the experience bar and the status flags.

#include <array>
#include <cstdint>
#include <optional>

#include "core/position.h"
#include "session/blocks/records/pose.h"
#include "session/residency/game_mode.h"

namespace loam {

// The player's starting placement in local coordinates, as the world-preparation worker gives it.
struct PlayerPlacement {
  float x = 0.0f, y = 0.0f, z = 0.0f;  // feet
  float yaw = 0.0f, pitch = 0.0f;      // radians
  float vertical_speed = 0.0f;         // blocks per second
  Pose pose = Pose::Standing;
  std::uint8_t flag = 0;

  friend bool operator==(const PlayerPlacement&, const PlayerPlacement&) = default;
};

// Whether the player's eye is close enough to the block's cube to use it.
bool crafting_table_in_reach(const std::array<double, 3>& player_position, const IVec3& block, Pose pose,
                             bool creative);

// The player values the client interpolates between the last two ticks; the tick copies each current
// value into its previous one before computing the new one.
struct PlayerView {
  std::array<double, 3> previous_position{};  // local coordinates
  std::array<double, 3> current_position{};
  float previous_eye_height = 1.62f;
  float current_eye_height = 1.62f;
  float previous_fov = 1.0f;
  float current_fov = 1.0f;
  float previous_walk = 0.0f;
  float current_walk = 0.0f;
  float previous_bob = 0.0f;
  float current_bob = 0.0f;

  // The camera at fraction t: the interpolated position raised by the interpolated eye height.
  std::array<double, 3> eye_position(float t) const;
  float fov_modifier(float t) const;
  // The view-bobbing matrix, column-major (m[column][row]).
  std::array<std::array<float, 4>, 4> bob_transform(float t) const;

  friend bool operator==(const PlayerView&, const PlayerView&) = default;
};

// The view's step toward the new position, the eye height the tick started with and the field of
// view of the speed the tick started with, as a ratio to the walking speed.
void step_view(PlayerView& view, const std::array<double, 3>& position, float eye_height, float speed_ratio,
               bool flying, float fov_effect_scale);

// The field-of-view effect scale as the client sets it: a value that is not finite is ignored, any
// other is kept within [0, 1].
void set_fov_effect_scale(float& stored, float scale);

// Where the worlds' dead views part.
struct DeadViewRules {
  // The saved world carries the walked distance into the previous tick; the demo leaves it.
  bool steps_walk = true;
};

// A dead player's bob eases 40 % of the way toward 0, before the view takes its step.
void settle_dead_bob(PlayerView& view, const DeadViewRules& rules);

// t clamped to [0, 1]; NaN fails the first comparison and becomes 0.
float clamp_fraction(float t);

// Where a death stands; the tick takes its path from it.
enum class DeathState : std::uint8_t { Dead = 0, RespawnAvailable = 1, Alive = 2 };

// Why the player died, as the tick phases record it; a record of no death holds 0.
enum class DeathCause : std::uint8_t {
  Fall = 1,
  LongFall = 2,  // from more than 5 blocks
  PointedDripstone = 3,
  Drowning = 4,
  Lava = 5,
  Burning = 6,
  Fire = 7,
  Campfire = 8,
  HotFloor = 9,
  Poison = 10,
  Starvation = 11,
};

// How the player died and what may follow.
struct DeathRecord {
  std::uint64_t death_tick = 0;
  std::int32_t score = 0;
  DeathCause cause{};
  std::uint8_t rule = 0;
  std::uint8_t drops_failed = 0;
  std::uint8_t pending = 0;
  DeathState state = DeathState::Alive;
  friend bool operator==(const DeathRecord&, const DeathRecord&) = default;
};

struct ExperienceView {
  float progress = 0.0f;
  std::int32_t level = 0;
  std::int32_t total = 0;
  friend bool operator==(const ExperienceView&, const ExperienceView&) = default;
};

// The experience arithmetic of the player.
struct Experience {
  // Adds (or with a negative amount removes) points, moving the level as often as the progress
  // passes 0 or 1. Totals and the score saturate at the 32-bit range instead of wrapping. False,
  // changing nothing, when the record is broken or the arithmetic cannot finish.
  static bool add_points(ExperienceView& experience, std::int32_t& score, std::int32_t points);
  // The points that level `level` needs for the next; none past the 32-bit range.
  static std::optional<std::int32_t> points_needed(std::int32_t level);
};

struct PlayerFlags {
  std::uint8_t hunger = 0;
  std::uint8_t poison = 0;
  std::uint8_t burning = 0;
  std::uint8_t eyes_in_water = 0;
  std::uint8_t flag_a = 0;
  std::uint8_t flag_b = 0;
  GameMode game_mode = GameMode::Survival;
  friend bool operator==(const PlayerFlags&, const PlayerFlags&) = default;
};

}  // namespace loam
