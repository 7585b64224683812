#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "persistence/nbt_tag.h"

// Readers of the per-world settings in `level.dat`. The lenient readers give fixed defaults for
// missing or ill-typed fields; `read_level_data` and `decode_data_packs` refuse any malformed document.
// Each reader is offered on the level root record and on the opened world's handle.
namespace loam::level_dat {

inline constexpr std::int32_t kDataVersion = 5023;

struct DifficultySettings {
  bool hardcore = false;
  bool locked = false;
  std::uint8_t difficulty = 2;  // 0 peaceful, 1 easy, 2 normal, 3 hard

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

}  // namespace loam::level_dat
