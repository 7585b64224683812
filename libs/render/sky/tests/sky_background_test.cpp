/*
 * Tests how a dimension's JSON, its biomes and its timelines are loaded into an EnvironmentData.
 * Small helpers compose JSON text, resources_with writes it into a data pack, and load passes the
 * parsed dimension document to sky_background::load_environment with fixed bounds. Many cases turn
 * on one distinction: a fault in what the skybox colour needs ends the load, while a fault in an
 * optional group drops that group or marks one biome's entry invalid. Two of the later tests call
 * the track parsers directly.
 */
#include "render/sky/sky_background.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gamedata/documents/data_document.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using testing::DataPackFixture;
using testing::error_of;

// Text that does not parse records a test failure and yields a null JSON value, so the test runs
// on instead of dereferencing a failed result.
nlohmann::json json_of(std::string_view text) {
  auto value = data_document::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : nlohmann::json();
}

// The argument is the path part of the biome's id: "plains" gives
// data/voxelmoor/worldgen/biome/plains.json, and the loaded maps hold it under voxelmoor:plains.
std::string biome_file(std::string_view path) { return fmt::format("data/voxelmoor/worldgen/biome/{}.json", path); }
std::string timeline_file(std::string_view path) { return fmt::format("data/voxelmoor/timeline/{}.json", path); }

// A timeline on the day clock with the given members of its "tracks" object.
std::string timeline_of(std::string_view tracks) {
  // Doubled braces are fmt's escape for a single one, so callers pass bare members and the braces
  // of "tracks" and of the document are added here.
  return fmt::format(R"({{"clock":"day","period_ticks":100,"tracks":{{{}}}}})", tracks);
}
std::string float_track(double value, std::string_view modifier = "") {
  // The member carries its own trailing comma, so the text is valid JSON with or without it. For
  // 0.25 and "add" the track is {"modifier":"add","keyframes":[{"ticks":0,"value":0.25}]}.
  const std::string member = modifier.empty() ? "" : fmt::format(R"("modifier":"{}",)", modifier);
  return fmt::format(R"({{{}"keyframes":[{{"ticks":0,"value":{}}}]}})", member, value);
}
// The quotes are added here, so callers pass the bare colour, such as #FF0000.
std::string rgb_track(std::string_view value) {
  return fmt::format(R"({{"keyframes":[{{"ticks":0,"value":"{}"}}]}})", value);
}
// Well-formed JSON that the track parsers still refuse, because a track needs at least one
// keyframe. The error is "empty keyframes".
constexpr std::string_view kBrokenTrack = R"({"keyframes":[]})";

// Resources with a plain biome and the given extra files (path, contents).
GameResources resources_with(std::initializer_list<std::pair<std::string, std::string>> files,
                             bool plain_biome = true) {
  // A load fails when the biome registry is empty, so the plain biome is written unless a test
  // asks for that very failure.
  DataPackFixture data;
  if (plain_biome) data.file(biome_file("plains"), "{}");
  for (const auto& [path, contents] : files) data.file(path, contents);
  return data.open();
}

// All callers share one valid height range. The tests of the bounds themselves call sky_background
// directly.
Result<EnvironmentData> load(const GameResources& resources, std::string_view document) {
  return sky_background::load_environment(resources, json_of(document), -64, 320);
}

