#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "core/error.h"
#include "persistence/nbt_tag.h"
#include "session/residency/game_mode.h"
#include "session/residency/nbt_uuid.h"

namespace loam {

inline constexpr double kPlayerHorizontalLimit = 30000512.0;
inline constexpr double kPlayerVerticalLimit = 20000000.0;
inline constexpr double kMaxSavedMotion = 10.0;
inline constexpr std::int32_t kNewPlayerDataVersion = 5023;

struct PlayerMotion {
  std::array<double, 3> motion{};
  double fall_distance = 0.0;
  bool on_ground = false;

  friend bool operator==(const PlayerMotion&, const PlayerMotion&) = default;
};

struct HealthAndFood {
  float health = 20.0f;
  float max_health = 20.0f;
  float absorption = 0.0f;
  std::int32_t air = 300;
  std::int32_t food_level = 20;
  float saturation = 5.0f;
  float exhaustion = 0.0f;
  std::int32_t food_tick_timer = 0;
  std::uint8_t hardcore = 0;  // from the world's difficulty settings, passed through

  friend bool operator==(const HealthAndFood&, const HealthAndFood&) = default;
};

// The world's rules for the food and healing steps of its player; difficulty 0 is peaceful.
struct FoodRules {
  bool natural_regeneration = true;
  std::uint8_t difficulty = 2;
};

struct PlayerExperience {
  float progress = 0.0f;
  std::int32_t level = 0;
  std::int32_t total = 0;

  friend bool operator==(const PlayerExperience&, const PlayerExperience&) = default;
};

// Readers of the saved player compound. Each reads only the keys it names and fails with a message
// that names the key; defaults and clamps are the only repairs.
namespace player_data {

// The conversions every player reader shares; a null or non-numeric tag gives none.
std::optional<double> to_f64(const NbtTag* tag);
std::optional<float> to_f32(const NbtTag* tag);
std::optional<std::int32_t> to_i32_floor(const NbtTag* tag);
std::optional<std::int32_t> to_i32_trunc(const NbtTag* tag);
std::optional<std::int16_t> to_i16(const NbtTag* tag);
// Set when the low byte is not 0 (floats floored to 32 bits first).
std::optional<bool> byte_flag(const NbtTag* tag);
std::optional<bool> i32_flag(const NbtTag* tag);
// NaN counts as set.
std::optional<bool> f64_flag(const NbtTag* tag);

// None when "Pos" is absent; clamped inside the world's limits.
Result<std::optional<std::array<double, 3>>> read_position(const NbtTag& player);
Result<PlayerMotion> read_motion(const NbtTag& player);
Result<HealthAndFood> read_health_and_food(const NbtTag& player, std::uint8_t hardcore);
PlayerExperience read_experience(const NbtTag& player);
// Mode 0 to 3; none when absent, so the world's own game type applies.
std::optional<GameMode> read_game_type(const NbtTag& player);
Result<float> read_flight_speed(const NbtTag& player);
Result<float> read_walk_speed(const NbtTag& player);
bool read_flying(const NbtTag& player);
bool read_no_gravity(const NbtTag& player);
// Yaw and pitch; 0, 0 when absent.
Result<std::pair<float, float>> read_rotation(const NbtTag& player);
// The dimension id text, or none when absent.
Result<std::optional<std::string>> read_dimension(const NbtTag& player);
std::int32_t read_score(const NbtTag& player);

// The in-memory compound of a player the world has never seen; nothing writes it to disk.
Result<NbtRoot> new_player_compound(const SavedUuid& uuid, std::int32_t xp_seed, GameMode mode, bool flying);

}  // namespace player_data
}  // namespace loam
