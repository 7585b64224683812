#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "persistence/dimension_id.h"
#include "persistence/nbt_tag.h"

namespace loam {

struct WorldHandle;

// A place to (re)spawn: the world spawn of `level.dat`, or a player's saved respawn point.
struct RespawnPoint {
  DimensionId dimension;
  std::int32_t x = 0, y = 0, z = 0;
  float yaw = 0.0f;
  float pitch = 0.0f;

  static constexpr float kMaxYaw = 180.0f;
  static constexpr float kMaxPitch = 90.0f;

  static Result<RespawnPoint> read(const NbtTag& value);
  friend bool operator==(const RespawnPoint&, const RespawnPoint&) = default;
};

}  // namespace loam

// Readers of the per-world settings in `level.dat`. The lenient readers give fixed defaults for
// missing or ill-typed fields; `read_level_data` and `decode_data_packs` refuse any malformed document.
// Each reader is offered on the level root record and on the opened world's handle.
namespace loam::level_dat {

inline constexpr std::int32_t kDataVersion = 5023;

// In the order of the saved names, whose index the game's survival steps take as the difficulty byte.
enum class Difficulty : std::uint8_t { Peaceful = 0, Easy = 1, Normal = 2, Hard = 3 };

struct DifficultySettings {
  bool hardcore = false;
  bool locked = false;
  Difficulty difficulty = Difficulty::Normal;

  friend bool operator==(const DifficultySettings&, const DifficultySettings&) = default;
};

struct DataPackSelection {
  std::vector<std::string> enabled;
  std::vector<std::string> disabled;
  std::vector<std::string> enabled_features;

  friend bool operator==(const DataPackSelection&, const DataPackSelection&) = default;
};

Result<std::optional<std::string>> read_singleplayer_uuid(const NbtRoot& level);
Result<std::optional<std::array<std::int32_t, 4>>> read_singleplayer_uuid_ints(const NbtRoot& level);
// The single player's data document under `world_folder`; none when the world records no player.
Result<std::optional<NbtRoot>> read_player(const NbtRoot& level, const std::filesystem::path& world_folder);
Result<std::int32_t> read_game_type(const NbtRoot& level);
Result<bool> read_allow_commands(const NbtRoot& level);
Result<DifficultySettings> read_difficulty_settings(const NbtRoot& level);
Result<std::int64_t> read_time(const NbtRoot& level);
// Strict: the world time of a well-formed level record.
Result<std::int64_t> read_level_data(const NbtRoot& level);

DataPackSelection default_data_packs();
Result<DataPackSelection> decode_data_packs(const NbtRoot& level);

Result<RespawnPoint> read_world_spawn(const NbtRoot& level);
// The player's saved respawn point with its forced flag; none when the player has none.
Result<std::optional<std::pair<RespawnPoint, bool>>> read_respawn_forced(const NbtRoot& player);

// The same readers on the opened world's level record.
Result<std::optional<std::string>> read_singleplayer_uuid(const WorldHandle& world);
Result<std::optional<std::array<std::int32_t, 4>>> read_singleplayer_uuid_ints(const WorldHandle& world);
Result<std::optional<NbtRoot>> read_player(const WorldHandle& world);
Result<RespawnPoint> read_world_spawn(const WorldHandle& world);
Result<std::int32_t> read_game_type(const WorldHandle& world);
Result<bool> read_allow_commands(const WorldHandle& world);
Result<DifficultySettings> read_difficulty_settings(const WorldHandle& world);
Result<std::int64_t> read_time(const WorldHandle& world);
Result<DataPackSelection> read_data_packs(const WorldHandle& world);

}  // namespace loam::level_dat
