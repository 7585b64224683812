/*
 * Checks the settings record from end to end: parsing JSON text, resetting out-of-range values,
 * writing the record back and merging it into the file on disk. The parsing tests use two helpers,
 * one that stops after the parse and one that also resets, because a refused document and an
 * out-of-range number are separate outcomes. The store tests share a fixture that points APPDATA
 * at a temporary folder, so loads and saves work on real files there.
 */
#include "app/menu_settings.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "app/tests/scoped_env.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

// The span borrows the text's storage and copies nothing, so the characters must outlive the call
// that reads them.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Result<Settings> read(std::string_view text) { return Settings::from_json(bytes(text)); }

// A failed parse is recorded as a test failure and yields a default record, so the caller's later
// comparisons still run without touching an empty result.
Settings read_and_reset(std::string_view text) {
  auto settings = read(text);
  EXPECT_TRUE(settings) << text << ": " << settings.error().to_string();
  if (!settings) return {};
  settings->reset_out_of_range();
  return *settings;
}

TEST(SettingsJson, MissingGroupsAndFieldsTakeTheirDefaults) {
  // The record may be an object or an array whose elements are its fields in order, so an empty or
  // short array leaves the remaining fields at their defaults. Unknown keys are skipped, even when
  // repeated.
  for (std::string_view text :
       {"{}", " \r\n\t{ \"unknown\": [1, {\"x\": 2}], \"unknown\": 3 } \n", "[]", "[null, []]"}) {
    SCOPED_TRACE(text);
    const Settings settings = read_and_reset(text);
    EXPECT_EQ(settings, Settings{});
    EXPECT_FALSE(settings.voxelmoor_dir);
    EXPECT_TRUE(settings.resource_packs.empty());
    EXPECT_FALSE(settings.language);
    EXPECT_EQ(settings.video.render_distance, 12);
    EXPECT_EQ(settings.video.max_fps, 120);
    EXPECT_EQ(settings.video.fov, 70);
    for (double volume : settings.sound.volumes) EXPECT_EQ(volume, 1.0);
  }
}

TEST(SettingsJson, ReadsEveryValueForm) {
  // Sound is given as an array whose first element is the volume list, and one enum is a string
  // while the other is an object with a null value. 4294967295 is the largest 32-bit unsigned
  // number.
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
  // A fov of 70000 fails in the parse, while 200 parses and is only reset later; 9e1 equals 90 but
  // is not written as an integer. The volume list must hold exactly 11 numbers, so 10 and 12 both
  // fail, and the array form of the record may not have a sixth element.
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
  // A volume of 0.3 or 0 stays, while -0.1 and 1.5 each go back to 1.0 without disturbing their
  // neighbours; max_fps 260 is the upper bound and is kept.
  const Settings fov = read_and_reset(R"({"video": {"fov": 200, "max_fps": 260}, "sound": {"volumes":
      [1, 0.3, -0.1, 1.5, 1, 1, 1, 1, 1, 1, 0]}, "voxelmoor_dir": "/kept"})");
  EXPECT_EQ(fov.video.fov, 70);  // reset, never clamped to 110
  EXPECT_EQ(fov.video.max_fps, 260);
  EXPECT_EQ(fov.voxelmoor_dir, std::filesystem::path("/kept"));
  EXPECT_EQ(fov.sound.volumes[1], 0.3);
  EXPECT_EQ(fov.sound.volumes[2], 1.0);
  EXPECT_EQ(fov.sound.volumes[3], 1.0);
  EXPECT_EQ(fov.sound.volumes[10], 0.0);

  const std::pair<std::string, std::uint8_t VideoSettings::*> u8_fields[] = {
      {"render_distance", &VideoSettings::render_distance}, {"biome_blend", &VideoSettings::biome_blend},
      {"weather_radius", &VideoSettings::weather_radius},   {"menu_blur", &VideoSettings::menu_blur},
      {"sprint_window", &VideoSettings::sprint_window},
  };
  // Key, value in the file, value expected after the reset. The cases sit on both sides of a
  // bound: render_distance 32 is kept and 33 becomes 12.
  const std::tuple<std::string_view, int, int> u8_cases[] = {
      {"render_distance", 1, 12}, {"render_distance", 33, 12}, {"render_distance", 32, 32}, {"render_distance", 2, 2},
      {"biome_blend", 8, 2},      {"biome_blend", 0, 0},       {"weather_radius", 2, 10},   {"weather_radius", 3, 3},
      {"menu_blur", 11, 5},       {"menu_blur", 10, 10},       {"sprint_window", 11, 7},    {"sprint_window", 0, 0},
  };
  for (const auto& [key, value, expected] : u8_cases) {
    SCOPED_TRACE(fmt::format("{} {}", key, value));
    // Doubled braces are literal ones to fmt, so the first case becomes {"video":
    // {"render_distance": 1}}.
    const Settings s = read_and_reset(fmt::format(R"({{"video": {{"{}": {}}}}})", key, value));
    for (const auto& [name, member] : u8_fields) {
      if (name == key) {
        EXPECT_EQ(s.video.*member, expected);
      }
    }
  }
  for (const auto& [value, expected] : {std::pair{9, 120}, {261, 120}, {10, 10}}) {
    EXPECT_EQ(read_and_reset(fmt::format(R"({{"video": {{"max_fps": {}}}}})", value)).video.max_fps, expected);
  }
  for (const auto& [value, expected] : {std::pair{29, 70}, {111, 70}, {30, 30}, {110, 110}}) {
    EXPECT_EQ(read_and_reset(fmt::format(R"({{"video": {{"fov": {}}}}})", value)).video.fov, expected);
  }
  // A tiny overshoot is enough: 1.0000001 and -1e-9 fall outside 0 to 1 and take the default
  // instead of being rounded to the bound.
  const Settings floats = read_and_reset(
      R"({"video": {"glint_speed": 1.0000001, "glint_strength": -1e-9, "panorama_speed": 2, "mouse_sensitivity": 1}})");
  EXPECT_EQ(floats.video.glint_speed, 0.5);
  EXPECT_EQ(floats.video.glint_strength, 0.75);
  EXPECT_EQ(floats.video.panorama_speed, 1.0);
  EXPECT_EQ(floats.video.mouse_sensitivity, 1.0);
}