// With an empty document the numbers below are the loader's own fallbacks. Fog slots read start,
// end and sky end, and the third slot of the water fog stays 0.
TEST(SkyEnvironmentLoad, DefaultsOfABareDimension) {
  const GameResources resources = resources_with({});
  const EnvironmentData data = *load(resources, "{}");
  EXPECT_EQ(data.min_y, -64);
  EXPECT_EQ(data.top_y, 320);
  EXPECT_EQ(data.ambient_light, 0.0f);
  EXPECT_FALSE(data.skybox_none || data.skybox_end);
  EXPECT_EQ(data.skybox_color, RgbColor{});
  EXPECT_EQ(data.fog_distances, (FogSlots{0, 1024, 512}));
  EXPECT_EQ(data.water_fog_distances, (FogSlots{-8, 96, 0}));
  EXPECT_EQ(data.water_fog_color, (RgbColor{5.0f / 255, 5.0f / 255, 0.2f}));
  EXPECT_EQ(data.fog_color, RgbColor{});
  // The fog colour falls back to a default colour, but the sky colour has no fallback: it stays
  // empty when nothing sets it.
  EXPECT_EQ(data.sky_color, std::nullopt);
  ASSERT_TRUE(data.sunrise);
  EXPECT_EQ(data.sunrise->sun_angle, 0.0f);
  EXPECT_EQ(data.sunrise->sunrise_color, ArgbColor{});
  for (const auto& celestial : data.celestial) {
    ASSERT_TRUE(celestial);
    EXPECT_EQ(celestial->value, 0.0f);
  }
  ASSERT_TRUE(data.moon_phase);
  EXPECT_EQ(data.moon_phase->base, 0);
  // The flag stays false because the only biome in the pack sets no phase.
  EXPECT_FALSE(data.moon_phase->biome_sets_phase);
  ASSERT_TRUE(data.sky_light);
  EXPECT_EQ(data.sky_light->base, 15.0f);
  EXPECT_EQ(data.fog_generator, GeneratorKind::Normal);
  EXPECT_TRUE(data.fog_color_tracks && data.fog_distance_tracks && data.water_fog_color_tracks);
  // The plain biome has no attributes: every entry is absent.
  EXPECT_EQ(data.skybox_color_by_biome.at("voxelmoor:plains"), BiomeEntry<RgbModifier>::absent());
  EXPECT_EQ(data.fog_color_by_biome.at("voxelmoor:plains"), BiomeEntry<RgbModifier>::absent());
}

TEST(SkyEnvironmentLoad, FatalErrorsOfTheDimension) {
  const GameResources resources = resources_with({});
  const GameResources empty = resources_with({}, false);
  // The error is a prefix, as only the start of the message is compared. Success is expected
  // through kSuccess, so one table holds both outcomes.
  struct Case {
    const GameResources* resources;
    std::string_view document;
    std::string_view error;
  };
  // The ambient light cases mark the upper edge of the range: 1.5 is refused and 1 still loads.
  // The registry case needs the resources built without the plain biome.
  const Case cases[] = {
      {&resources, R"({"ambient_light":"x"})", "invalid dimension ambient_light"},
      {&resources, R"({"ambient_light":1.5})", "dimension ambient_light is out of range"},
      {&resources, R"({"ambient_light":1})", testing::kSuccess},
      {&resources, R"({"skybox":"Overworld"})", "unsupported skybox"},
      {&resources, R"({"skybox":1})", "invalid skybox"},
      {&resources, R"({"attributes":[]})", "invalid environment attributes"},
      {&resources, R"({"attributes":{"visual/sky_color":"red"}})", "color must be #RRGGBB"},
      {&empty, "{}", "biome registry is empty"},
      // An array has no members, so its defaults load up to the biomes before it is refused.
      {&resources, "[]", "dimension type must be an object"},
  };
  for (const Case& c : cases) {
    const std::string error = error_of(load(*c.resources, c.document));
    EXPECT_TRUE(error.starts_with(c.error)) << c.document << ": " << error;
  }
  // Equal bounds enclose no height at all and count as invalid.
  EXPECT_EQ(error_of(sky_background::load_environment(resources, json_of("{}"), 5, 5)), "invalid dimension bounds");
  // The bounds are checked before the document is looked for.
  EXPECT_EQ(error_of(sky_background::load_with_bounds(resources, "absent", 5, 5)), "invalid dimension bounds");
  // With 0 and 5 the bounds pass, so the call gets as far as the missing file and names its path.
  EXPECT_EQ(error_of(sky_background::load_with_bounds(resources, "absent", 0, 5)),
            "missing data/voxelmoor/dimension_type/absent.json");
}

