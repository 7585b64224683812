/*
 * Tests the settings document from its text form up to complete saves on disk. The plain tests
 * cover formatting and merging in memory, while the fixture tests point APPDATA at a temporary
 * folder and compare the file's content before and after a call. Together they hold the store to
 * two rules: a load falls back to defaults without touching the file, and a refused or failed save
 * leaves the old file byte for byte.
 */
#include "app/shell/settings_store.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/testing/system.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

// The span only views the text, which must outlive it.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Result<Settings> read(std::string_view text) { return Settings::from_json(bytes(text)); }

TEST(SettingsJson, WritesEveryFieldSortedWithShortestFloats) {
  Settings settings;
  settings.voxelmoor_dir = "/games/vm";
  // Written below as 1.9952623149688795, which is 10 to the power 0.3, so the file holds a
  // converted number and not this 30.
  settings.video.mouse_wheel_sensitivity = 30;
  // Neither 0.1 nor 0.3 is exact in binary; printed with 17 digits, 0.1 would show as
  // 0.10000000000000001.
  settings.video.glint_speed = 0.1;
  settings.sound.volumes[1] = 0.3;
  auto json = settings.to_json();
  ASSERT_TRUE(json);
  const std::string text = write_settings_json(*json);
  // The language is unset and still appears, as null; the second volume is the 0.3 set above.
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
  // Adding or dropping a video field in to_json changes this count, so the test has to be updated
  // with it.
  EXPECT_EQ(json->at("video").size(), 29u);

  // What is written reads back as the same record.
  auto back = read(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, settings);
}

// The store, with APPDATA pointing at a fresh folder.
class SettingsStore : public ::testing::Test {
 protected:
  // The order of these members matters: the variable and the file path are both built from the
  // folder, which must therefore be declared first and is destroyed last.
  testing::TempDir appdata;
  testing::ScopedEnv env{"APPDATA", appdata.path().string()};
  std::filesystem::path file = appdata / "VoxelmoorLoam" / "options.json";

  // Reads the disk on each call, so a test sees the file as the latest save left it.
  std::string written() { return testing::read_text(file); }
};

TEST_F(SettingsStore, WithoutAFileLoadsDefaultsAndTheFirstSaveCreatesOnlyItsGroup) {
  EXPECT_EQ(settings_path(), file);
  EXPECT_EQ(load_settings(), Settings{});
  // Loading must not create the folder; only a save does.
  EXPECT_FALSE(std::filesystem::exists(appdata / "VoxelmoorLoam"));

  VideoSettings video;
  video.fov = 90;
  ASSERT_TRUE(save_video_settings(video));
  const auto saved = nlohmann::json::parse(written());
  // The other groups stay out of the file, since a group save carries nothing but its own key.
  EXPECT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved.at("video").at("fov"), 90);
  EXPECT_EQ(load_settings().video.fov, 90);
}