TEST(SettingsJson, WheelSensitivityIsStoredAsHundredthsOfALogarithm) {
  // The stored number is 100 times the base-10 logarithm, as a whole number: log10(2) is about
  // 0.301, giving 30. The result must lie in -200 to 100; 0.005 would give about -230 and 11 about
  // 104, so both become 0, as does a factor of 0, which has no logarithm.
  const std::pair<double, int> cases[] = {{2.0, 30}, {0.5, -30}, {10.0, 100}, {0.01, -200},
                                          {1.0, 0},  {0.005, 0}, {0.0, 0},    {11.0, 0}};
  for (const auto& [factor, stored] : cases) EXPECT_EQ(wheel_sensitivity_from_json(factor), stored) << factor;
  EXPECT_EQ(wheel_sensitivity_to_json(0), 1.0);
  EXPECT_EQ(wheel_sensitivity_to_json(100), 10.0);
  EXPECT_EQ(read_and_reset(R"({"video": {"mouse_wheel_sensitivity": 0.01}})").video.mouse_wheel_sensitivity, -200);
}

TEST(SettingsJson, LocaleRuleForJapaneseGlyphVariants) {
  // The language part must be exactly "ja" in either case, ending the name or followed by a
  // separator, which is why "jav" fails.
  for (std::string_view name : {"ja", "ja-JP", "JA_jp", "jA.UTF-8"}) EXPECT_TRUE(is_japanese_locale_name(name)) << name;
  for (std::string_view name : {"jav", "en-GB", "", "j", "C"}) EXPECT_FALSE(is_japanese_locale_name(name)) << name;
  // A saved value wins over the locale's default.
  EXPECT_FALSE(read_and_reset(R"({"video": {"japanese_glyph_variants": false}})").video.japanese_glyph_variants);
}

TEST(SettingsJson, WritesEveryFieldSortedWithShortestFloats) {
  Settings settings;
  settings.voxelmoor_dir = "/games/vm";
  settings.video.mouse_wheel_sensitivity = 30;
  settings.video.glint_speed = 0.1;
  settings.sound.volumes[1] = 0.3;
  auto json = settings.to_json();
  ASSERT_TRUE(json);
  const std::string text = write_settings_json(*json);
  // Keys come out in alphabetical order, and whole-number floats keep a decimal point, so 1.0 is
  // not shortened to 1.
  EXPECT_TRUE(
      text.starts_with("{\n  \"language\": null,\n  \"resource_packs\": [],\n  \"sound\": {\n"
                       "    \"volumes\": [\n      1.0,\n      0.3,\n"))
      << text;
  EXPECT_NE(text.find("  \"video\": {\n    \"attack_indicator\": \"crosshair\",\n    \"biome_blend\": 2,\n"
                      "    \"discrete_mouse_scroll\": false,\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"glint_speed\": 0.1,"), std::string::npos);
  EXPECT_NE(text.find("\"glint_strength\": 0.75,"), std::string::npos);
  EXPECT_NE(text.find("\"mouse_wheel_sensitivity\": 1.9952623149688795,"), std::string::npos);
  EXPECT_NE(text.find("\"inactivity_fps_limit\": \"afk\","), std::string::npos);
  EXPECT_TRUE(text.ends_with("\n  },\n  \"voxelmoor_dir\": \"/games/vm\"\n}")) << text;
  EXPECT_EQ(json->at("video").size(), 29u);

  // What is written reads back as the same record.
  auto back = read(text);
  ASSERT_TRUE(back);
  // The text was read without the reset, so equality cannot come from repaired values.
  EXPECT_EQ(*back, settings);
}

