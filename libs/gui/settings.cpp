/*
 * Turns the settings records into JSON and back, and resets values that are outside their ranges.
 * Input goes through `parse_document` into a `Document`; a `RecordReader` then walks a table of
 * fields, and each field's reader checks one value and stores it in a record that starts out with
 * its defaults. A missing field therefore keeps its default, while a value of the wrong type fails
 * the whole read. Reading does not apply the option ranges; `reset_out_of_range` is a separate
 * step for the caller to run afterwards. The field tables and the `to_json` methods spell the same
 * names and must change together.
 */
#include "gui/settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <system_error>
#include <type_traits>

#include "core/ascii.h"
#include "core/power_of_ten.h"
#include "core/utf8.h"
#include "platform/fs.h"
#include "resources/json_record.h"

namespace loam {
namespace {

using Json = nlohmann::json;

// Indexed by the value of `SoundCategory`, so the order must follow the enumerators: `Neutral` is
// 6 and finds "neutral". The names also end the translation keys that the sound page builds.
constexpr std::array<std::string_view, kSoundCategoryCount> kSoundCategoryNames = {
    "master", "music", "record", "weather", "block", "hostile", "neutral", "player", "ambient", "voice", "ui"};
// `read_enum` turns a position here into the enumerator of that value, and `to_json` goes the
// other way, so "hotbar" at index 2 must stay level with `Hotbar = 2`.
constexpr std::array<std::string_view, 3> kAttackIndicatorNames = {"off", "crosshair", "hotbar"};
constexpr std::array<std::string_view, 2> kInactivityFpsLimitNames = {"afk", "minimized"};

using Document = json_record::Document;

// Every reading entry point starts here. Text shorter than three bytes, empty text included, skips
// the mark check and is left to the parser to judge.
Result<Document> parse_document(std::span<const std::uint8_t> text) {
  // The JSON library skips a byte-order mark; the file is one value with nothing but whitespace around it.
  if (text.size() >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) {
    return fail("expected a JSON value at the start of the document");
  }
  auto document = json_record::parse(text);
  if (!document) {
    // "[json.exception.parse_error.101] parse error at line 1, ..." without the library's tag.
    const std::string message = document.error().to_string();
    // A view into `message`, which has to outlive it; the return below builds its own string.
    const std::string_view shown = message;
    const std::size_t tag_end = shown.starts_with('[') ? shown.find("] ") : std::string_view::npos;
    return fail(std::string(tag_end == std::string_view::npos ? shown : shown.substr(tag_end + 2)));
  }
  return document;
}

// Reads one record given as an object or as an array of its fields in declaration order.
class RecordReader {
 public:
  using Read = std::function<Result<void>(const Json&)>;
  // One entry of a field table. `name` is a view, so it needs text that lives as long as the
  // table, which the string literals used here do. `read` stores straight into the record it was
  // bound to.
  struct Field {
    std::string_view name;
    Read read;
  };

  // Keeps a reference, so the document must outlive the reader.
  explicit RecordReader(const Document& document) : document_(document) {}

  // Fields are read in table order up to the first error. Fields stored before that error stay
  // changed, which is harmless because the callers then return the error and drop the record. In
  // the object form, keys that are not in the table are ignored.
  Result<void> read(const Json& node, std::string_view record, std::span<const Field> fields) const {
    if (node.is_array()) {
      // Must come before the loop, which indexes `fields` by element position. A shorter array is
      // accepted: with two elements, the first two fields are read and the rest keep their
      // defaults, and an empty array changes nothing.
      if (node.size() > fields.size()) {
        return fail(fmt::format("{} has {} elements, expected at most {}", record, node.size(), fields.size()));
      }
      for (std::size_t i = 0; i < node.size(); ++i) LOAM_TRY(fields[i].read(node[i]));
      return {};
    }
    // A null lands here too: `"video": null` is an error, whereas leaving "video" out keeps the
    // defaults.
    if (!node.is_object()) return fail(fmt::format("{} must be an object or an array", record));
    for (const Field& field : fields) {
      // The parsed object holds a single value per key, so a repeated key can't be seen in `node`
      // itself and the document has to be asked. Only names in the table are checked.
      if (document_.has_duplicate(node, field.name)) {
        return fail(fmt::format("duplicate field `{}` in {}", field.name, record));
      }
      const auto found = node.find(field.name);
      if (found != node.end()) LOAM_TRY(field.read(*found));
    }
    return {};
  }