TEST_F(SettingsStore, SavingOneGroupKeepsTheRestOfTheFile) {
  testing::write_file(file, R"({"zzz": {"b": 1, "a": [1.5]}, "video": {"fov": 200, "unused": true}})");
  // 200 is out of range, so the loaded record has the default 70 instead.
  EXPECT_EQ(load_settings().video.fov, 70);

  SoundSettings sound;
  sound.volumes[0] = 0.5;
  ASSERT_TRUE(save_sound_settings(sound));
  // The 200 survives because a save merges into the raw document, not into the corrected record
  // that load_settings returns. The keys of "zzz" come out sorted although the file had "b" first.
  EXPECT_EQ(written(),
            "{\n  \"sound\": {\n    \"volumes\": [\n      0.5,\n      1.0,\n      1.0,\n      1.0,\n      1.0,\n"
            "      1.0,\n      1.0,\n      1.0,\n      1.0,\n      1.0,\n      1.0\n    ]\n  },\n"
            "  \"video\": {\n    \"fov\": 200,\n    \"unused\": true\n  },\n"
            "  \"zzz\": {\n    \"a\": [\n      1.5\n    ],\n    \"b\": 1\n  }\n}");

  // The video group merges key by key: the unused key stays.
  ASSERT_TRUE(save_video_settings(VideoSettings{}));
  const auto saved = nlohmann::json::parse(written());
  // Now the video group itself is saved, and its default 70 replaces the 200.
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
  // A merge keeps every key the update lacks, so leaving the absent folder out would let "/old"
  // survive; an explicit null overwrites it.
  EXPECT_TRUE(saved.at("voxelmoor_dir").is_null());
  // Arrays are replaced and not joined, so the empty list removes "x".
  EXPECT_TRUE(saved.at("resource_packs").empty());
  EXPECT_EQ(load_settings(), settings);

  // A path that cannot be written as UTF-8 fails in to_json, before the file is opened, so the
  // earlier "de_de" is still there.
  settings.voxelmoor_dir = std::filesystem::path("/games") / testing::name_that_is_not_unicode();
  EXPECT_EQ(save_all_settings(settings).error().to_string(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(load_settings().language, "de_de");
}

TEST_F(SettingsStore, ABrokenFileLoadsAsDefaultsAndRefusesSavesUntouched) {
  // The first text is valid JSON with a wrong type for one group, the second is cut short. Neither
  // load keeps the readable "fr": the fallback covers the whole record.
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
  EXPECT_EQ(load_settings().language, "fr");
  // The message lacks the "Cannot read existing settings" prefix because the read succeeded and
  // the merge refused the array.
  EXPECT_EQ(save_sound_settings(SoundSettings{}).error().to_string(), "Settings group must be a JSON object");
  EXPECT_EQ(written(), array);
}

TEST(SettingsMerge, MergesObjectsAtEveryDepthAndReplacesEverythingElse) {
  using nlohmann::json;
  json existing = json::parse(R"({"keep": 1, "video": {"a": 1, "deep": {"k": 1}}, "sound": {"volumes": [1]}})");
  // "deep" is an object on both sides and gains "x" beside "k", "b" is new, and "sound" changes
  // from an object to 3.
  ASSERT_TRUE(merge_settings_json(existing, json::parse(R"({"video": {"deep": {"x": 2}, "b": [1]}, "sound": 3})")));
  EXPECT_EQ(existing, json::parse(R"({"keep": 1, "video": {"a": 1, "b": [1], "deep": {"k": 1, "x": 2}}, "sound": 3})"));

  json number_group = json::parse(R"({"video": {"deep": 5}})");
  // The opposite change, from 5 to an object, is refused. Each level adds its own key to the
  // message, outermost first.
  EXPECT_EQ(merge_settings_json(number_group, json::parse(R"({"video": {"deep": {"x": 1}}})")).error().to_string(),
            "Cannot update settings group video: Cannot update settings group deep: "
            "Settings group must be a JSON object");
  json array = json::array();
  // Even an empty update is refused, since both types are checked before the loop over the keys.
  EXPECT_EQ(merge_settings_json(array, json::object()).error().to_string(), "Settings group must be a JSON object");
  json object = json::object();
  EXPECT_EQ(merge_settings_json(object, json::array()).error().to_string(), "Settings update must be a JSON object");
}

TEST_F(SettingsStore, WithoutAppdataLoadsDefaultsAndCannotSave) {
  // Overrides the fixture's variable for this test; as a local it is destroyed before the
  // fixture's own setting.
  testing::ScopedEnv unset{"APPDATA", std::nullopt};
  EXPECT_EQ(settings_path(), std::nullopt);
  EXPECT_EQ(load_settings(), Settings{});
  EXPECT_EQ(save_video_settings(VideoSettings{}).error().to_string(), "APPDATA is unavailable; cannot save settings");
  EXPECT_EQ(save_all_settings(Settings{}).error().to_string(), "APPDATA is unavailable; cannot save settings");
}

TEST_F(SettingsStore, AFailedWriteNamesTheFileAndKeepsTheOldSettings) {
  testing::write_file(file, R"({"language": "fr"})");
  // Declared outside the block so that the result outlives the write refusal, which ends before
  // the file is examined.
  Result<void> saved;
  {
    const testing::RefusedFileWrites refused(file);
    saved = save_language_setting("de");
  }
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().to_string().starts_with("Cannot save settings to " + file.string() + ": "))
      << saved.error().to_string();
  EXPECT_EQ(written(), R"({"language": "fr"})");
  // The new text written beside the file went with the failure.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

}  // namespace
}  // namespace loam
