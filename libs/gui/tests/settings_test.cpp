/*
 * Feeds JSON text to the settings reader and checks the two steps that follow each other: parsing,
 * which refuses a malformed document as a whole, and a range pass, which puts single bad values
 * back to their defaults. Most tests go through one helper that does both steps, while the refusal
 * tests stop after parsing. The rest cover the wheel sensitivity conversion, the locale rule for
 * glyph variants and the failure to write a path that is not Unicode.
 */
#include "gui/settings.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/testing/system.h"

namespace loam {
namespace {

// The span borrows the characters of text, so text has to live until parsing is done. The
// fmt::format temporaries passed in further down last until the end of their full expression,
// which is long enough.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Result<Settings> read(std::string_view text) { return Settings::from_json(bytes(text)); }

// Parsing alone leaves out-of-range numbers in place; the reset afterwards is what the range tests
// observe. A refused document marks the test as failed and yields default settings, so the caller
// can go on without touching an empty result.
Settings read_and_reset(std::string_view text) {
  auto settings = read(text);
  // The message is evaluated only when the check fails, so error() is not called on a result that
  // holds a value.
  EXPECT_TRUE(settings) << text << ": " << settings.error().to_string();
  if (!settings) return {};
  settings->reset_out_of_range();
  return *settings;
}
TEST(SettingsJson, MissingGroupsAndFieldsTakeTheirDefaults) {
  // Fields can be given by name in an object or by position in an array. An array may stop early:
  // [null, []] gives no folder and an empty pack list, and everything after them takes its
  // default.
  for (std::string_view text :
       {"{}", " \r\n\t{ \"unknown\": [1, {\"x\": 2}], \"unknown\": 3 } \n", "[]", "[null, []]"}) {
    SCOPED_TRACE(text);
    const Settings settings = read_and_reset(text);
    EXPECT_EQ(settings, Settings{});
    EXPECT_FALSE(settings.voxelmoor_dir);
    EXPECT_TRUE(settings.resource_packs.empty());
    EXPECT_FALSE(settings.language);
    // Equality with Settings{} would still hold if a default changed, so the numbers are pinned
    // here as well.
    EXPECT_EQ(settings.video.render_distance, 12);
    EXPECT_EQ(settings.video.max_fps, 120);
    EXPECT_EQ(settings.video.fov, 70);
    for (double volume : settings.sound.volumes) EXPECT_EQ(volume, 1.0);
  }
}

TEST(SettingsJson, ReadsEveryValueForm) {
  // An enum is accepted as a string or as an object with one key and a null value, a fraction
  // field accepts a whole number, and the sound group is given by position, so its first element
  // is the list of eleven volumes.
  const Settings settings = read_and_reset(R"({
    "voxelmoor_dir": "/games/vm", "resource_packs": ["a.zip", ""], "language": "",
    "video": {"attack_indicator": "hotbar", "inactivity_fps_limit": {"minimized": null}, "gui_scale": 4294967295,
              "fov": 90, "fov_effect_scale": 0, "vsync": false, "max_fps": -0, "extra": "kept out"},
    "sound": [[0.5, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0.25]]
  })");
  EXPECT_EQ(settings.voxelmoor_dir, std::filesystem::path("/games/vm"));
  EXPECT_EQ(settings.resource_packs, (std::vector<std::filesystem::path>{"a.zip", ""}));
  EXPECT_EQ(settings.language, "");  // an empty string is a code, not none
  EXPECT_EQ(settings.video.attack_indicator, AttackIndicator::Hotbar);
  EXPECT_EQ(settings.video.inactivity_fps_limit, InactivityFpsLimit::Minimized);
  EXPECT_EQ(settings.video.gui_scale, 4294967295u);
  EXPECT_EQ(settings.video.fov, 90);
  EXPECT_EQ(settings.video.fov_effect_scale, 0.0);
  EXPECT_FALSE(settings.video.vsync);
  EXPECT_EQ(settings.video.max_fps, 120);  // -0 reads as 0, which is out of range
  EXPECT_EQ(settings.sound.volumes[0], 0.5);
  EXPECT_EQ(settings.sound.volumes[10], 0.25);
}

TEST(SettingsJson, MalformedDocumentsAreRefusedWhole) {
  // Whole-number fields want plain digits that fit the type: 90.5, 9e1 and -1 are refused, and so
  // is 70000, while a readable 200 is left to the range pass. Volumes must number exactly eleven,
  // so ten and twelve both fail. A known key may not repeat within its object, and neither a byte
  // order mark, bytes that are not UTF-8 nor anything but blanks after the document is accepted.
  const std::string_view cases[] = {
      R"({"video": {"fov": 70000}})",
      R"({"video": {"fov": 90.5}})",
      R"({"video": {"fov": 9e1}})",
      R"({"video": {"fov": -1}})",
      R"({"video": {"fov": "70"}})",
      R"({"video": {"vsync": null}})",
      R"({"video": {"vsync": 1}})",
      R"({"video": {"attack_indicator": "Hotbar"}})",
      R"({"video": {"attack_indicator": {"hotbar": 1}}})",
      R"({"video": {"mouse_wheel_sensitivity": "1"}})",
      R"({"video": 5})",
      R"({"sound": {"volumes": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1]}})",
      R"({"sound": {"volumes": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1]}})",
      R"({"sound": {"volumes": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, "1"]}})",
      R"({"resource_packs": null})",
      R"({"resource_packs": ["a", 1]})",
      R"({"voxelmoor_dir": 3})",
      R"({"fov": 1, "video": {"fov": 80, "fov": 90}})",
      R"({"language": "en", "language": "en"})",
      R"([null, [], null, {}, {}, 0])",
      R"({} {})",
      R"({} x)",
      "\xEF\xBB\xBF{}",
      "{\"language\": \"\xFF\"}",
      "",
  };
  for (std::string_view text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(read(text));
  }
}

TEST(SettingsJson, RepeatedUnknownKeysAndEqualKeysInOtherObjectsAreAccepted) {
  // The same name in two different objects, or a key holding a slash, is no repetition.
  auto settings = read(R"({"video": {"fov": 80, "x": 1, "x": 2}, "other": {"video": 1}, "a/b": 1,
                           "a": {"b": 2}, "sound": {"volumes/x": 1}})");
  ASSERT_TRUE(settings) << settings.error().to_string();
  EXPECT_EQ(settings->video.fov, 80);
}