TEST(SkyEnvironmentLoad, SkyboxesDecideTheGroups) {
  const GameResources resources = resources_with({});
  const EnvironmentData none =
      *load(resources, R"({"skybox":"none","attributes":{"visual/fog_color":"#102030","visual/sky_color":"#405060"}})");
  EXPECT_TRUE(none.skybox_none);
  // With the none skybox the fog colour fills the skybox, so 0x102030 is expected twice, while
  // 0x405060 is kept apart as the sky colour.
  EXPECT_EQ(none.skybox_color, preview_lighting::unpack_rgb(0x102030));
  EXPECT_EQ(none.sky_color, preview_lighting::unpack_rgb(0x405060));
  EXPECT_EQ(none.fog_color, preview_lighting::unpack_rgb(0x102030));
  EXPECT_FALSE(none.celestial[0] || none.moon_phase);
  const EnvironmentData end = *load(resources, R"({"skybox":"end"})");
  EXPECT_TRUE(end.skybox_end);
  // The end skybox has no celestial entries or moon phase either, and with nothing set its sky
  // colour stays empty.
  EXPECT_FALSE(end.celestial[3] || end.moon_phase || end.sky_color);

  // A multiply over the black base stays black; an override of the water fog replaces its base.
  const EnvironmentData multiplied = *load(resources, R"({"attributes":{
      "visual/sky_color":{"modifier":"multiply","argument":"#FFFFFF"},
      "visual/water_fog_color":{"modifier":"multiply","argument":"#000000"},
      "visual/fog_start_distance":{"modifier":"add","argument":8}}})");
  // Modifiers work on the base value. The skybox gets 0 * 1 = 0, the blue of the water fog 0.2 * 0
  // = 0, and the fog start 0 + 8 = 8, while the other two fog slots keep 1024 and 512.
  EXPECT_EQ(multiplied.skybox_color, RgbColor{});
  EXPECT_EQ(multiplied.water_fog_color, RgbColor{});
  EXPECT_EQ(multiplied.fog_distances, (FogSlots{8, 1024, 512}));
}

// Each faulty attribute fails in its own way: bad colour text, text for a number, an array, an
// unknown modifier and an unknown phase. The fog colour is valid and shows that the load carries
// on past the others.
TEST(SkyEnvironmentLoad, BrokenOptionalAttributesOnlyDropTheirPart) {
  const GameResources resources = resources_with({});
  const EnvironmentData data = *load(resources, R"({"attributes":{
      "visual/sunrise_sunset_color":"bad",
      "visual/fog_end_distance":"far",
      "visual/water_fog_color":[],
      "visual/moon_angle":{"modifier":"spin","argument":1},
      "visual/moon_phase":"blue_moon",
      "visual/fog_color":"#FF0000"}})");
  EXPECT_FALSE(data.sunrise);
  EXPECT_FALSE(data.fog_distances);
  EXPECT_FALSE(data.water_fog_color);
  // Indices 0 to 3 hold the sun angle, moon angle, star angle and star brightness. The unknown
  // modifier sits on the moon angle, so index 1 alone is lost.
  EXPECT_TRUE(data.celestial[0] && !data.celestial[1] && data.celestial[2]);
  EXPECT_FALSE(data.moon_phase);
  EXPECT_EQ(data.fog_color, (RgbColor{1, 0, 0}));
  // The distances and the colour of the water fog are separate groups, so the bad colour leaves
  // the distances at their defaults.
  EXPECT_EQ(data.water_fog_distances, (FogSlots{-8, 96, 0}));
}