 private:
  const Document& document_;
};

// Returns the bare unexpected value, which converts to whichever `Result<T>` the calling reader
// returns.
std::unexpected<Error> wrong_value(std::string_view field, std::string_view expected) {
  return fail(fmt::format("invalid value for `{}`: expected {}", field, expected));
}

Result<bool> read_bool(const Json& node, std::string_view field) {
  if (!node.is_boolean()) return wrong_value(field, "true or false");
  return node.get<bool>();
}

// Reads at 64 bits and checks the limit before narrowing, so 256 for an 8-bit field is an error
// instead of wrapping to 0.
template <typename T>
Result<T> read_unsigned(const Json& node, std::string_view field) {
  constexpr std::uint64_t max = std::numeric_limits<T>::max();
  // A lambda, so the text is formatted only when a read fails.
  const auto expected = [&] { return fmt::format("an integer from 0 to {}", max); };
  // "-0" is an integer of value zero; fractions and exponents arrive as floats and are refused.
  if (node.is_number_integer() && !node.is_number_unsigned() && node.get<std::int64_t>() == 0) return T{0};
  // Refuses strings and other types as well as negative integers: the parser marks -1 as an
  // integer but not as unsigned.
  if (!node.is_number_unsigned()) return wrong_value(field, expected());
  const std::uint64_t value = node.get<std::uint64_t>();
  if (value > max) return wrong_value(field, expected());
  return static_cast<T>(value);
}

// Takes integers as well as floats, so 1 and 1.0 read alike. The range is not looked at here.
Result<double> read_number(const Json& node, std::string_view field) {
  if (!node.is_number()) return wrong_value(field, "a number");
  return node.get<double>();
}

// Accepts a name as a plain string or as an object with that one key and a null value: "hotbar"
// and {"hotbar": null} both give index 2. The match is case-sensitive, and the cast is right only
// while `names` follows the enumerators from 0.
template <typename E, std::size_t N>
Result<E> read_enum(const Json& node, std::string_view field, const std::array<std::string_view, N>& names) {
  // Points into `node` without copying; null means that neither accepted form was found, which
  // ends in the same error as an unknown name.
  const std::string* name = nullptr;
  if (node.is_string()) {
    name = node.get_ptr<const std::string*>();
  } else if (node.is_object() && node.size() == 1 && node.begin().value().is_null()) {
    name = &node.begin().key();
  }
  if (name != nullptr) {
    for (std::size_t i = 0; i < N; ++i) {
      if (*name == names[i]) return static_cast<E>(i);
    }
  }
  return wrong_value(field, fmt::format("one of {}", fmt::join(names, ", ")));
}

// Going through `std::u8string` makes the path treat the bytes as UTF-8 on every platform; on
// Windows a plain `std::string` would be read in the system's narrow encoding.
std::filesystem::path path_from_text(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Null gives an empty optional, while an empty string is a present value and is kept as such.
Result<std::optional<std::string>> read_optional_text(const Json& node, std::string_view field) {
  if (node.is_null()) return std::nullopt;
  if (!node.is_string()) return wrong_value(field, "a string or null");
  return node.get<std::string>();
}

// The order of the list is kept, and one element that is not a string fails the whole list.
Result<std::vector<std::filesystem::path>> read_paths(const Json& node, std::string_view field) {
  if (!node.is_array()) return wrong_value(field, "an array of strings");
  std::vector<std::filesystem::path> paths;
  for (const Json& element : node) {
    if (!element.is_string()) return wrong_value(field, "an array of strings");
    paths.push_back(path_from_text(element.get<std::string>()));
  }
  return paths;
}

// Binds a field of `record` to a reader of its value form.
template <typename Record, typename Value, typename Reader>
RecordReader::Field field(std::string_view name, Record& record, Value Record::*member, Reader reader) {
  // The name, member pointer and reader are copied into the closure, but `record` is held by
  // address and must outlive the field. The member is assigned only after the reader has
  // succeeded, so a refused value leaves it as it was.
  return {name, [name, &record, member, reader](const Json& node) -> Result<void> {
            record.*member = LOAM_TRY(reader(node, name));
            return {};
          }};
}

template <typename Record>
RecordReader::Field bool_field(std::string_view name, Record& record, bool Record::*member) {
  return field(name, record, member, read_bool);
}

// `T` is deduced from the member, so the member's type sets the accepted limit: `render_distance`
// takes up to 255 and `max_fps` up to 65535 at this stage. Widening a member also widens what its
// field accepts.
template <typename Record, typename T>
RecordReader::Field unsigned_field(std::string_view name, Record& record, T Record::*member) {
  return field(name, record, member, read_unsigned<T>);
}

template <typename Record>
RecordReader::Field number_field(std::string_view name, Record& record, double Record::*member) {
  return field(name, record, member, read_number);
}

Result<void> read_sound(const RecordReader& reader, const Json& node, SoundSettings& sound) {
  const RecordReader::Field fields[] = {
      {"volumes",
       [&sound](const Json& value) -> Result<void> {
         // The length must match exactly, unlike a record in array form, which may be short. The
         // count is written out in the message text, so it has to follow `kSoundCategoryCount`.
         if (!value.is_array() || value.size() != kSoundCategoryCount) {
           return wrong_value("volumes", "an array of 11 numbers");
         }
         for (std::size_t i = 0; i < kSoundCategoryCount; ++i) {
           if (!value[i].is_number()) return wrong_value("volumes", "an array of 11 numbers");
           sound.volumes[i] = value[i].get<double>();
         }
         return {};
       }},
  };
  return reader.read(node, "the sound settings", fields);
}

Result<void> read_video(const RecordReader& reader, const Json& node, VideoSettings& video) {
  using V = VideoSettings;
  // The order is part of the format, since a record given as an array is matched by position:
  // element 2 is `render_distance` and element 10 is `fov`. Inserting an entry anywhere but at the
  // end shifts the meaning of the later elements.
  const RecordReader::Field fields[] = {
      bool_field("force_unicode_font", video, &V::force_unicode_font),
      bool_field("japanese_glyph_variants", video, &V::japanese_glyph_variants),
      unsigned_field("render_distance", video, &V::render_distance),
      unsigned_field("biome_blend", video, &V::biome_blend),
      unsigned_field("weather_radius", video, &V::weather_radius),
      bool_field("vsync", video, &V::vsync),
      bool_field("fullscreen", video, &V::fullscreen),
      unsigned_field("gui_scale", video, &V::gui_scale),
      field("attack_indicator", video, &V::attack_indicator,
            [](const Json& value, std::string_view name) {
              return read_enum<AttackIndicator>(value, name, kAttackIndicatorNames);
            }),
      unsigned_field("max_fps", video, &V::max_fps),
      unsigned_field("fov", video, &V::fov),
      bool_field("view_bobbing", video, &V::view_bobbing),
      number_field("fov_effect_scale", video, &V::fov_effect_scale),
      number_field("glint_speed", video, &V::glint_speed),
      number_field("glint_strength", video, &V::glint_strength),
      number_field("panorama_speed", video, &V::panorama_speed),
      unsigned_field("menu_blur", video, &V::menu_blur),
      number_field("mouse_sensitivity", video, &V::mouse_sensitivity),
      field("mouse_wheel_sensitivity", video, &V::mouse_wheel_sensitivity,
            [](const Json& value, std::string_view name) -> Result<std::int16_t> {
              // The number must be a number, but one outside the factor's range is no error: the
              // conversion turns it into 0, which stands for the factor 1.
              return wheel_sensitivity_from_json(LOAM_TRY(read_number(value, name)));
            }),
      bool_field("discrete_mouse_scroll", video, &V::discrete_mouse_scroll),
      bool_field("invert_mouse_x", video, &V::invert_mouse_x),
      bool_field("invert_mouse_y", video, &V::invert_mouse_y),
      unsigned_field("sprint_window", video, &V::sprint_window),
      bool_field("toggle_sneak", video, &V::toggle_sneak),
      bool_field("toggle_sprint", video, &V::toggle_sprint),
      bool_field("toggle_attack", video, &V::toggle_attack),
      bool_field("toggle_use", video, &V::toggle_use),
      bool_field("pause_on_lost_focus", video, &V::pause_on_lost_focus),
      field("inactivity_fps_limit", video, &V::inactivity_fps_limit,
            [](const Json& value, std::string_view name) {
              return read_enum<InactivityFpsLimit>(value, name, kInactivityFpsLimitNames);
            }),
  };
  return reader.read(node, "the video settings", fields);
}

// One reader serves the outer record and both nested ones. The lambdas hold `reader` and
// `settings` by reference, which is sound because the table is used and dropped inside this call.
Result<Settings> read_settings(const Document& document) {
  const RecordReader reader(document);
  Settings settings;
  const RecordReader::Field fields[] = {
      {"voxelmoor_dir",
       [&settings](const Json& value) -> Result<void> {
         const auto text = LOAM_TRY(read_optional_text(value, "voxelmoor_dir"));
         // Null assigns an empty optional explicitly, so it ends in the same state as a missing
         // field.
         settings.voxelmoor_dir = text ? std::optional(path_from_text(*text)) : std::nullopt;
         return {};
       }},
      {"resource_packs",
       [&settings](const Json& value) -> Result<void> {
         settings.resource_packs = LOAM_TRY(read_paths(value, "resource_packs"));
         return {};
       }},
      {"language",
       [&settings](const Json& value) -> Result<void> {
         settings.language = LOAM_TRY(read_optional_text(value, "language"));
         return {};
       }},
      {"video", [&](const Json& value) { return read_video(reader, value, settings.video); }},
      {"sound", [&](const Json& value) { return read_sound(reader, value, settings.sound); }},
  };
  LOAM_TRY(reader.read(document.value, "the settings", fields));
  return settings;
}

// The reverse of `path_from_text`. It can fail in two ways: the conversion throws, or it succeeds
// with bytes that are not UTF-8.
Result<std::string> path_to_text(const std::filesystem::path& path) {
  std::u8string bytes;
  try {
    // The bytes themselves on POSIX; converted from UTF-16 on Windows, where an unpaired surrogate
    // cannot be converted.
    bytes = path.u8string();
  } catch (const std::system_error&) {
    return fail("path contains invalid UTF-8 characters");
  }
  const std::string text(bytes.begin(), bytes.end());
  // POSIX allows nearly any bytes in a file name, and the JSON library by default throws when it
  // has to write a string that is not valid UTF-8, so such a path is turned away before it enters
  // a document.
  if (!is_valid_utf8(text)) return fail("path contains invalid UTF-8 characters");
  return text;
}

// Both bounds are inclusive. The test is written as "not inside" because `value < low || value >
// high` would let NaN through. A `render_distance` of 33 becomes the default 12, not the nearest
// bound 32.
template <typename T>
void reset_unless_within(T& value, T low, T high, T fallback) {
  if (!(value >= low && value <= high)) value = fallback;
}

// NaN fails every comparison, so the same check refuses it; infinities lie outside 0 to 1.
void reset_unit_float(double& value, double fallback) { reset_unless_within(value, 0.0, 1.0, fallback); }

}  // namespace

// The view refers to static text and stays valid. A value past the last category makes `at` throw
// `std::out_of_range`.
std::string_view sound_category_name(SoundCategory category) {
  return kSoundCategoryNames.at(static_cast<std::size_t>(category));
}

bool is_japanese_locale_name(std::string_view name) {
  // Without a separator the search gives `npos` and the whole name is kept. "ja_JP.UTF-8" is cut
  // to "ja" and matches; "jav" stays whole and does not.
  const std::string_view language = name.substr(0, name.find_first_of("-._"));
  return equal_ignoring_ascii_case(language, "ja");
}

// Supplies a member default of `VideoSettings`, so it runs whenever one is default-constructed.
// The static keeps the first answer, and later changes to the environment have no effect.
bool default_japanese_glyph_variants() {
  // POSIX gives the locale through the environment, the first set variable winning.
  static const bool japanese = [] {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      // An empty variable counts as unset and the next is tried. The first non-empty one decides
      // even when it is not Japanese: `LC_ALL=en_US` gives false whatever `LANG` says.
      if (auto value = platform::env_var(variable); value && !value->empty()) return is_japanese_locale_name(*value);
    }
    return false;
  }();
  return japanese;
}

// Maps the factors 0.01 to 10 onto -200 to 100. For 2.0 the logarithm is 0.30103, which is scaled
// to 30.103 and stored as 30. Anything outside gives 0, the factor 1, and is not moved to the
// nearer bound.
std::int16_t wheel_sensitivity_from_json(double factor) {
  constexpr double kMinFactor = 0.01;
  constexpr double kMaxFactor = 10.0;
  // NaN would pass both comparisons, so the finiteness test is what stops it.
  if (!std::isfinite(factor) || factor < kMinFactor || factor > kMaxFactor) return 0;
  const double stored = std::round(100.0 * std::log10(factor));
  return static_cast<std::int16_t>(std::clamp(stored, -200.0, 100.0));
}

// A stored value survives the trip out and back, but a factor may be rounded: 2.0 is stored as 30
// and written as about 1.995, which reads as 30 again.
double wheel_sensitivity_to_json(std::int16_t stored) { return power_of_ten(static_cast<double>(stored) / 100.0); }

Result<SoundSettings> SoundSettings::from_json(std::span<const std::uint8_t> text) {
  // Kept in a named local because the reader refers to it until the read is done.
  const Document document = LOAM_TRY(parse_document(text));
  SoundSettings sound;
  LOAM_TRY(read_sound(RecordReader(document), document.value, sound));
  return sound;
}

Result<VideoSettings> VideoSettings::from_json(std::span<const std::uint8_t> text) {
  const Document document = LOAM_TRY(parse_document(text));
  VideoSettings video;
  LOAM_TRY(read_video(RecordReader(document), document.value, video));
  return video;
}

Result<Settings> Settings::from_json(std::span<const std::uint8_t> text) {
  return read_settings(LOAM_TRY(parse_document(text)));
}

nlohmann::json SoundSettings::to_json() const {
  Json volumes_json = Json::array();
  for (const double volume : volumes) volumes_json.push_back(volume);
  return Json::object({{"volumes", std::move(volumes_json)}});
}

// Writes the object form, with every field present. The keys must equal the names in `read_video`,
// or a saved value would be ignored as unknown on the next read.
nlohmann::json VideoSettings::to_json() const {
  return Json::object({
      {"force_unicode_font", force_unicode_font},
      {"japanese_glyph_variants", japanese_glyph_variants},
      {"render_distance", render_distance},
      {"biome_blend", biome_blend},
      {"weather_radius", weather_radius},
      {"vsync", vsync},
      {"fullscreen", fullscreen},
      {"gui_scale", gui_scale},
      {"attack_indicator", kAttackIndicatorNames.at(static_cast<std::size_t>(attack_indicator))},
      {"max_fps", max_fps},
      {"fov", fov},
      {"view_bobbing", view_bobbing},
      {"fov_effect_scale", fov_effect_scale},
      {"glint_speed", glint_speed},
      {"glint_strength", glint_strength},
      {"panorama_speed", panorama_speed},
      {"menu_blur", menu_blur},
      {"mouse_sensitivity", mouse_sensitivity},
      {"mouse_wheel_sensitivity", wheel_sensitivity_to_json(mouse_wheel_sensitivity)},
      {"discrete_mouse_scroll", discrete_mouse_scroll},
      {"invert_mouse_x", invert_mouse_x},
      {"invert_mouse_y", invert_mouse_y},
      {"sprint_window", sprint_window},
      {"toggle_sneak", toggle_sneak},
      {"toggle_sprint", toggle_sprint},
      {"toggle_attack", toggle_attack},
      {"toggle_use", toggle_use},
      {"pause_on_lost_focus", pause_on_lost_focus},
      {"inactivity_fps_limit", kInactivityFpsLimitNames.at(static_cast<std::size_t>(inactivity_fps_limit))},
  });
}

// Unlike the nested records' `to_json` this can fail, because paths may not be valid text. One bad
// path fails the whole conversion, so no list with a pack left out is returned.
Result<nlohmann::json> Settings::to_json() const {
  Json dir = nullptr;
  if (voxelmoor_dir) dir = LOAM_TRY(path_to_text(*voxelmoor_dir));
  Json packs = Json::array();
  for (const auto& pack : resource_packs) packs.push_back(LOAM_TRY(path_to_text(pack)));
  return Json::object({
      {"voxelmoor_dir", std::move(dir)},
      {"resource_packs", std::move(packs)},
      {"language", language ? Json(*language) : Json(nullptr)},
      {"video", video.to_json()},
      {"sound", sound.to_json()},
  });
}

void Settings::reset_out_of_range() {
  // A fresh record supplies the fallbacks, so a default changed in the struct is followed here
  // without an edit.
  const VideoSettings defaults{};
  VideoSettings& v = video;
  reset_unless_within<std::uint8_t>(v.render_distance, 2, 32, defaults.render_distance);
  reset_unless_within<std::uint8_t>(v.biome_blend, 0, 7, defaults.biome_blend);
  reset_unless_within<std::uint8_t>(v.weather_radius, 3, 10, defaults.weather_radius);
  // The top bound 260 has to stay inside the range, since it is the setting for no limit.
  reset_unless_within<std::uint16_t>(v.max_fps, 10, 260, defaults.max_fps);
  reset_unless_within<std::uint16_t>(v.fov, 30, 110, defaults.fov);
  reset_unit_float(v.fov_effect_scale, defaults.fov_effect_scale);
  reset_unit_float(v.glint_speed, defaults.glint_speed);
  reset_unit_float(v.glint_strength, defaults.glint_strength);
  reset_unit_float(v.panorama_speed, defaults.panorama_speed);
  reset_unless_within<std::uint8_t>(v.menu_blur, 0, 10, defaults.menu_blur);
  reset_unit_float(v.mouse_sensitivity, defaults.mouse_sensitivity);
  // Reading already yields values from -200 to 100, so this matters for a value that was set in
  // code.
  reset_unless_within<std::int16_t>(v.mouse_wheel_sensitivity, -200, 100, defaults.mouse_wheel_sensitivity);
  reset_unless_within<std::uint8_t>(v.sprint_window, 0, 10, defaults.sprint_window);
  for (double& volume : sound.volumes) reset_unit_float(volume, 1.0);
}

// Here `read_settings` serves only as a check and its record is dropped. The JSON value is
// returned as parsed, so keys that no field table knows are still in it.
Result<nlohmann::json> read_settings_document(std::span<const std::uint8_t> text) {
  Document document = LOAM_TRY(parse_document(text));
  LOAM_TRY(read_settings(document));
  // A member of a local is not moved implicitly on return; without the `std::move` the whole tree
  // would be copied.
  return std::move(document.value);
}

}  // namespace loam
