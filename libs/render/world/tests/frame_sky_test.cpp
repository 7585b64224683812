/*
 * Checks the rules that turn world state into sky, fog and light values, then the per-frame stage
 * that applies them. The rule tests call pure functions with worked numbers. The stage tests build
 * a Stage, change its inputs and call frame(), which runs update_frame_sky and leaves its results
 * in the passes, the renderer and the light slot. The state kept between calls decides what is
 * sampled, rebuilt or reported again, so the tick numbers and the order of frames are part of each
 * test.
 */
#include "render/world/frame_sky.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "recording_machine.h"
#include "render/sky/tests/plain_environment.h"
#include "render/world/renderer.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using render_testing::lines_starting;
using render_testing::Machine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::string_view kPlains = "voxelmoor:plains";

// Meant for literals known to parse, since it takes the value without checking the result.
ResourceId id(std::string_view text) { return ResourceId::parse(text).value(); }

TEST(FrameSkyRules, AnglesTakeTheShorterWayAndJumpFrom90) {
  struct Case {
    float previous, current, partial, expected;
  };
  // The difference is first wrapped to the shorter way: 359 to 1 is +2, so half of it gives 360,
  // and 720 to 10 is +10, giving 725. Results are not brought back into 0..360. A wrapped
  // difference of 90 or more, as in 0 to 90 or 10 to -100, returns the current angle at once.
  for (const Case c : {Case{359, 1, 0.5f, 360}, Case{1, 359, 0.5f, 0}, Case{0, 89, 0.5f, 44.5f}, Case{0, 90, 0.5f, 90},
                       Case{10, -100, 0.25f, -100}, Case{720, 10, 0.5f, 725}}) {
    EXPECT_FLOAT_EQ(frame_sky::angle_at(c.previous, c.current, c.partial), c.expected)
        << c.previous << " -> " << c.current;
  }
}

TEST(FrameSkyRules, NightVisionFlickersFrom200TicksDown) {
  // Above 200 remaining ticks the effect is at full strength, and so it is for a negative
  // duration.
  EXPECT_EQ(frame_sky::night_vision_scale(201, 0.25f), 1.0f);
  EXPECT_EQ(frame_sky::night_vision_scale(-1, 0.25f), 1.0f);
  // 0.7 + 0.3 sin((200 - 0.25) pi / 5).
  EXPECT_NEAR(frame_sky::night_vision_scale(200, 0.25f), 0.65307f, 1e-3);
}

TEST(FrameSkyRules, FogOfDistanceSubmersionAndWetness) {
  // The smaller distance counts, in chunks out of 32: for 512 and 2 it is 2 / 32 = 0.0625, for 64
  // and 12 it is 64 / 16 = 4 and 4 / 32 = 0.125. A render distance of 1 is treated as 2.
  EXPECT_FLOAT_EQ(frame_sky::distance_fog_factor(512, 2), 1.0f - std::pow(0.25f + 0.75f * 0.0625f, 0.25f));
  EXPECT_FLOAT_EQ(frame_sky::distance_fog_factor(512, 1), frame_sky::distance_fog_factor(512, 2));
  EXPECT_FLOAT_EQ(frame_sky::distance_fog_factor(64, 12), 1.0f - std::pow(0.25f + 0.75f * 0.125f, 0.25f));
  struct Case {
    const char* name;
    SubmersionKind kind;
    bool spectator, fire_resistance;
    std::uint8_t render_distance;
    float start, end;
  };
  // Spectator mode wins over fire resistance and the kind of fog. Its end is half the render
  // distance in blocks, 12 * 16 / 2 = 96, with at least 2 chunks assumed, so distance 1 gives 16.
  for (const Case c :
       {Case{"lava", SubmersionKind::Lava, false, false, 12, 0.25f, 1},
        Case{"lava, fire resistance", SubmersionKind::Lava, false, true, 12, 0, 5},
        Case{"lava, spectator", SubmersionKind::Lava, true, true, 12, -8, 96},
        Case{"powder snow", SubmersionKind::PowderSnow, false, false, 12, 0, 2},
        Case{"powder snow, spectator at distance 1", SubmersionKind::PowderSnow, true, false, 1, -8, 16}}) {
    const frame_sky::ThickFog fog = frame_sky::thick_fog(c.kind, c.spectator, c.fire_resistance, c.render_distance, 0);
    EXPECT_EQ(std::pair(fog.start, fog.end), std::pair(c.start, c.end)) << c.name;
  }
  EXPECT_FLOAT_EQ(frame_sky::thick_fog(SubmersionKind::PowderSnow, false, false, 12, 1).color.z, 1.0f);
  // Full wetness moves the start back by 160, from 10 to -150, and lowers the end to 96. An end
  // already nearer, such as 50, is kept.
  EXPECT_EQ(frame_sky::wet_fog_range(10, 200, 1), (std::pair{-150.0f, 96.0f}));
  EXPECT_EQ(frame_sky::wet_fog_range(10, 50, 1), (std::pair{-150.0f, 50.0f}));
  EXPECT_EQ(frame_sky::wet_fog_range(10, 200, 0), (std::pair{10.0f, 200.0f}));
}