// A biome entry is absent when the biome says nothing, a value when it parses, and invalid when it
// is set but unreadable. The last two must not be confused with absent, because sampling falls
// back to the base for an absent entry and withholds the group for an invalid one.
TEST(SkyEnvironmentLoad, BiomeEntries) {
  const GameResources resources = resources_with({
      {biome_file("misty"), R"({"attributes":{"visual/fog_color":"grey","visual/sky_color":"#00FF00",
          "visual/fog_start_distance":4,"visual/star_angle":2,"visual/sun_angle":{"modifier":"x"}}})"},
      {biome_file("lunar"), R"({"attributes":{"visual/moon_phase":"new_moon","visual/water_fog_end_distance":"x"}})"},
  });
  const EnvironmentData data = *load(resources, "{}");
  EXPECT_EQ(data.fog_color_by_biome.at("voxelmoor:misty"), BiomeEntry<RgbModifier>::invalid());
  // The biome's sky colour goes into two maps, one for the skybox and one for the sky colour, so
  // both are checked.
  EXPECT_EQ(data.skybox_color_by_biome.at("voxelmoor:misty").value.color, (RgbColor{0, 1, 0}));
  EXPECT_EQ(data.sky_color_by_biome.at("voxelmoor:misty").state, BiomeEntry<RgbModifier>::State::Value);
  // A bare number is read as an override, so 4 becomes {Override, 4}.
  EXPECT_EQ(data.fog_distances_by_biome.at("voxelmoor:misty").value.start,
            (FloatModification{FloatModifier::Override, 4}));
  EXPECT_EQ(data.celestial[2]->by_biome.at("voxelmoor:misty").value.argument, 2.0f);
  // The sun angle has two users, the first celestial entry and the sunrise. One unreadable value
  // has to mark both as invalid.
  EXPECT_EQ(data.celestial[0]->by_biome.at("voxelmoor:misty"), BiomeEntry<FloatModification>::invalid());
  EXPECT_EQ(data.sunrise->sun_angle_by_biome.at("voxelmoor:misty"), BiomeEntry<FloatModification>::invalid());
  EXPECT_EQ(data.sunrise->sun_angle_by_biome.at("voxelmoor:plains"), BiomeEntry<FloatModification>::absent());
  EXPECT_EQ(data.water_fog_distances_by_biome.at("voxelmoor:lunar"), BiomeEntry<FogDistances>::invalid());
  // One biome with a phase is enough to raise the flag. The plain biome then still has an entry,
  // kBiomeUsesBase, which sends the sampler back to the dimension's phase.
  EXPECT_TRUE(data.moon_phase->biome_sets_phase);
  EXPECT_EQ(data.moon_phase->by_biome.at("voxelmoor:lunar"), static_cast<std::uint8_t>(MoonPhase::NewMoon));
  EXPECT_EQ(data.moon_phase->by_biome.at("voxelmoor:plains"), moon_phase::kBiomeUsesBase);

  // A biome's unreadable skybox colour ends the load; a broken document too.
  const GameResources broken = resources_with({{biome_file("bad"), R"({"attributes":{"visual/sky_color":[]}})"}});
  // A bad fog colour only marked its entry invalid above. The skybox colour is required for any
  // result, so the same kind of fault fails the load here.
  EXPECT_EQ(error_of(load(broken, "{}")), "missing color modifier");
  const GameResources unreadable = resources_with({{biome_file("bad"), "{"}});
  EXPECT_TRUE(error_of(load(unreadable, "{}")).starts_with("invalid data/voxelmoor/worldgen/biome/bad.json"));
}

std::string dimension_with(std::string_view timelines, std::string_view rest = "") {
  // The rest goes in front of the timelines member, so when it is given it must end in its own
  // comma.
  return fmt::format(R"({{{}"timelines":{}}})", rest, timelines);
}

