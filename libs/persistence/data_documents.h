#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "persistence/nbt_tag.h"

namespace loam {

struct WorldHandle;

namespace data_document {

// Document files are read whole up to this size.
inline constexpr std::size_t kMaxFileBytes = 67'108'864;
inline constexpr std::int32_t kDataVersion = 5023;

inline constexpr std::string_view kGameRulesPath = "data/voxelmoor/game_rules.dat";
inline constexpr std::string_view kRandomSequencesPath = "data/voxelmoor/random_sequences.dat";
inline constexpr std::string_view kWeatherPath = "data/voxelmoor/weather.dat";
inline constexpr std::string_view kWorldClocksPath = "data/voxelmoor/world_clocks.dat";
inline constexpr std::string_view kWorldGenSettingsPath = "data/voxelmoor/world_gen_settings.dat";
inline constexpr std::string_view kWorldBorderPath = "data/voxelmoor/world_border.dat";

// A data document file, gzip-compressed or plain binary NBT (told apart by its first two bytes).
// None when the file, or a folder on its way, does not exist.
Result<std::optional<NbtRoot>> read(const std::filesystem::path& file);

// The root must be a compound with an Int DataVersion (the last one counts) equal to 5023. `document`
// names the document in the version message ("world border", "game rules").
Result<void> check_data_version(const NbtRoot& root, const std::filesystem::path& file, std::string_view document);

}  // namespace data_document

struct WorldBorder {
  double center_x = 0.0;
  double center_z = 0.0;
  double damage_per_block = 0.2;
  double safe_zone = 5.0;
  double size = 59'999'968.0;
  std::int64_t lerp_time = 0;
  double lerp_target = 0.0;
  std::int32_t warning_blocks = 5;
  std::int32_t warning_time = 300;

  friend bool operator==(const WorldBorder&, const WorldBorder&) = default;
};

namespace world_border {

inline constexpr double kMaxCenter = 29'999'984.0;

// The border of the handle's current dimension; the default border when its document is absent.
Result<WorldBorder> read_document(const WorldHandle& world);
std::filesystem::path document_path(const WorldHandle& world);
// The border stored in `file`; the default border when the file is absent.
Result<WorldBorder> read_file(const std::filesystem::path& file);
Result<WorldBorder> decode(const NbtRoot& root, const std::filesystem::path& file);
Result<double> required_number(const NbtTag& data, std::string_view key);
Result<std::int32_t> required_int(const NbtTag& data, std::string_view key);

}  // namespace world_border

struct GameRules {
  std::int32_t random_tick_speed = 3;
  std::int32_t respawn_radius = 10;
  bool spawn_mobs = true;
  bool advance_time = true;
  bool advance_weather = true;
  bool water_source_conversion = true;
  bool lava_source_conversion = false;
  bool block_drops = true;
  bool entity_drops = true;
  bool natural_health_regeneration = true;
  bool fall_damage = true;
  bool keep_inventory = false;
  bool immediate_respawn = false;
  bool show_death_messages = true;

  friend bool operator==(const GameRules&, const GameRules&) = default;
};

namespace game_rules {

Result<GameRules> read_document(const WorldHandle& world);
// The rules of the world folder; the defaults when the document is absent.
Result<GameRules> read_file(const std::filesystem::path& world_folder);
Result<GameRules> decode(const NbtRoot& root, const std::filesystem::path& file);
Result<bool> read_flag(const NbtTag& data, std::string_view rule, bool fallback);

}  // namespace game_rules

struct WeatherState {
  std::int32_t clear_weather_time = 0;
  std::int32_t rain_time = 0;
  std::int32_t thunder_time = 0;
  bool raining = false;
  bool thundering = false;

  friend bool operator==(const WeatherState&, const WeatherState&) = default;
};

namespace weather {

Result<std::optional<NbtRoot>> read_document(const WorldHandle& world);
// The weather document's root once it decodes; none when absent.
Result<std::optional<NbtRoot>> read_file(const std::filesystem::path& world_folder);
Result<WeatherState> decode(const NbtRoot& root);

}  // namespace weather

}  // namespace loam
