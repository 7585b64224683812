/*
 * Runs `load_dimension_environment` on fake loaders and checks the order of their calls, the lines
 * printed to stderr and the pieces left in the `DimensionEnvironment`. Each fake notes a label in
 * the `FakeSky` of the test, and that object also decides what the sky, fog and sun fakes answer.
 * The fixture supplies opened resources and `load`, which wires the fakes up, runs the loader once
 * and returns the captured stderr text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/saved_world/session_loaders.h"
#include "testing/game_folder.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

namespace sl = session_loaders;

// The script and the log of one load. By default every fake succeeds, so a test sets only what
// should differ. `calls` is never cleared here, so each load needs a new object.
struct FakeSky {
  std::vector<std::string> calls;
  Result<EnvironmentData> sky = EnvironmentData{};
  Result<GeneratorKind> fog = GeneratorKind::Flat;
  bool sun_fails = false;
};

// The loaders keep a reference to `fake`, so it must outlive the returned services.
OpeningServices fake_services(FakeSky& fake) {
  OpeningServices s;
  auto note = [&fake](const char* name) { fake.calls.emplace_back(name); };
  s.parse_dimension_attribute = [note](const GameResources&, const nlohmann::json&,
                                       std::string_view path) -> Result<BooleanAttribute> {
    // A request for any other path is logged under another label, which makes the comparison of
    // `calls` fail.
    note(path == "gameplay/fast_lava" ? "fast lava" : "other attribute");
    return BooleanAttribute{};
  };
  s.parse_water_evaporation = [note](const GameResources&, const nlohmann::json&) -> Result<BooleanAttribute> {
    note("evaporation");
    return BooleanAttribute{};
  };
  s.load_biome_light = [note](const GameResources&, const nlohmann::json&) -> Result<LightmapTracks> {
    note("light");
    return LightmapTracks{};
  };
  s.load_sky_environment = [note, &fake](const GameResources&, const nlohmann::json&, std::int32_t min_y,
                                         std::int32_t top_y) -> Result<EnvironmentData> {
    note("sky");
    // The request carries -64 and 384; the loader must pass on the sum as the top: -64 + 384 =
    // 320.
    EXPECT_EQ(min_y, -64);
    EXPECT_EQ(top_y, 320);
    return fake.sky;
  };
  s.load_overworld_generator = [note, &fake](const GameResources&, const SavedGenerators*) {
    note("fog");
    return fake.fog;
  };
  s.load_end_sky_texture = [note](const GameResources&) -> Result<EndSkyTexture> {
    note("end sky");
    return EndSkyTexture{};
  };
  s.build_sun_atlas = [note, &fake](const GameResources&) -> Result<CelestialAtlas> {
    note("sun");
    // The call is noted before the failure, so a failed attempt still counts as a call.
    if (fake.sun_fails) return fail("no sun.png");
    return CelestialAtlas{};
  };
  s.build_moon_atlas = [note](const GameResources&) -> Result<CelestialAtlas> {
    note("moon");
    return CelestialAtlas{};
  };
  return s;
}

class DimensionEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::GameFolderBuilder().write(dir_.path());
    Result<GameResources> opened = GameResources::open(GameFolder{dir_.path()});
    // A fatal failure in `SetUp` keeps the test body from running, so `load` can dereference
    // `resources_` unchecked.
    ASSERT_TRUE(opened) << opened.error().to_string();
    resources_.emplace(std::move(*opened));
  }

  // Returns what was printed.
  std::string load(FakeSky& fake, sl::DimensionEnvironment& out, bool with_source = true) {
    const nlohmann::json inline_type = nlohmann::json::object();
    // The request only points at `inline_type`, which therefore has to live until the loader
    // returns. A null pointer stands for a dimension without a type source.
    sl::EnvironmentRequest request{with_source ? &inline_type : nullptr, nullptr, -64, 384};
    ::testing::internal::CaptureStderr();
    // The whole of `out` is replaced, so nothing from an earlier load stays in it.
    out = sl::load_dimension_environment(fake_services(fake), *resources_, request,
                                         []() -> Result<std::optional<SavedGenerators>> { return std::nullopt; });
    return ::testing::internal::GetCapturedStderr();
  }

  // Declared before `resources_`, so the folder is removed only after the resources opened from it
  // are gone.
  testing::TempDir dir_;
  std::optional<GameResources> resources_;
};

TEST_F(DimensionEnvironmentTest, SkyboxDecidesWhichCelestialTexturesLoad) {
  struct Case {
    const char* name;
    bool none;
    bool end;
    std::vector<std::string> calls;
  };
  // The first five calls are the same for every skybox. After them, none adds nothing, end adds
  // its texture, and neither flag adds the sun and the moon.
  const std::vector<Case> cases = {
      {"none skybox", true, false, {"fast lava", "evaporation", "light", "sky", "fog"}},
      {"end skybox", false, true, {"fast lava", "evaporation", "light", "sky", "fog", "end sky"}},
      {"overworld skybox", false, false, {"fast lava", "evaporation", "light", "sky", "fog", "sun", "moon"}},
  };
  for (const Case& c : cases) {
    FakeSky fake;
    EnvironmentData sky;
    sky.skybox_none = c.none;
    sky.skybox_end = c.end;
    fake.sky = sky;
    sl::DimensionEnvironment env;
    EXPECT_EQ(load(fake, env), "") << c.name;
    EXPECT_EQ(fake.calls, c.calls) << c.name;
    EXPECT_EQ(env.end_sky.has_value(), c.end) << c.name;
    EXPECT_EQ(env.sun.has_value(), !c.end && !c.none) << c.name;
    EXPECT_EQ(env.moon.has_value(), !c.end && !c.none) << c.name;
    ASSERT_TRUE(env.sky_background) << c.name;
    // Flat is what the fog fake answers by default.
    EXPECT_EQ(env.sky_background->fog_generator, GeneratorKind::Flat) << c.name;
    // An empty timeline is no timeline, silently.
    EXPECT_FALSE(env.sky_light_timeline) << c.name;
    ASSERT_TRUE(env.clock) << c.name;
    EXPECT_EQ(*env.clock->name, "[unregistered]") << c.name;
  }
}

TEST_F(DimensionEnvironmentTest, FailuresCostOnlyTheirPiece) {
  FakeSky fake;
  EnvironmentData sky;
  // Differs from the fake's default Flat, so finding Other below shows that the sky data's own
  // generator stays when the fog loader fails.
  sky.fog_generator = GeneratorKind::Other;
  fake.sky = sky;
  // The context is printed in front of the message: "cannot read world_gen_settings.dat: bad
  // preset".
  fake.fog = std::unexpected(Error::msg("bad preset").context("cannot read world_gen_settings.dat"));
  fake.sun_fails = true;
  sl::DimensionEnvironment env;
  EXPECT_EQ(load(fake, env),
            "World generator for fog is unavailable: cannot read world_gen_settings.dat: bad preset\n"
            "Sun texture is unavailable: no sun.png\n");
  ASSERT_TRUE(env.sky_background);
  EXPECT_EQ(env.sky_background->fog_generator, GeneratorKind::Other);
  EXPECT_FALSE(env.sun);
  // The sun's failure does not stop the moon, which is loaded after it.
  EXPECT_TRUE(env.moon);

  FakeSky no_sky;
  no_sky.sky = std::unexpected(Error::msg("broken sky"));
  EXPECT_EQ(load(no_sky, env), "Sky background is unavailable: broken sky\n");
  // Without sky data the loading ends there: no fog and no celestial texture is asked for.
  EXPECT_EQ(no_sky.calls, (std::vector<std::string>{"fast lava", "evaporation", "light", "sky"}));
  // `env` still held a moon and a background from the first load; both must be gone.
  EXPECT_FALSE(env.sky_background || env.sun || env.moon || env.end_sky);
}

// A null type source is not an error: no loader runs and no line is printed.
TEST_F(DimensionEnvironmentTest, WithoutATypeSourceNothingIsLoaded) {
  FakeSky fake;
  sl::DimensionEnvironment env;
  EXPECT_EQ(load(fake, env, false), "");
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_FALSE(env.fast_lava || env.water_evaporation || env.sky_background || env.clock);
}

}  // namespace
}  // namespace loam