TEST(SkyEnvironmentTracks, DistributionOverTheGroups) {
  // Broken timelines lie in the same pack as good ones. The first load lists just day and night
  // and succeeds, so a broken file matters only to a dimension that lists it.
  const GameResources resources = resources_with({
      {timeline_file("day"),
       timeline_of(fmt::format(R"("visual/sky_color":{},"visual/fog_end_distance":{},"visual/sun_angle":{},
           "visual/star_brightness":{},"gameplay/sky_light_level":{},"other:visual/fog_color":{},
           "visual/water_fog_start_distance":{},"visual/moon_phase":{{"keyframes":[{{"ticks":0,"value":"new_moon"}}]}})",
                               rgb_track("#FF0000"), float_track(10, "add"), float_track(0.25), float_track(1),
                               float_track(4), kBrokenTrack, float_track(-2, "voxelmoor:minimum")))},
      {timeline_file("night"), timeline_of(fmt::format(R"("visual/sky_color":{})", rgb_track("#0000FF")))},
      {timeline_file("bad_fog"), timeline_of(fmt::format(R"("visual/fog_end_distance":{})", kBrokenTrack))},
      {timeline_file("bad_sun"), timeline_of(fmt::format(R"("visual/sun_angle":{})", kBrokenTrack))},
      {timeline_file("twice"), timeline_of(fmt::format(R"("visual/sky_color":{},"voxelmoor:visual/sky_color":{})",
                                                       rgb_track("#FF0000"), rgb_track("#FF0000")))},
      {timeline_file("bad_sky"), timeline_of(fmt::format(R"("visual/sky_color":{})", kBrokenTrack))},
      {timeline_file("upper"), timeline_of(R"("visual/Fog":{})")},
      {timeline_file("flat"), R"({"clock":"day","tracks":[]})"},
  });
  const EnvironmentData data = *load(resources, dimension_with(R"(["day","night"])"));
  ASSERT_EQ(data.skybox_color_tracks.size(), 2u);
  // #FF0000 becomes (1, 0, 0). Order counts because tracks are applied one after another: day is
  // listed first and its track comes first.
  EXPECT_EQ(data.skybox_color_tracks[0].keyframes[0].value, (Vec3{1, 0, 0}));
  EXPECT_EQ(data.skybox_color_tracks[1].keyframes[0].value, (Vec3{0, 0, 1}));
  ASSERT_EQ(data.fog_distance_tracks->size(), 1u);
  // Slot 1 is the end distance; 0 is the start and 2 the sky end.
  EXPECT_EQ((*data.fog_distance_tracks)[0].slot, 1);
  EXPECT_EQ((*data.fog_distance_tracks)[0].kind, FloatModifier::Add);
  // The modifier is kept in kind, while the track itself stays an override. Evaluating the track
  // therefore gives the bare argument 10, which is added to the distance as a separate step.
  EXPECT_EQ((*data.fog_distance_tracks)[0].track.modifier, TrackModifier::Override);
  ASSERT_EQ(data.water_fog_distance_tracks->size(), 1u);
  // The prefixed voxelmoor:minimum names the same modifier as the bare word would.
  EXPECT_EQ((*data.water_fog_distance_tracks)[0].kind, FloatModifier::Minimum);
  EXPECT_EQ(data.sunrise->sun_angle_tracks.size(), 1u);
  EXPECT_EQ(data.celestial[0]->tracks.size(), 1u);
  EXPECT_EQ(data.celestial[3]->tracks.size(), 1u);
  EXPECT_EQ(data.sky_light->tracks.size(), 1u);
  EXPECT_EQ(data.moon_phase->tracks.size(), 1u);
  EXPECT_TRUE(data.fog_color_tracks->empty());  // another namespace's key is ignored

  // A broken fog distance track drops only its list; the dimension's distances stay.
  const EnvironmentData fog = *load(resources, dimension_with(R"(["day","bad_fog"])"));
  EXPECT_FALSE(fog.fog_distance_tracks);
  EXPECT_TRUE(fog.fog_distances && fog.sunrise && fog.celestial[0]);
  // The sun angle key feeds both the first celestial entry and the sunrise.
  const EnvironmentData sun = *load(resources, dimension_with(R"(["bad_sun"])"));
  EXPECT_FALSE(sun.sunrise || sun.celestial[0]);
  EXPECT_TRUE(sun.celestial[1]);

  // A key without a namespace belongs to voxelmoor, so these two different JSON members name the
  // same attribute and clash.
  EXPECT_EQ(error_of(load(resources, dimension_with(R"(["twice"])"))), "duplicate visual/sky_color timeline");
  // Sky colour tracks drive the skybox here, so a broken one is fatal, unlike the fog distance and
  // sun angle tracks above.
  EXPECT_EQ(error_of(load(resources, dimension_with(R"(["bad_sky"])"))), "empty keyframes");
  // A key with a capital letter fails the load; it is not passed over like the key from another
  // namespace.
  EXPECT_FALSE(load(resources, dimension_with(R"(["upper"])")));
  EXPECT_TRUE(error_of(load(resources, dimension_with(R"(["flat"])"))).starts_with("invalid timeline tracks"));
}

