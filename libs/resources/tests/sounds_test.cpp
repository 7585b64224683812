/*
 * Checks reading sounds.json documents, merging them into one event map, and finding sound files.
 * The first tests feed text straight to parse_sounds_json and look at the map it fills. The last
 * one builds a game folder and a pack on disk, so that the asset index, the client archive and the
 * pack each supply a layer. Throughout, a document is taken whole or leaves the map as it was.
 */
#include "resources/sounds.h"

#include <gtest/gtest.h>

#include "testing/game_folder.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using testing::GameFolderBuilder;
using testing::PackBuilder;
using testing::TempDir;

// The span only borrows the text, so the characters must outlive the parse call; the callers pass
// literals or views of them.
std::span<const std::uint8_t> sounds_bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::string> sounds_names_of(const SoundEvent& event) {
  std::vector<std::string> names;
  for (const auto& entry : event.sounds) names.push_back(entry.name.to_string());
  return names;
}

const ResourceId kBreak{"voxelmoor", "entity.item.break"};

TEST(SoundsTest, ReadsEntriesWithDefaultsAndFields) {
  // The namespace passed in applies to the event names only. The event e is stored under other,
  // while the sound block/stone/hit1, which names no namespace, goes to voxelmoor.
  SoundEventMap map;
  ASSERT_TRUE(sounds::parse_sounds_json(map, "other", sounds_bytes_of(R"({"e":{"subtitle":"s","sounds":[
      "block/stone/hit1",
      {"name":"x:y","type":"event","volume":2,"pitch":0.5,"weight":3,"stream":true,"preload":true,
       "attenuation_distance":0}]}})")));
  const SoundEvent& event = map.at({"other", "e"});
  EXPECT_EQ(event.subtitle, "s");
  ASSERT_EQ(event.sounds.size(), 2u);
  // The expected entry sets only the name, so the comparison also proves that a plain string
  // leaves every other field at its default.
  EXPECT_EQ(event.sounds[0], (SoundEntry{.name = {"voxelmoor", "block/stone/hit1"}}));
  const SoundEntry& full = event.sounds[1];
  EXPECT_EQ(full.name.to_string(), "x:y");
  EXPECT_EQ(full.type, SoundType::Event);
  // A whole number in the document is expected as an unsigned integer and a fraction as a double.
  EXPECT_EQ(full.volume, SoundNumber(std::uint64_t{2}));
  EXPECT_EQ(full.pitch, SoundNumber(0.5));
  EXPECT_EQ(full.weight, 3u);
  EXPECT_TRUE(full.stream && full.preload);
  // Zero is a valid distance, unlike weight and volume, for which the next test expects zero to be
  // refused.
  EXPECT_EQ(full.attenuation_distance, 0u);
}

TEST(SoundsTest, RefusesBadDocumentsWhole) {
  struct Case {
    std::string_view document, message;
  };
  // Some cases sit just past a boundary. An event key is a bare path, so the colon in a:b is
  // invalid. The volume 1e-46 is positive as a double but rounds to zero as a 32-bit float, whose
  // smallest positive value is about 1.4e-45. A weight of 2.0 is refused because it is not written
  // as an integer, and 4294967296 is one more than 32 unsigned bits can hold.
  for (const Case& c : {
           Case{"[", "invalid sounds.json"},
           Case{"[]", "sounds.json must be an object"},
           Case{R"({"Up":{}})", "invalid resource path: Up"},
           Case{R"({"a:b":{}})", "invalid resource path: a:b"},
           Case{R"({"e":1})", "sound event e must be an object"},
           Case{R"({"e":{"replace":1}})", "sound replace must be a boolean"},
           Case{R"({"e":{"subtitle":1}})", "sound subtitle must be a string"},
           Case{R"({"e":{"sounds":"x"}})", "sounds must be an array"},
           Case{R"({"e":{"sounds":[{}]}})", "sound entry needs a name"},
           Case{R"({"e":{"sounds":[1]}})", "sound entry must be a string or object"},
           Case{R"({"e":{"sounds":[{"name":"a","type":"sound"}]}})", "unsupported sound type sound"},
           Case{R"({"e":{"sounds":[{"name":"a","type":1}]}})", "sound type must be a string"},
           Case{R"({"e":{"sounds":[{"name":"a","volume":0}]}})", "sound volume must be positive"},
           Case{R"({"e":{"sounds":[{"name":"a","volume":1e-46}]}})", "sound volume must be positive"},
           Case{R"({"e":{"sounds":[{"name":"a","pitch":"high"}]}})", "sound pitch must be a number"},
           Case{R"({"e":{"sounds":[{"name":"a","weight":2.0}]}})", "invalid sound weight"},
           Case{R"({"e":{"sounds":[{"name":"a","weight":-1}]}})", "invalid sound weight"},
           Case{R"({"e":{"sounds":[{"name":"a","weight":0}]}})", "sound weight must be positive"},
           Case{R"({"e":{"sounds":[{"name":"a","weight":4294967296}]}})", "sound weight is too large"},
           Case{R"({"e":{"sounds":[{"name":"a","stream":1}]}})", "invalid sound stream flag"},
           Case{R"({"e":{"sounds":[{"name":"a","preload":1}]}})", "invalid sound preload flag"},
           Case{R"({"e":{"sounds":[{"name":"a","attenuation_distance":-1}]}})", "invalid attenuation distance"},
           Case{R"({"e":{"sounds":[{"name":"a","attenuation_distance":4294967296}]}})",
                "attenuation distance is too large"},
           Case{R"({"a":{"sounds":["ok"]},"e":{"sounds":["Bad"]}})", "invalid resource path: Bad"},
       }) {
    SoundEventMap map;
    auto result = sounds::parse_sounds_json(map, "voxelmoor", sounds_bytes_of(c.document));
    ASSERT_FALSE(result) << c.document;
    EXPECT_EQ(result.error().message(), c.message) << c.document;
    // The last case matters most here: its event a is valid and comes before the bad e, yet must
    // not reach the map.
    EXPECT_TRUE(map.empty()) << c.document;
  }
}