TEST(SettingsJson, OutOfRangeValuesResetToTheirOwnDefault) {
  // One bad volume does not disturb its neighbours: -0.1 and 1.5 become 1.0, while 0.3 beside them
  // and the folder stay as read.
  const Settings fov = read_and_reset(R"({"video": {"fov": 200, "max_fps": 260}, "sound": {"volumes":
      [1, 0.3, -0.1, 1.5, 1, 1, 1, 1, 1, 1, 0]}, "voxelmoor_dir": "/kept"})");
  EXPECT_EQ(fov.video.fov, 70);  // reset, never clamped to 110
  EXPECT_EQ(fov.video.max_fps, 260);
  EXPECT_EQ(fov.voxelmoor_dir, std::filesystem::path("/kept"));
  EXPECT_EQ(fov.sound.volumes[1], 0.3);
  EXPECT_EQ(fov.sound.volumes[2], 1.0);
  EXPECT_EQ(fov.sound.volumes[3], 1.0);
  EXPECT_EQ(fov.sound.volumes[10], 0.0);

  // Member pointers let one loop check fields of the same type by name. A new key in u8_cases
  // needs its row here too, because a comparison happens only where the names match.
  const std::pair<std::string, std::uint8_t VideoSettings::*> u8_fields[] = {
      {"render_distance", &VideoSettings::render_distance}, {"biome_blend", &VideoSettings::biome_blend},
      {"weather_radius", &VideoSettings::weather_radius},   {"menu_blur", &VideoSettings::menu_blur},
      {"sprint_window", &VideoSettings::sprint_window},
  };
  const std::tuple<std::string_view, int, int> u8_cases[] = {
      {"render_distance", 1, 12}, {"render_distance", 33, 12}, {"render_distance", 32, 32}, {"render_distance", 2, 2},
      {"biome_blend", 8, 2},      {"biome_blend", 0, 0},       {"weather_radius", 2, 10},   {"weather_radius", 3, 3},
      {"menu_blur", 11, 5},       {"menu_blur", 10, 10},       {"sprint_window", 11, 7},    {"sprint_window", 0, 0},
  };
  for (const auto& [key, value, expected] : u8_cases) {
    SCOPED_TRACE(fmt::format("{} {}", key, value));
    // Doubled braces are literal braces to fmt, so the row ("render_distance", 33) becomes
    // {"video": {"render_distance": 33}} and must come back as 12.
    const Settings s = read_and_reset(fmt::format(R"({{"video": {{"{}": {}}}}})", key, value));
    for (const auto& [name, member] : u8_fields) {
      if (name == key) {
        EXPECT_EQ(s.video.*member, expected);
      }
    }
  }
  // Both ends belong to the range: 10 stays, 9 and 261 give 120.
  for (const auto& [value, expected] : {std::pair{9, 120}, {261, 120}, {10, 10}}) {
    EXPECT_EQ(read_and_reset(fmt::format(R"({{"video": {{"max_fps": {}}}}})", value)).video.max_fps, expected);
  }
  for (const auto& [value, expected] : {std::pair{29, 70}, {111, 70}, {30, 30}, {110, 110}}) {
    EXPECT_EQ(read_and_reset(fmt::format(R"({{"video": {{"fov": {}}}}})", value)).video.fov, expected);
  }
  // The limits have no tolerance: 1.0000001 and -1e-9 are just outside and are reset, while
  // exactly 1 is kept.
  const Settings floats = read_and_reset(
      R"({"video": {"glint_speed": 1.0000001, "glint_strength": -1e-9, "panorama_speed": 2, "mouse_sensitivity": 1}})");
  EXPECT_EQ(floats.video.glint_speed, 0.5);
  EXPECT_EQ(floats.video.glint_strength, 0.75);
  EXPECT_EQ(floats.video.panorama_speed, 1.0);
  EXPECT_EQ(floats.video.mouse_sensitivity, 1.0);
}