TEST(SkyEnvironmentTracks, FogColourTracksWithTheNoneSkybox) {
  const GameResources resources = resources_with({
      {timeline_file("fog"), timeline_of(fmt::format(R"("visual/fog_color":{},"visual/sky_color":{})",
                                                     rgb_track("#00FF00"), rgb_track("#0000FF")))},
      {timeline_file("bad"), timeline_of(fmt::format(R"("visual/fog_color":{})", kBrokenTrack))},
  });
  const EnvironmentData data = *load(resources, dimension_with(R"(["fog"])", R"("skybox":"none",)"));
  // The fog colour track is stored for the fog and again for the skybox, which takes its colour
  // from the fog here. The sky colour track goes to its own list alone, so each list has one
  // track.
  EXPECT_EQ(data.fog_color_tracks->size(), 1u);
  EXPECT_EQ(data.skybox_color_tracks.size(), 1u);
  EXPECT_EQ(data.sky_color_tracks->size(), 1u);
  // The skybox now depends on the fog colour, so a track that is otherwise optional becomes fatal.
  EXPECT_EQ(error_of(load(resources, dimension_with(R"(["bad"])", R"("skybox":"none",)"))), "empty keyframes");
  // With the overworld skybox the same broken fog track only drops the fog colour tracks.
  EXPECT_FALSE(load(resources, dimension_with(R"(["bad"])"))->fog_color_tracks);
}

TEST(SkyEnvironmentTracks, FloatTrackModifiers) {
  const nlohmann::json timeline = json_of(R"({"clock":"day"})");
  const FloatAttributeTrack add = *sky_background::parse_float_track(timeline, json_of(float_track(10, "add")), 2);
  EXPECT_EQ(add.kind, FloatModifier::Add);
  EXPECT_EQ(add.slot, 2);
  // The single keyframe still holds at tick 77, and the result is the argument 10 with nothing
  // added to it yet.
  EXPECT_EQ(timeline::evaluate(add.track, 77).x, 10.0f);
  // The modifier is checked before the keyframes: this object and the next have none, yet both
  // errors are about the modifier.
  EXPECT_EQ(error_of(sky_background::parse_float_track(timeline, json_of(R"({"modifier":3})"), 0)),
            "missing float modifier");
  EXPECT_EQ(error_of(sky_background::parse_float_track(timeline, json_of(R"({"modifier":"spin"})"), 0)),
            "unsupported float modifier spin");
  EXPECT_EQ(error_of(sky_background::parse_float_track(timeline, json_of(R"("x")"), 0)), "invalid fog timeline");
}