TEST(SettingsJson, PathsThatAreNotUnicodeCannotBeWritten) {
  Settings settings;
  settings.resource_packs = {"/packs/\xFF.zip"};
  auto json = settings.to_json();
  ASSERT_FALSE(json);
  EXPECT_EQ(json.error().to_string(), "path contains invalid UTF-8 characters");
}

// The store, with APPDATA pointing at a fresh folder.
class SettingsStore : public ::testing::Test {
 protected:
  // Members are built in declaration order and destroyed in reverse: the folder must exist before
  // the variable and the file path are made from it, and it outlives both.
  testing::TempDir appdata;
  testing::ScopedEnv env{"APPDATA", appdata.path().string()};
  std::filesystem::path file = appdata / "VoxelmoorLoam" / "options.json";

  std::string written() { return testing::read_text(file); }
};

TEST_F(SettingsStore, WithoutAFileLoadsDefaultsAndTheFirstSaveCreatesOnlyItsGroup) {
  EXPECT_EQ(settings_path(), file);
  EXPECT_EQ(load_settings(), Settings{});
  EXPECT_FALSE(std::filesystem::exists(appdata / "VoxelmoorLoam"));

  VideoSettings video;
  video.fov = 90;
  ASSERT_TRUE(save_video_settings(video));
  const auto saved = nlohmann::json::parse(written());
  EXPECT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.at("video").at("fov"), 90);
  EXPECT_EQ(load_settings().video.fov, 90);
}

TEST_F(SettingsStore, SavingOneGroupKeepsTheRestOfTheFile) {
  testing::write_file(file, R"({"zzz": {"b": 1, "a": [1.5]}, "video": {"fov": 200, "unused": true}})");
  EXPECT_EQ(load_settings().video.fov, 70);

  SoundSettings sound;
  sound.volumes[0] = 0.5;
  ASSERT_TRUE(save_sound_settings(sound));
  // The stored fov of 200 loads as 70, but saving sound leaves 200 in the file, so the merge works
  // on the raw JSON and not on the reset record. The exact text also shows the unknown group kept,
  // with its keys sorted.
  EXPECT_EQ(written(),
            "{\n  \"sound\": {\n    \"volumes\": [\n      0.5,\n      1.0,\n      1.0,\n      1.0,\n      1.0,\n"
            "      1.0,\n      1.0,\n      1.0,\n      1.0,\n      1.0,\n      1.0\n    ]\n  },\n"
            "  \"video\": {\n    \"fov\": 200,\n    \"unused\": true\n  },\n"
            "  \"zzz\": {\n    \"a\": [\n      1.5\n    ],\n    \"b\": 1\n  }\n}");

  // The video group merges key by key: the unused key stays.
  ASSERT_TRUE(save_video_settings(VideoSettings{}));
  const auto saved = nlohmann::json::parse(written());
  EXPECT_EQ(saved.at("video").at("fov"), 70);
  EXPECT_EQ(saved.at("video").at("unused"), true);
  EXPECT_EQ(saved.at("zzz").at("b"), 1);

  ASSERT_TRUE(save_language_setting(""));
  EXPECT_EQ(nlohmann::json::parse(written()).at("language"), "");
}