TEST(SoundsTest, MergesLayersByTheReplaceRule) {
  SoundEventMap map;
  ASSERT_TRUE(sounds::parse_sounds_json(
      map, "voxelmoor", sounds_bytes_of(R"({"entity.item.break":{"subtitle":"vanilla","sounds":["a","b"]}})")));
  // Without replace, a later layer appends its sounds after the earlier ones, giving a, b, c, and
  // the subtitle that was set first stays.
  ASSERT_TRUE(sounds::parse_sounds_json(map, "voxelmoor",
                                        sounds_bytes_of(R"({"entity.item.break":{"subtitle":"pack","sounds":["c"]}})")));
  EXPECT_EQ(sounds_names_of(map.at(kBreak)), (std::vector<std::string>{"voxelmoor:a", "voxelmoor:b", "voxelmoor:c"}));
  EXPECT_EQ(map.at(kBreak).subtitle, "vanilla");
  ASSERT_TRUE(sounds::parse_sounds_json(map, "voxelmoor",
                                        sounds_bytes_of(R"({"entity.item.break":{"replace":true,"sounds":["c"]}})")));
  // With replace, everything gathered so far is dropped, the subtitle included. This layer has
  // none of its own, so the event ends up without one.
  EXPECT_EQ(sounds_names_of(map.at(kBreak)), (std::vector<std::string>{"voxelmoor:c"}));
  EXPECT_FALSE(map.at(kBreak).subtitle);
}

TEST(SoundsTest, LoadsTheIndexThenEveryLayerAndReadsSoundFiles) {
  TempDir dir;
  GameFolderBuilder game;
  // The sound files are named so that each lookup below has one possible source: only_index exists
  // in the index alone, while both exists in the index and the pack with different contents. The
  // client entry under two dots must add neither an error nor a message to the load.
  game.asset("voxelmoor/sounds.json", R"({"entity.item.break":{"subtitle":"s","sounds":["a","b"]}})")
      .asset("voxelmoor/sounds/only_index.ogg", "index ogg")
      .asset("voxelmoor/sounds/both.ogg", "index both")
      .client_entry("assets/voxelmoor/sounds.json", R"({"entity.item.break":{"sounds":["c"]}})")
      .client_entry("assets/../sounds.json", "{}");
  game.write(dir.path());
  // The pack's document has a valid event before an invalid one, to show that the whole layer is
  // skipped rather than just the bad event.
  PackBuilder()
      .file("assets/voxelmoor/sounds.json", R"({"good":{"sounds":["g"]},"bad":{"sounds":"x"}})")
      .file("assets/voxelmoor/sounds/both.ogg", "pack both")
      .write_zip(dir / "pack.zip");
  GameFolder folder{dir.path()};
  auto index = AssetIndex::load(folder);
  auto resources = GameResources::open(folder);
  ASSERT_TRUE(index && resources);
  ASSERT_TRUE(resources->open_pack(dir / "pack.zip"));

  ::testing::internal::CaptureStderr();
  auto events = sounds::load_sound_events(*index, folder, *resources);
  // The capture ends before the first assertion on the result, so a failed load cannot leave
  // stderr redirected for later tests.
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(events) << events.error().to_string();
  // The order shows the layering: a and b come from the asset index, and c is appended by the
  // client archive.
  EXPECT_EQ(sounds_names_of(events->at(kBreak)), (std::vector<std::string>{"voxelmoor:a", "voxelmoor:b", "voxelmoor:c"}));
  EXPECT_FALSE(events->contains({"voxelmoor", "good"}));
  EXPECT_EQ(errors, "Ignoring invalid voxelmoor sounds.json layer 1: sounds must be an array\n");

  auto from_index = sounds::read_sound_file(*index, folder, *resources, {"voxelmoor", "only_index"});
  ASSERT_TRUE(from_index);
  EXPECT_EQ(std::string(from_index->begin(), from_index->end()), "index ogg");
  // Both the index and the pack hold this file, and the pack's copy wins.
  auto from_pack = sounds::read_sound_file(*index, folder, *resources, {"voxelmoor", "both"});
  ASSERT_TRUE(from_pack);
  EXPECT_EQ(std::string(from_pack->begin(), from_pack->end()), "pack both");
  // When no source has the file, the error is the asset index's own.
  auto nowhere = sounds::read_sound_file(*index, folder, *resources, {"voxelmoor", "gone"});
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().to_string(), "Asset index does not contain voxelmoor/sounds/gone.ogg");
}

}  // namespace
}  // namespace loam