// A sunrise track is split into two tracks, one for the colour and one for the alpha, each with
// the source's keyframes. The modifier decides how a keyframe's value is read, so the cases cover
// packed colours with and without alpha and the object form of blend_to_gray.
TEST(SkyEnvironmentTracks, SunriseColourConversion) {
  const nlohmann::json timeline = json_of(R"({"clock":"day","period_ticks":10})");
  const auto parse = [&](std::string_view track) {
    return sky_background::parse_sunrise_color_track(timeline, json_of(track));
  };
  const SunriseColorTrack add = *parse(R"({"modifier":"add","keyframes":[{"ticks":0,"value":"#FF0000"}]})");
  EXPECT_EQ(add.kind, ColorModifier::Kind::Add);
  // The packed keyframe 16711680 read as RGB.
  EXPECT_EQ(add.color.keyframes[0].value, (Vec3{1, 0, 0}));
  EXPECT_FALSE(add.color.float_values);
  // Six digits carry no alpha, so the alpha track holds 0 and not full opacity.
  EXPECT_EQ(add.alpha.keyframes[0].value, (Vec3{0, 0, 0}));
  EXPECT_EQ(add.color.period, 10);

  const SunriseColorTrack tinted =
      *parse(R"({"keyframes":[{"ticks":0,"value":"#80FF8000"},{"ticks":5,"value":"#FF000000"}]})");
  EXPECT_EQ(tinted.kind, ColorModifier::Kind::Override);
  // Eight digits read as alpha, red, green and blue. In #80FF8000 the alpha is 128 / 255, and
  // FF8000 gives (1, 128 / 255, 0).
  EXPECT_EQ(tinted.color.keyframes[0].value, (Vec3{1, 128.0f / 255, 0}));
  EXPECT_EQ(tinted.alpha.keyframes[0].value.x, 128.0f / 255);
  EXPECT_EQ(tinted.alpha.keyframes[1].value.x, 1.0f);

  const SunriseColorTrack gray =
      *parse(R"({"modifier":"blend_to_gray","keyframes":[{"ticks":0,"value":{"brightness":0.5,"factor":1}}]})");
  EXPECT_EQ(gray.kind, ColorModifier::Kind::BlendToGray);
  // The brightness 0.5 is repeated in all three channels of the colour track and the factor 1 in
  // those of the alpha track. Both are flagged as float values, while a packed colour leaves the
  // colour track's flag false.
  EXPECT_TRUE(gray.color.float_values && gray.alpha.float_values);
  EXPECT_EQ(gray.color.keyframes[0].value, (Vec3{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(gray.alpha.keyframes[0].value, (Vec3{1, 1, 1}));

  struct Case {
    std::string_view track;
    std::string_view error;
  };
  // Messages are compared whole here. The unknown modifier "spin" gives two different errors: with
  // a keyframe the value is converted first and fails under that modifier, and with an empty list
  // the check of the track's modifier is reached. The empty list without a modifier gets past that
  // check and fails for want of keyframes.
  const Case cases[] = {
      {R"("x")", "invalid color track"},
      {R"({"modifier":1})", "invalid color track modifier"},
      {R"({"modifier":"other:add","keyframes":[]})", "unsupported color track modifier"},
      {R"({"modifier":"spin","keyframes":[]})", "unsupported color track modifier"},
      {R"({"modifier":"spin","keyframes":[{"ticks":0,"value":"#FF000000"}]})", "unsupported color modifier"},
      {R"({"keyframes":{}})", "missing color keyframes"},
      {R"({"keyframes":[{"ticks":0}]})", "missing color"},
      {R"({"keyframes":[]})", "empty keyframes"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(parse(c.track)), c.error) << c.track;
}

// The track is a string where an object belongs. The sunrise goes as a whole, its sun angle
// included, but the first celestial entry keeps its own copy of the sun angle and survives.
TEST(SkyEnvironmentTracks, BrokenSunriseTrackDropsTheSunrise) {
  const GameResources resources = resources_with({
      {timeline_file("glow"), timeline_of(R"("visual/sunrise_sunset_color":"red")")},
  });
  const EnvironmentData data = *load(resources, dimension_with(R"(["glow"])"));
  EXPECT_FALSE(data.sunrise);
  EXPECT_TRUE(data.celestial[0]);
}

}  // namespace
}  // namespace loam