TEST(SettingsJson, WheelSensitivityIsStoredAsHundredthsOfALogarithm) {
  // The stored value is 100 * log10(factor), rounded: 2.0 gives 30.1 and is kept as 30, and 0.01
  // gives -200. Factors outside 0.01 to 10 are stored as 0, which also covers 0.0, for which no
  // logarithm exists.
  const std::pair<double, int> cases[] = {{2.0, 30}, {0.5, -30}, {10.0, 100}, {0.01, -200},
                                          {1.0, 0},  {0.005, 0}, {0.0, 0},    {11.0, 0}};
  for (const auto& [factor, stored] : cases) EXPECT_EQ(wheel_sensitivity_from_json(factor), stored) << factor;
  // The way back is 10^(stored / 100), so 0 gives 1 and 100 gives 10.
  EXPECT_EQ(wheel_sensitivity_to_json(0), 1.0);
  EXPECT_EQ(wheel_sensitivity_to_json(100), 10.0);
  EXPECT_EQ(read_and_reset(R"({"video": {"mouse_wheel_sensitivity": 0.01}})").video.mouse_wheel_sensitivity, -200);
}

TEST(SettingsJson, LocaleRuleForJapaneseGlyphVariants) {
  // The language part must be exactly "ja" in either case, followed by the end of the name or a
  // separator; "jav" shares the prefix but is another code.
  for (std::string_view name : {"ja", "ja-JP", "JA_jp", "jA.UTF-8"}) EXPECT_TRUE(is_japanese_locale_name(name)) << name;
  for (std::string_view name : {"jav", "en-GB", "", "j", "C"}) EXPECT_FALSE(is_japanese_locale_name(name)) << name;
  // A saved value wins over the locale's default.
  EXPECT_FALSE(read_and_reset(R"({"video": {"japanese_glyph_variants": false}})").video.japanese_glyph_variants);
}

TEST(SettingsJson, PathsThatAreNotUnicodeCannotBeWritten) {
  Settings settings;
  // One such path is enough to fail the whole write, and the caller gets an error instead of JSON
  // with a damaged path.
  settings.resource_packs = {std::filesystem::path("/packs") / testing::name_that_is_not_unicode()};
  auto json = settings.to_json();
  ASSERT_FALSE(json);
  EXPECT_EQ(json.error().to_string(), "path contains invalid UTF-8 characters");
}

}  // namespace
}  // namespace loam