TEST_F(SettingsStore, SavingTheWholeRecordWritesNullForAnAbsentFolder) {
  testing::write_file(file, R"({"voxelmoor_dir": "/old", "resource_packs": ["x"]})");
  Settings settings;
  settings.language = "de_de";
  ASSERT_TRUE(save_all_settings(settings));
  const auto saved = nlohmann::json::parse(written());
  // Null overwrites the old folder; were the key left out of a merge, "/old" would survive. The
  // empty pack list likewise replaces ["x"] instead of being added to it.
  EXPECT_TRUE(saved.at("voxelmoor_dir").is_null());
  EXPECT_TRUE(saved.at("resource_packs").empty());
  EXPECT_EQ(load_settings(), settings);

  settings.voxelmoor_dir = "/games/\xFF";
  EXPECT_EQ(save_all_settings(settings).error().to_string(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(load_settings().language, "de_de");
}

TEST_F(SettingsStore, ABrokenFileLoadsAsDefaultsAndRefusesSavesUntouched) {
  // The first text is valid JSON with a wrong type in one group, the second is cut off. Neither
  // yields its readable language "fr": loading is all or nothing.
  for (std::string_view text : {R"({"video": 5, "language": "fr"})", "{\"language\": \"fr\", "}) {
    SCOPED_TRACE(text);
    testing::write_file(file, text);
    EXPECT_EQ(load_settings(), Settings{});
    auto saved = save_sound_settings(SoundSettings{});
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().to_string().starts_with("Cannot read existing settings: ")) << saved.error().to_string();
    EXPECT_EQ(written(), text);
  }
  testing::write_file(file, "{\"language\": ");
  EXPECT_TRUE(save_sound_settings(SoundSettings{})
                  .error()
                  .to_string()
                  .starts_with("Cannot read existing settings: parse error at line 1"));
  // An array of the five groups is a valid record but cannot take a merge.
  const std::string_view array = R"([null, [], "fr", {}, {}])";
  testing::write_file(file, array);
  // Language is the third element by position. The load accepts this form, but a merge works by
  // key and has no key to update here.
  EXPECT_EQ(load_settings().language, "fr");
  EXPECT_EQ(save_sound_settings(SoundSettings{}).error().to_string(), "Settings group must be a JSON object");
  EXPECT_EQ(written(), array);
}

TEST(SettingsMerge, MergesObjectsAtEveryDepthAndReplacesEverythingElse) {
  using nlohmann::json;
  json existing = json::parse(R"({"keep": 1, "video": {"a": 1, "deep": {"k": 1}}, "sound": {"volumes": [1]}})");
  // Objects merge, so "deep" ends with both k and x, while the number 3 replaces the whole sound
  // object.
  ASSERT_TRUE(merge_settings_json(existing, json::parse(R"({"video": {"deep": {"x": 2}, "b": [1]}, "sound": 3})")));
  EXPECT_EQ(existing, json::parse(R"({"keep": 1, "video": {"a": 1, "b": [1], "deep": {"k": 1, "x": 2}}, "sound": 3})"));

  // Each level of nesting puts its own group name in front, so the message reads as the path from
  // video to deep.
  json number_group = json::parse(R"({"video": {"deep": 5}})");
  EXPECT_EQ(merge_settings_json(number_group, json::parse(R"({"video": {"deep": {"x": 1}}})")).error().to_string(),
            "Cannot update settings group video: Cannot update settings group deep: "
            "Settings group must be a JSON object");
  json array = json::array();
  EXPECT_EQ(merge_settings_json(array, json::object()).error().to_string(), "Settings group must be a JSON object");
  json object = json::object();
  EXPECT_EQ(merge_settings_json(object, json::array()).error().to_string(), "Settings update must be a JSON object");
}

TEST_F(SettingsStore, WithoutAppdataLoadsDefaultsAndCannotSave) {
  // Hides the fixture's value for this test only; as a local it is destroyed before the fixture's
  // own member.
  testing::ScopedEnv unset{"APPDATA", std::nullopt};
  EXPECT_EQ(settings_path(), std::nullopt);
  EXPECT_EQ(load_settings(), Settings{});
  EXPECT_EQ(save_video_settings(VideoSettings{}).error().to_string(), "APPDATA is unavailable; cannot save settings");
  EXPECT_EQ(save_all_settings(Settings{}).error().to_string(), "APPDATA is unavailable; cannot save settings");
}

TEST_F(SettingsStore, AFailedWriteNamesTheFileAndKeepsTheOldSettings) {
  // Root ignores permission bits, so the write would succeed and the expected failure would not
  // occur.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  testing::write_file(file, R"({"language": "fr"})");
  // Without write permission on the folder, no entry can be created or renamed in it. The file's
  // own bits are unchanged, so the failure expected here depends on the save making a new entry
  // instead of overwriting in place.
  std::filesystem::permissions(file.parent_path(),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  auto saved = save_language_setting("de");
  // Restored before the assertions, since a failing ASSERT returns at once and would leave a
  // folder that cannot be emptied.
  std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all);
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().to_string().starts_with("Cannot save settings to " + file.string() + ": "))
      << saved.error().to_string();
  EXPECT_EQ(written(), R"({"language": "fr"})");
}

}  // namespace
}  // namespace loam
