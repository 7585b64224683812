/*
 * Finds, loads and saves the settings document under APPDATA. Loading turns every failure into
 * default settings, while saving reports it to the caller. A group save wraps its value in an
 * object with one key and passes it through save_update to save_settings_group, which reads the
 * file as it stands, merges the update in, formats the result and replaces the file. Nothing is
 * cached between calls, so each one looks up the path and the file afresh.
 */
#include "app/shell/settings_store.h"

#include <fmt/format.h>

#include <cmath>
#include <system_error>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/os_text.h"
#include "platform/std_error.h"

namespace loam {
namespace {

using Json = nlohmann::json;

// The settings file is a few kilobytes; anything this large is not one.
constexpr std::uint64_t kMaxSettingsFileBytes = 16 * 1024 * 1024;

// Recurses through containers. The caller has already written the indentation and key before the
// value, so `indent` serves only the lines below it: members go two spaces deeper and the closing
// bracket returns to `indent`.
void write_value(const Json& value, std::size_t indent, std::string& out) {
  constexpr std::size_t kIndentStep = 2;
  switch (value.type()) {
    case Json::value_t::object:
    case Json::value_t::array: {
      const bool is_object = value.is_object();
      // Without this return an empty container would be spread over several lines with a blank one
      // inside.
      if (value.empty()) {
        out += is_object ? "{}" : "[]";
        return;
      }
      out += is_object ? "{\n" : "[\n";
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ",\n";
        first = false;
        out.append(indent + kIndentStep, ' ');
        if (is_object) {
          // The key goes through a Json string to be quoted and escaped; the replace handler keeps
          // invalid UTF-8 in it from throwing.
          out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace);
          out += ": ";
        }
        write_value(it.value(), indent + kIndentStep, out);
      }
      out += '\n';
      out.append(indent, ' ');
      out += is_object ? '}' : ']';
      return;
    }
    case Json::value_t::number_float: {
      const double number = value.get<double>();
      // JSON has no spelling for NaN or infinity, and what fmt prints for them would make the
      // whole file unparsable.
      if (!std::isfinite(number)) {
        out += "null";
        return;
      }
      const std::string text = fmt::format("{}", number);
      out += text;
      // fmt prints 1.0 as "1", which would read back as an integer, so it becomes "1.0"; "0.3" and
      // "1e+20" already show that they are floats.
      if (text.find_first_of(".e") == std::string::npos) out += ".0";
      return;
    }
    // Strings keep their UTF-8 as it is; a byte that is not UTF-8 is replaced rather than thrown over.
    default: out += value.dump(-1, ' ', false, Json::error_handler_t::replace); return;
  }
}

Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
  auto file = LOAM_TRY(platform::File::open_read(path));
  return file.read_to_end(kMaxSettingsFileBytes, "the settings file is too large");
}

}  // namespace

std::optional<std::filesystem::path> settings_path() {
  const auto appdata = platform::env_path("APPDATA");
  if (!appdata) return std::nullopt;
  return *appdata / "VoxelmoorLoam" / "options.json";
}

Settings load_settings() {
  const auto path = settings_path();
  if (!path) return {};
  const auto bytes = read_file(*path);
  if (!bytes) return {};
  auto settings = Settings::from_json(*bytes);
  if (!settings) return {};
  // Applies to the loaded copy only: the file keeps its out-of-range value until a save replaces
  // that key.
  settings->reset_out_of_range();
  return std::move(*settings);
}

std::string write_settings_json(const nlohmann::json& value) {
  std::string out;
  out.reserve(128);
  write_value(value, 0, out);
  return out;
}

// Changes `existing` in place and stops at the first error, with the keys merged before it already
// changed, so a caller must discard `existing` on failure.
Result<void> merge_settings_json(nlohmann::json& existing, nlohmann::json update) {
  if (!existing.is_object()) return fail("Settings group must be a JSON object");
  if (!update.is_object()) return fail("Settings update must be a JSON object");
  for (auto& [key, value] : update.items()) {
    const auto found = existing.find(key);
    // An object for a key that exists must merge, so it is refused where the file holds a number,
    // say, rather than replacing it. Under a new key the object is stored whole.
    if (value.is_object() && found != existing.end()) {
      LOAM_TRY(with_context(merge_settings_json(*found, std::move(value)),
                            [&] { return fmt::format("Cannot update settings group {}", key); }));
    } else {
      existing[key] = std::move(value);
    }
  }
  return {};
}

Result<void> save_settings_group(const std::filesystem::path& path, nlohmann::json update) {
  constexpr std::string_view kCannotRead = "Cannot read existing settings";
  Json existing = Json::object();
  if (auto bytes = read_file(path)) {
    existing = LOAM_TRY(with_context(read_settings_document(*bytes), kCannotRead));
  } else if (!bytes.error().is(ErrorKind::NotFound)) {
    return std::unexpected(std::move(bytes).error().context(std::string(kCannotRead)));
  }
  // Merging comes before any change on disk, so a refused merge creates no folder and writes
  // nothing.
  LOAM_TRY(merge_settings_json(existing, std::move(update)));

  if (!path.has_filename()) return fail("settings path has no parent");
  const std::filesystem::path parent = path.parent_path();
  // A bare file name has an empty parent and needs no folder made.
  if (!parent.empty()) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return std::unexpected(platform::os_error(error, os_text::display(parent)));
  }
  const std::string text = write_settings_json(existing);
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  // Written beside the file and renamed over it, so that a failed save leaves the old settings whole.
  return with_context(platform::write_file_atomically(path, std::span(data, text.size())),
                      [&] { return fmt::format("Cannot save settings to {}", os_text::display(path)); });
}

namespace {

Result<void> save_update(nlohmann::json update) {
  const auto path = settings_path();
  if (!path) return fail("APPDATA is unavailable; cannot save settings");
  return save_settings_group(*path, std::move(update));
}

}  // namespace

Result<void> save_sound_settings(const SoundSettings& sound) {
  return save_update(Json::object({{"sound", sound.to_json()}}));
}

Result<void> save_video_settings(const VideoSettings& video) {
  return save_update(Json::object({{"video", video.to_json()}}));
}

Result<void> save_language_setting(std::string_view code) {
  return save_update(Json::object({{"language", std::string(code)}}));
}

Result<void> save_all_settings(const Settings& settings) {
  // save_update checks this too, but only after to_json has run; checking first reports the
  // missing APPDATA even when the record cannot be converted.
  if (!settings_path()) return fail("APPDATA is unavailable; cannot save settings");
  return save_update(LOAM_TRY(settings.to_json()));
}

}  // namespace loam