TEST(FrameSkyRules, BrighteningLeavesColoursWithAZeroChannel) {
  EXPECT_EQ(frame_sky::brighten({0.25f, 0.5f, 0.0f}, 1), (Vec3{0.25f, 0.5f, 0.0f}));
  // The largest channel, 0.5, is scaled to 1, so each channel doubles. The last argument blends
  // between the old colour at 0 and this one at 1. A colour with a zero channel is returned
  // unchanged.
  EXPECT_EQ(frame_sky::brighten({0.25f, 0.5f, 0.125f}, 1), (Vec3{0.5f, 1.0f, 0.25f}));
  EXPECT_EQ(frame_sky::brighten({0.25f, 0.5f, 0.125f}, 0), (Vec3{0.25f, 0.5f, 0.125f}));
}

TEST(FrameSkyRules, EyeLightLevel) {
  testing::WorldFixture fixture({.block_light = 0, .sky_light = 0});
  fixture.set_block_light({3, 1, 3}, 7).set_sky_light({3, 1, 3}, 12);
  SkyFrameView view;
  view.world = Shared<LoadedWorld>::make(fixture.world());
  view.has_sky_light = true;
  view.feet = {3.5, 0.0, 3.5};  // standing: the eye block is one up
  // The result is the brighter of block light 7 and sky light 12.
  EXPECT_EQ(frame_sky::eye_light_level(view, std::nullopt), 12);
  // The darkened sky light falls below the block light, which then decides.
  EXPECT_EQ(frame_sky::eye_light_level(view, 8), 7) << "darkened sky light";
  view.has_sky_light = false;
  EXPECT_EQ(frame_sky::eye_light_level(view, std::nullopt), 7);
  // Origin and feet add up to the block x = 30,000,000, where the level is 15 without regard to
  // the stored light.
  view.origin = {30000000 - 3, 0, 0};
  EXPECT_EQ(frame_sky::eye_light_level(view, std::nullopt), 15) << "x = 30,000,000";
  // Put back first, so that the 15 below can only come from the mismatch.
  view.origin = {0, 0, 0};
  view.world_kind_mismatch = 1;
  EXPECT_EQ(frame_sky::eye_light_level(view, std::nullopt), 15);
  EXPECT_FLOAT_EQ(frame_sky::underwater_brightness(15, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(frame_sky::underwater_brightness(0, 0.25f), 0.25f);
}

// A single keyframe makes the track constant, so the clock has to exist but its time does not
// affect the value.
SkyLightTrack track(std::string_view clock, FloatModifier modifier, float value, float alpha = 1.0f) {
  SkyLightTrack t;
  t.clock = id(clock);
  t.modifier = modifier;
  t.keyframes = {{0, FloatArgument{value, alpha}}};
  return t;
}

TEST(SkyLightLevel, ModifiersClocksAndWeather) {
  ClockStates clocks;
  clocks[DimensionId::parse("voxelmoor:day").value()] = ClockState{100};
  struct Case {
    const char* name;
    std::vector<SkyLightTrack> tracks;
    float rain, thunder;
    std::optional<float> expected;
  };
  // Tracks apply in order: (15 - 5) * 0.5 = 5, while the reverse would give 2.5. The alpha blend
  // goes halfway from 15 to 5. Rain moves the level 0.3125 of the way to 4; full thunder takes
  // that step twice, 1 - 0.6875 * 0.6875 = 0.52734375. A missing clock or rain that is not finite
  // gives no level at all.
  const std::vector<Case> cases{
      {"base", {}, 0, 0, 15},
      {"override", {track("voxelmoor:day", FloatModifier::Override, 4)}, 0, 0, 4},
      {"subtract then multiply",
       {track("voxelmoor:day", FloatModifier::Subtract, 5), track("voxelmoor:day", FloatModifier::Multiply, 0.5f)},
       0,
       0,
       5},
      {"minimum with NaN keeps", {track("voxelmoor:day", FloatModifier::Minimum, std::nanf(""))}, 0, 0, 15},
      {"alpha blend", {track("voxelmoor:day", FloatModifier::AlphaBlend, 5, 0.5f)}, 0, 0, 10},
      {"clamped", {track("voxelmoor:day", FloatModifier::Add, 10)}, 0, 0, 15},
      {"missing clock", {track("voxelmoor:night", FloatModifier::Add, 1)}, 0, 0, std::nullopt},
      {"rain", {}, 1, 0, 15 + (4 - 15) * 0.3125f},
      {"thunder", {}, 1, 1, 15 + (4 - 15) * 0.52734375f},
      {"rain not finite", {}, std::nanf(""), 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SkyLightLevel timeline{15.0f, c.tracks};
    const std::optional<float> level = sky_light_level(timeline, clocks, c.rain, c.thunder);
    if (c.expected) {
      ASSERT_TRUE(level) << c.name;
      EXPECT_FLOAT_EQ(*level, *c.expected) << c.name;
    } else {
      EXPECT_EQ(level, std::nullopt) << c.name;
    }
  }
}

// Everything update_frame_sky needs, with a world, an environment and empty passes. The machine
// comes before the renderer because members are built in order of declaration.
struct Stage {
  Stage() {
    fixture.world().zoom_seed = 0;
    view.world = Shared<LoadedWorld>::make(fixture.world());
    view.player_view.previous_position = view.player_view.current_position = {0.5, 70, 0.5};
    view.weather = WeatherLevels{};
    mesh.lighting = Shared<DimensionLighting>::make();
    mesh.lightmap = Shared<Lightmap>::make();
    // The inputs point at the members of this Stage, so a test changes a member and the next
    // frame() sees it. A copied Stage would still point at the old one.
    inputs.view = &view;
    inputs.game = &game;
    inputs.environment = &env;
    inputs.sky_environment = &sky_env;
    // These passes belong to the Stage, not to renderer.sky_passes, so a test reads what was
    // written without drawing a frame.
    passes.sun = CelestialBody{};
    passes.moon = CelestialBody{};
    passes.sky.emplace();
    passes.fire.emplace();
    passes.underwater.emplace();
  }

  // Reuses the same state in each call, which is what lets a test observe sampling per tick and
  // rebuilding on change.
  void frame(std::uint64_t tick, std::uint64_t now_ms = 0) {
    view.tick = tick;
    inputs.now_ms = now_ms;
    update_frame_sky(state, &renderer, passes, mesh, inputs);
  }

  Machine machine;
  Renderer renderer = machine.renderer(machine.inputs()).value();
  testing::WorldFixture fixture{{.min_chunk = {-2, -2}, .max_chunk = {2, 2}}};
  EnvironmentData env = testing::plain_environment({kPlains});
  SkyEnvironment sky_env;
  SkyFrameView view;
  GameFrameValues game;
  FrameSkyState state;
  SkyPasses passes;
  MeshLightSlot mesh;
  SkyStageInputs inputs;
};

TEST(FrameSkyStage, OneSamplePerTickInterpolatedBetween) {
  Stage s;
  s.env.celestial[0]->value = 350;
  s.frame(1);
  s.env.celestial[0]->value = 10;
  s.frame(1);  // the same tick and revision: not sampled again
  EXPECT_TRUE(s.passes.sun->visible);
  EXPECT_FLOAT_EQ(s.passes.sun->angle, 350);
  s.frame(2);
  s.game.partial = 0.5f;
  // The tick stays at 2, so nothing new is sampled; only the partial tick moves the sun halfway
  // from 350 to 10.
  s.frame(2);
  EXPECT_FLOAT_EQ(s.passes.sun->angle, 360) << "the shorter way round";
  EXPECT_EQ(s.passes.sun->animation_tick, 2u);
  EXPECT_EQ(s.passes.moon->sprite_index, 3u);
  s.sky_env.skybox_end = true;
  // The skybox kind is looked at in each frame, so the sun disappears without waiting for a new
  // tick.
  s.frame(2);
  EXPECT_FALSE(s.passes.sun->visible);
  EXPECT_FALSE(s.passes.sky->sunrise.on);
  EXPECT_THAT(s.machine.errors, IsEmpty());
}

TEST(FrameSkyStage, StarsOnlyWithWeatherAndSkyColoursReachTheRenderer) {
  Stage s;
  s.view.weather.reset();
  s.frame(1);
  EXPECT_FALSE(s.passes.sky->stars.has_value());
  ASSERT_TRUE(s.renderer.sky_color_input);
  EXPECT_EQ(*s.renderer.sky_color_input, (Vec3{0.1f, 0.2f, 0.3f}));
  s.view.weather = WeatherLevels{};
  // After two ticks, both samples between which values are interpolated were taken with weather
  // present.
  s.frame(2);
  s.frame(3);
  ASSERT_TRUE(s.passes.sky->stars.has_value());
  EXPECT_FLOAT_EQ(s.passes.sky->stars->brightness, 0.5f);
  EXPECT_TRUE(s.renderer.fog_enabled);
  EXPECT_EQ(s.passes.sky->top_sky.kind, TopSkyState::Kind::WithFog);
}

// Without an environment the sun is hidden and no sky colour reaches the renderer, but the
// overlays are still updated.
TEST(FrameSkyStage, WithoutEnvironmentOnlyTheLightHalfRuns) {
  Stage s;
  s.inputs.environment = nullptr;
  s.view.on_fire = true;
  s.frame(4);
  EXPECT_FALSE(s.passes.sun->visible);
  EXPECT_FALSE(s.renderer.sky_color_input);
  // The fire overlay receives the tick as its input. Spectator mode clears it although on_fire
  // stays set.
  EXPECT_EQ(s.passes.fire->input, 4u);
  s.view.game_mode = GameMode::Spectator;
  s.frame(5);
  EXPECT_FALSE(s.passes.fire->input);
}

TEST(FrameSkyStage, SubmersionSetsFogAndClearColours) {
  Stage s;
  s.game.submersion = SubmersionKind::Lava;
  s.view.status_effects = {"fire_resistance"};
  s.frame(1);
  EXPECT_EQ(std::pair(s.renderer.fog_start, s.renderer.fog_end), std::pair(0.0f, 5.0f));
  // The outer optional tells whether a fog colour was passed to the renderer, the inner one
  // whether it was a colour or a reset.
  EXPECT_EQ(s.renderer.fog_color_input, std::optional<std::optional<Vec3>>(Vec3{0.6f, 0.0980392f, 0.0f}));
  EXPECT_EQ(s.passes.sky->top_sky.kind, TopSkyState::Kind::WithFog);
  s.game.submersion = SubmersionKind::Water;
  s.view.underwater_visibility = 1;
  s.frame(2);
  EXPECT_EQ(s.renderer.fog_start, -8.0f);
  EXPECT_EQ(s.renderer.fog_end, 96.0f);
}

TEST(FrameSkyStage, LightmapIsRebuiltAndWrittenOnlyOnChange) {
  Stage s;
  // Drops the writes made while the renderer was created, which would otherwise be counted below.
  s.machine.backend.take_trace();
  s.frame(1);
  s.frame(2);
  EXPECT_THAT(lines_starting(s.machine.backend.take_trace(), {"write_buffer \"terrain lightmap\""}),
              ElementsAre(HasSubstr("size=4096")));
  // Holds on to the first lightmap, so the comparison below is between two live objects.
  const Shared<Lightmap> built = s.mesh.lightmap;
  // A negative duration means full night vision, which changes the light values and forces one
  // rebuild and one upload.
  s.view.night_vision = -1;
  s.frame(3);
  EXPECT_FALSE(Shared<Lightmap>::same(built, s.mesh.lightmap));
  EXPECT_EQ(lines_starting(s.machine.backend.take_trace(), {"write_buffer \"terrain lightmap\""}).size(), 1u);
}

TEST(FrameSkyStage, TracksWithoutTheirClockAreDroppedForGood) {
  Stage s;
  TimelineTrack missing;
  missing.clock = id("voxelmoor:missing");
  missing.keyframes = {{0, Vec3{1, 1, 1}}};
  s.sky_env.lightmap_tracks = LightmapTracks{missing};
  ::testing::internal::CaptureStderr();
  s.frame(1);
  s.frame(2);
  // The exact match proves that the message is printed once for two frames: the first drops the
  // tracks, and the second does not try them again.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Sky light timeline clock is unavailable\n");
  EXPECT_TRUE(s.state.tracks_dropped);
  EXPECT_FALSE(s.state.track_values);
}

TEST(FrameSkyStage, UnderwaterInputFromTheEyeBlock) {
  Stage s;
  s.view.eyes_in_water = true;
  s.view.yaw = 0.5f;
  s.view.pitch = -0.25f;
  s.view.feet = {0.5, 70, 0.5};
  s.view.has_sky_light = true;
  s.frame(1);
  ASSERT_TRUE(s.passes.underwater->input);
  // Angles change from radians to degrees. Yaw is also turned by half a circle, 28.65 - 180 =
  // -151.35, and pitch changes sign, so -0.25 becomes about 14.32.
  EXPECT_FLOAT_EQ(s.passes.underwater->input->yaw, 0.5f * 57.29578f - 180.0f);
  EXPECT_FLOAT_EQ(s.passes.underwater->input->pitch, 0.25f * 57.29578f);
  EXPECT_FLOAT_EQ(s.passes.underwater->input->brightness, 1.0f) << "sky light 15";
  s.view.game_mode = GameMode::Spectator;
  s.frame(2);
  // Spectator mode clears the input even though the eyes are still in water.
  EXPECT_FALSE(s.passes.underwater->input);
}

TEST(FrameSkyStage, WetnessRisesWithTheRainAtTheEye) {
  Stage s;
  s.view.weather = WeatherLevels{1, 0, 1, 0};
  s.view.weather_topology = 1;
  s.view.sky_light_kind = 1;
  s.view.min_y = -64;
  s.view.max_y = 320;
  // The biome must carry the same name as the one in the Stage's environment, so that a climate is
  // found at the eye.
  s.view.biomes =
      Shared<PrecipitationBiomes>::make(PrecipitationBiomes{{std::string(kPlains), BiomeClimate{0.8f, true}}});
  s.inputs.mesh_eye = {0.5f, 71.6f, 0.5f};
  // The first frame has no earlier time to compare with, so the 1000 ms must not count as elapsed.
  s.frame(1, 1000);
  EXPECT_EQ(s.state.wetness, 0.0f) << "no time has passed on the first frame";
  s.frame(2, 1050);
  // 50 ms of full rain raise the wetness from 0 to 0.2.
  EXPECT_FLOAT_EQ(s.state.wetness, 0.2f);
}

}  // namespace
}  // namespace loam
