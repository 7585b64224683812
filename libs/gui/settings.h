#pragma once

// The player's settings records and their JSON form, with no file access: the application keeps the
// file, and the menu and the play windows edit the records.

#include <array>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace loam {

enum class AttackIndicator : std::uint8_t { Off = 0, Crosshair = 1, Hotbar = 2 };
enum class InactivityFpsLimit : std::uint8_t { Afk = 0, Minimized = 1 };

// The index of a volume; each category's option row is labelled "soundCategory." + its name.
enum class SoundCategory : std::uint8_t {
  Master = 0,
  Music,
  Record,
  Weather,
  Block,
  Hostile,
  Neutral,
  Player,
  Ambient,
  Voice,
  Ui,
};
inline constexpr std::size_t kSoundCategoryCount = 11;
std::string_view sound_category_name(SoundCategory category);

// Whether the user's locale is Japanese; asked of the system once per process.
bool default_japanese_glyph_variants();
// The rule on a locale name: its language part (cut at "-", "." or "_") is "ja" in any case.
bool is_japanese_locale_name(std::string_view name);

// `mouse_wheel_sensitivity` is stored in hundredths of a decimal logarithm and written as the factor.
std::int16_t wheel_sensitivity_from_json(double factor);
double wheel_sensitivity_to_json(std::int16_t stored);

struct SoundSettings {
  std::array<double, kSoundCategoryCount> volumes = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};

  double volume(SoundCategory category) const { return volumes[static_cast<std::size_t>(category)]; }

  // Reads a whole document; only whitespace may surround the value.
  static Result<SoundSettings> from_json(std::span<const std::uint8_t> text);
  nlohmann::json to_json() const;

  friend bool operator==(const SoundSettings&, const SoundSettings&) = default;
};

struct VideoSettings {
  bool force_unicode_font = false;
  bool japanese_glyph_variants = default_japanese_glyph_variants();
  std::uint8_t render_distance = 12;
  std::uint8_t biome_blend = 2;
  std::uint8_t weather_radius = 10;
  bool vsync = true;
  bool fullscreen = false;
  std::uint32_t gui_scale = 0;  // 0 is automatic
  AttackIndicator attack_indicator = AttackIndicator::Crosshair;
  std::uint16_t max_fps = 120;  // 260 is no limit
  std::uint16_t fov = 70;
  bool view_bobbing = true;
  double fov_effect_scale = 1.0;
  double glint_speed = 0.5;
  double glint_strength = 0.75;
  double panorama_speed = 1.0;
  std::uint8_t menu_blur = 5;
  double mouse_sensitivity = 0.5;
  std::int16_t mouse_wheel_sensitivity = 0;
  bool discrete_mouse_scroll = false;
  bool invert_mouse_x = false;
  bool invert_mouse_y = false;
  std::uint8_t sprint_window = 7;
  bool toggle_sneak = false;
  bool toggle_sprint = false;
  bool toggle_attack = false;
  bool toggle_use = false;
  bool pause_on_lost_focus = true;
  InactivityFpsLimit inactivity_fps_limit = InactivityFpsLimit::Afk;

  static Result<VideoSettings> from_json(std::span<const std::uint8_t> text);
  nlohmann::json to_json() const;

  friend bool operator==(const VideoSettings&, const VideoSettings&) = default;
};

// The player's settings. Reading refuses a malformed document whole; `reset_out_of_range` then puts
// each well-formed value outside its range back to its own default, never clamping.
struct Settings {
  std::optional<std::filesystem::path> voxelmoor_dir;
  std::vector<std::filesystem::path> resource_packs;
  std::optional<std::string> language;
  VideoSettings video;
  SoundSettings sound;

  static Result<Settings> from_json(std::span<const std::uint8_t> text);
  // Fails with "path contains invalid UTF-8 characters" for a path JSON cannot hold.
  Result<nlohmann::json> to_json() const;
  void reset_out_of_range();

  friend bool operator==(const Settings&, const Settings&) = default;
};

// Reads a whole document as `Settings::from_json` does and gives its JSON value, so that a save merges
// into exactly the document it checked.
Result<nlohmann::json> read_settings_document(std::span<const std::uint8_t> text);

}  // namespace loam
