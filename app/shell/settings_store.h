#pragma once

// The settings file: where it lies, reading it with a silent fall-back to the defaults, and saving
// one group or the whole record by merging into what the file holds.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "gui/settings.h"

namespace loam {

// The settings file: "options.json" in "VoxelmoorLoam" under APPDATA; none when APPDATA is not set.
std::optional<std::filesystem::path> settings_path();

// Never fails: a missing, unreadable or malformed file gives the defaults, silently and unchanged.
Settings load_settings();

// Each save reads the file, merges its group into what is there and writes the result, so that keys
// the program does not use survive.
Result<void> save_sound_settings(const SoundSettings& sound);
Result<void> save_video_settings(const VideoSettings& video);
Result<void> save_language_setting(std::string_view code);
Result<void> save_all_settings(const Settings& settings);

Result<void> save_settings_group(const std::filesystem::path& path, nlohmann::json update);
// Merges objects key by key at every depth; any other value replaces what was there.
Result<void> merge_settings_json(nlohmann::json& existing, nlohmann::json update);

// Two-space indented JSON with sorted keys and floats in their shortest round-trip form ("1.0", "0.75").
std::string write_settings_json(const nlohmann::json& value);

}  // namespace loam
