/*
 * Checks the passes that draw the sky: stars and sky discs, the sunrise fan, Sun and Moon, and the
 * End sky. Geometry and matrices are checked as plain numbers, while drawing and uploads are read
 * from the recording back end's trace. Taking the trace also empties it, so a test takes it once
 * to drop earlier lines and again to see what a step recorded. For the celestial pass the order is
 * fixed: prepare the target, update the uniforms, then draw. Several tests repeat an update with
 * the same values to show that nothing is uploaded twice.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "gamedata/environment/moon_phase.h"
#include "recording_machine.h"
#include "render/world/end_sky.h"
#include "render/world/renderer.h"
#include "render/world/star_render.h"
#include "render/world/sun_render.h"
#include "render/world/sunrise_render.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using render_testing::lines_starting;
using render_testing::Machine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

ResourceId sky_passes_id(std::string_view text) { return ResourceId::parse(text).value(); }

// An atlas of 16 x 16 sprites in a row, each inside a one-pixel border; with `animated` the first
// sprite alternates two frames each tick.
Atlas sky_passes_atlas_of(const std::vector<ResourceId>& ids, bool animated = false) {
  // Each sprite takes 16 + 2 * 1 = 18 columns, so the eight moon sprites make an atlas 144 wide.
  const auto w = static_cast<std::uint32_t>(18 * ids.size());
  std::map<ResourceId, AtlasSprite> sprites;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    AtlasSprite sprite;
    // The position comes from the index in `ids`, not from the map, which sorts by id. Sprite 1
    // therefore starts at 18 + 1 = 19 whatever its name.
    sprite.x = static_cast<std::uint32_t>(18 * i + 1);
    sprite.y = 1;
    sprite.width = 16;
    sprite.height = 16;
    sprite.frames = {{0, 1}};
    // The image is 16x32, room for two 16x16 frames, and is the same for still sprites, which
    // simply name one frame.
    sprite.image = Shared<RgbaImage>::make(RgbaImage::blank(16, 32));
    if (animated && i == 0) {
      sprite.frames = {{0, 1}, {1, 1}};
      // The period is the sum of the two frames' one-tick lengths and has to change along with
      // them.
      sprite.period = 2;
    }
    // A repeated id would keep its first sprite, since emplace does not replace an entry.
    sprites.emplace(ids[i], std::move(sprite));
  }
  return Atlas(std::vector<std::uint8_t>(std::size_t{w} * 18 * 4, 255), w, 18, std::move(sprites));
}

CelestialAtlas sun_atlas(bool animated = false) {
  const ResourceId sun = sky_passes_id("voxelmoor:environment/celestial/sun");
  return {sky_passes_atlas_of({sun}, animated), {sun}, 30.0f, CelestialKind::Sun};
}

CelestialAtlas moon_atlas() {
  const std::array<std::uint8_t, 8> phases{0, 1, 2, 3, 4, 5, 6, 7};
  const std::vector<ResourceId> ids = moon_phase::texture_ids(phases).value();
  // Pins the order of the phases: index 4 is the new moon, and the sprites are laid out and later
  // selected by this index.
  EXPECT_EQ(ids[4].to_string(), "voxelmoor:environment/celestial/moon/new_moon");
  return {sky_passes_atlas_of(ids), ids, 20.0f, CelestialKind::Moon};
}

// The members are initialised in the order declared, and each uses the one before it, so they must
// not be reordered.
struct SkyRig {
  Machine machine;
  Renderer renderer = machine.renderer(machine.inputs({320, 180})).value();
  StarRenderer sky = star_render::create_star_renderer(renderer.device, renderer.surface_config.format);

  // Runs one whole celestial pass in the required order and returns what was recorded since the
  // trace was last taken. The first call on a new rig therefore also returns the lines of its
  // creation unless the trace was emptied before.
  std::vector<std::string> celestial_pass(Vec3 sky_color, const CelestialBody* sun = nullptr,
                                          const CelestialBody* moon = nullptr) {
    star_render::prepare_celestial_target(sky, renderer.device, 320, 180);
    star_render::update_sky_uniforms(sky, renderer.queue, Mat4::identity(), sky_color);
    const gpu::CommandEncoder encoder = renderer.device.create_command_encoder("test");
    // The commands are read from the trace as they are encoded, so the encoder is neither finished
    // nor submitted.
    draw_celestial_pass(sky, encoder, sky_color, sun, moon);
    return machine.backend.take_trace();
  }
};

TEST(StarField, SeedKeepsTheSameStars) {
  const std::vector<Vec3> corners = star_render::generate_star_field();
  // Four corners per star, for 780 stars.
  ASSERT_EQ(corners.size(), 780u * 4);
  // The first kept star: centre (-0.33376896, 0.43831766, 0.29899096) scaled to 100 units, size
  // 0.15018426 turned by 4.466261 radians.
  const Vec3 unit{-0.33376896f, 0.43831766f, 0.29899096f};
  // The centre has length about 0.6268, so the factor is about 159.53 and the star lands near
  // (-53.25, 69.93, 47.70).
  const Vec3 centre = unit * (100.0f / std::sqrt(dot(unit, unit)));
  // The mean of a square's corners is its centre however the square is turned, so this checks the
  // position apart from the turn.
  Vec3 mean{};
  for (int i = 0; i < 4; ++i) mean = mean + corners[i] * 0.25f;
  EXPECT_NEAR(mean.x, centre.x, 1e-3);
  EXPECT_NEAR(mean.y, centre.y, 1e-3);
  EXPECT_NEAR(mean.z, centre.z, 1e-3);
  // The size is half the side, so neighbouring corners are about 0.30037 apart. The turn does not
  // change this length either.
  const Vec3 edge = corners[1] - corners[0];
  EXPECT_NEAR(std::sqrt(dot(edge, edge)), 2 * 0.15018426f, 1e-5);
  // Every star sits 100 units out, on a sphere the rejected tries never reach inside or beyond.
  for (std::size_t i = 0; i < corners.size(); i += 4) {
    Vec3 c{};
    for (int k = 0; k < 4; ++k) c = c + corners[i + k] * 0.25f;
    ASSERT_NEAR(std::sqrt(dot(c, c)), 100.0f, 0.01f) << i;
  }
}

TEST(StarRenderer, CreationMakesTheStarsAndDiscs) {
  Machine machine;
  Renderer renderer = machine.renderer(machine.inputs()).value();
  // Drops the renderer's own creation lines, so the next take holds the star renderer's alone.
  machine.backend.take_trace();
  const StarRenderer sky = star_render::create_star_renderer(renderer.device, renderer.surface_config.format);
  EXPECT_EQ(sky.star_vertex_count, 4680u);
  // The disc buffer comes first because matches keep trace order. It holds 24 * 12 = 288 bytes, at
  // three floats per vertex. The stars need six vertices for each four-cornered square, so 780 * 6
  // = 4680 vertices and 4680 * 12 = 56160 bytes.
  EXPECT_THAT(lines_starting(machine.backend.take_trace(),
                             {"create_buffer \"fixed stars\"", "create_buffer \"dark sky disc vertices\""}),
              ElementsAre(HasSubstr("size=288"), HasSubstr("size=56160")));
  EXPECT_THAT(machine.errors, IsEmpty());
}

// A disc is eight triangles, and the third vertex of triangle k is read at k * 3 + 2. The rim
// radius is 512, as 512 * cos 45 is about 362.0387. The truncated table index moves one x value by
// about 0.035, and the test keeps that difference rather than the exact cosine.
TEST(StarRenderer, DiscRimsFollowTheTableSine) {
  const std::vector<Vec3> dark = star_render::disc_vertices(-16.0f, -1.0f);
  ASSERT_EQ(dark.size(), 24u);
  // Triangle 2 ends at -45 degrees, triangle 4 at 45: the cosine index of -45 truncates to 8191.
  EXPECT_FLOAT_EQ(dark[2 * 3 + 2].x, -362.00397f);
  EXPECT_FLOAT_EQ(dark[2 * 3 + 2].z, -362.03867f);
  // The first argument is the height of the disc and the second a factor on x. With -1 the rim is
  // mirrored, so the same vertex has x = -362.03867 here and +362.03867 in the upper disc.
  EXPECT_FLOAT_EQ(dark[4 * 3 + 2].x, -362.03867f);
  EXPECT_FLOAT_EQ(dark[4 * 3 + 2].z, 362.03867f);
  EXPECT_EQ(dark[0].y, -16.0f);
  const std::vector<Vec3> top = star_render::disc_vertices(16.0f, 1.0f);
  EXPECT_FLOAT_EQ(top[4 * 3 + 2].x, 362.03867f);
  EXPECT_EQ(top[0].y, 16.0f);
}

// Checks which parts are drawn and in what order: top disc, stars, dark disc. Both discs use the
// pipeline labelled "dark sky disc", so the draw list alone cannot tell them apart. With fog, the
// fog colour replaces the sky colour as the clear value; with nothing to draw, the pass still
// clears and stores the target.
TEST(StarRenderer, CelestialPassByState) {
  struct Case {
    const char* name;
    TopSkyState top;
    std::optional<StarState> stars;
    bool dark;
    const char* clear;
    std::vector<std::string> draws;
  };
  const std::vector<Case> cases{
      {"top sky off", TopSkyState::off(), std::nullopt, false, "clear(0.25, 0.5, 0.75, 1)", {}},
      {"top sky with fog",
       TopSkyState::with_fog({0.5f, 0.25f, 0.125f}, 64),
       std::nullopt,
       false,
       "clear(0.5, 0.25, 0.125, 1)",
       {"set_pipeline \"dark sky disc\"", "draw 0..24 0..1"}},
      {"stars and dark disc",
       TopSkyState::without_fog(),
       StarState{30, 0.5f},
       true,
       "clear(0.25, 0.5, 0.75, 1)",
       {"set_pipeline \"dark sky disc\"", "draw 0..24 0..1", "set_pipeline \"stars\"", "draw 0..4680 0..1",
        "set_pipeline \"dark sky disc\"", "draw 0..24 0..1"}},
      {"stars of brightness 0", TopSkyState::off(), StarState{30, 0.0f}, false, "clear(0.25, 0.5, 0.75, 1)", {}},
  };
  for (const Case& c : cases) {
    SkyRig rig;
    rig.sky.top_sky = c.top;
    rig.sky.stars = c.stars;
    rig.sky.dark_disc_shown = c.dark;
    // Removes the lines from building the rig, so the counts below belong to this pass.
    rig.machine.backend.take_trace();
    const std::vector<std::string> trace = rig.celestial_pass({0.25f, 0.5f, 0.75f});
    EXPECT_THAT(lines_starting(trace, {"begin_render_pass"}),
                ElementsAre(std::string("begin_render_pass \"celestial pass\" color=\"celestial color\" ") + c.clear +
                            " store"))
        << c.name;
    EXPECT_EQ(lines_starting(trace, {"set_pipeline", "draw"}), c.draws) << c.name;
    // Stars of brightness 0 are treated like absent ones: neither a draw nor an upload.
    const bool star_write = c.stars && c.stars->brightness > 0;
    EXPECT_EQ(lines_starting(trace, {"write_buffer \"star transform\""}).size(), star_write ? 1u : 0u) << c.name;
    EXPECT_EQ(lines_starting(trace, {"write_buffer \"top sky transform and fog\""}).size(),
              c.top.kind == TopSkyState::Kind::Off ? 0u : 1u)
        << c.name;
    EXPECT_THAT(rig.machine.errors, IsEmpty()) << c.name;
  }
}

TEST(StarRenderer, UniformsAreWrittenOnlyWhenTheyChange) {
  SkyRig rig;
  rig.sky.top_sky = TopSkyState::without_fog();
  rig.sky.stars = StarState{10, 1};
  rig.sky.dark_disc_shown = true;
  // One write each for the top sky, the stars and the dark disc. The trace was not emptied after
  // the rig was built, so the count of 3 also means that creation records no buffer write.
  EXPECT_EQ(lines_starting(rig.celestial_pass({0.1f, 0.2f, 0.3f}), {"write_buffer"}).size(), 3u);
  EXPECT_THAT(lines_starting(rig.celestial_pass({0.1f, 0.2f, 0.3f}), {"write_buffer"}), IsEmpty());
  // Only the star angle changes, so the two disc uniforms must stay untouched.
  rig.sky.stars = StarState{11, 1};
  EXPECT_THAT(lines_starting(rig.celestial_pass({0.1f, 0.2f, 0.3f}), {"write_buffer"}),
              ElementsAre(HasSubstr("\"star transform\"")));
}

TEST(StarRenderer, ResizeRemakesTheTargetBeforeTheNextPass) {
  SkyRig rig;
  star_render::prepare_celestial_target(rig.sky, rig.renderer.device, 320, 180);
  const gpu::Texture first = rig.sky.target->texture;
  // Preparing again at the same size must keep the texture, so the call can be made before each
  // pass without a new allocation.
  star_render::prepare_celestial_target(rig.sky, rig.renderer.device, 320, 180);
  EXPECT_TRUE(same_object(first, rig.sky.target->texture));
  rig.machine.backend.take_trace();
  star_render::prepare_celestial_target(rig.sky, rig.renderer.device, 640, 360);
  EXPECT_THAT(lines_starting(rig.machine.backend.take_trace(), {"create_texture"}),
              ElementsAre(HasSubstr("\"celestial color\" 640x360x1 rgba8unorm")));
  EXPECT_EQ(rig.sky.target->width, 640u);
  EXPECT_THAT(rig.machine.errors, IsEmpty());
}

TEST(StarRendererDeathTest, DrawingWithoutAPreparedTargetStops) {
  // The threadsafe style runs the test binary again for the child process instead of continuing
  // from a fork, so the rig is built afresh there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SkyRig rig;
  const gpu::CommandEncoder encoder = rig.renderer.device.create_command_encoder("test");
  // No target was prepared, and drawing ends the process with a message containing this text
  // rather than returning an error.
  EXPECT_DEATH(draw_celestial_pass(rig.sky, encoder, {}, nullptr, nullptr), "prepared sky");
}

TEST(SunriseFan, AlphaFloorAndSide) {
  Machine machine;
  Renderer renderer = machine.renderer(machine.inputs()).value();
  SunriseFan fan = sunrise_render::create_sunrise_fan(renderer.device);
  fan.on = true;
  fan.sun_angle = 30;
  // The floor includes 0.001 itself. At or below it the fan counts as not drawn even though it is
  // on, and the update uploads nothing.
  for (const float alpha : {0.001f, 0.0f}) {
    fan.alpha = alpha;
    machine.backend.take_trace();
    fan.update(renderer.queue, Mat4::identity());
    EXPECT_THAT(machine.backend.take_trace(), IsEmpty()) << alpha;
    EXPECT_FALSE(fan.drawn());
  }
  fan.alpha = 0.5f;
  fan.update(renderer.queue, Mat4::identity());
  fan.update(renderer.queue, Mat4::identity());
  // Two equal updates give one write: the second finds its values unchanged.
  EXPECT_EQ(lines_starting(machine.backend.take_trace(), {"write_buffer"}).size(), 1u);

  // A negative table sine turns the fan to the other side; 0 and -0.0 keep it.
  const auto side = [](float angle) { return sunrise_render::fan_model(angle, 1).m[0][2]; };
  EXPECT_FLOAT_EQ(side(30), 1.0f);
  EXPECT_FLOAT_EQ(side(0), 1.0f);
  EXPECT_FLOAT_EQ(side(-0.0f), 1.0f);
  // The sine of 200 degrees is negative, so the entry flips to -1. The alpha is 1 in these calls,
  // which keeps scaling out of the compared entry.
  EXPECT_FLOAT_EQ(side(200), -1.0f);
  EXPECT_THAT(machine.errors, IsEmpty());
}

TEST(SunriseFan, RimDepthFollowsTheAlphaAndOnlyTheCentreIsOpaque) {
  const std::vector<SunriseVertex> v = sunrise_render::fan_vertices();
  ASSERT_EQ(v.size(), 48u);
  for (std::size_t i = 0; i < v.size(); ++i) {
    // The fan is a plain list of 16 triangles, 48 / 3, so the centre is repeated as the first
    // vertex of each. Weight 1 at the centre and 0 on the rim makes the colour fade outwards.
    if (i % 3 == 0) {
      EXPECT_EQ((std::array{v[i].x, v[i].y, v[i].z, v[i].weight}), (std::array{0.0f, 100.0f, 0.0f, 1.0f}));
    } else {
      EXPECT_EQ(v[i].weight, 0.0f);
    }
  }
  // Rim point of angle 0: (0, 120, -40); the fan's z axis is scaled by the alpha before turning.
  const Vec3 rim{v[1].x, v[1].y, v[1].z};
  EXPECT_FLOAT_EQ(rim.z, -40.0f);
  // The point keeps only the rim's z, as its height of 120 would hide the effect. Turning
  // preserves length, so the distance from the origin shows the scale alone: 40 * 1 = 40 and 40 *
  // 0.5 = 20.
  for (const auto& [alpha, reach] : {std::pair{1.0f, 40.0f}, {0.5f, 20.0f}}) {
    const Vec3 out = transform_point(sunrise_render::fan_model(30, alpha), {0, 0, rim.z});
    EXPECT_FLOAT_EQ(std::sqrt(dot(out, out)), reach) << alpha;
  }
}

TEST(CelestialBody, SpriteQuadCornersAndFailures) {
  const CelestialAtlas sun = sun_atlas();
  const auto quad = sun_render::celestial_sprite_quad(sun, sun.sprites[0]).value();
  // The Sun's corner A carries the sprite's top left, C its bottom right.
  const float near = 1.0f / 18.0f;
  const float far = 17.0f / 18.0f;
  EXPECT_EQ(quad[0], (CelestialVertex{-1, 0, -1, near, near}));
  EXPECT_EQ(quad[2], (CelestialVertex{1, 0, 1, far, far}));
  const CelestialAtlas moon = moon_atlas();
  const auto first = sun_render::celestial_sprite_quad(moon, moon.sprites[0]).value();
  // The Moon's corner A carries the bottom right of its sprite.
  EXPECT_EQ(first[0], (CelestialVertex{-1, 0, -1, 17.0f / 144.0f, far}));
  // The first moon sprite covers columns 1 to 17 of 144. Both axes run opposite to the Sun's, so
  // this corner has the smaller u and v.
  EXPECT_EQ(first[2], (CelestialVertex{1, 0, 1, 1.0f / 144.0f, near}));
  EXPECT_EQ(testing::error_of(sun_render::celestial_sprite_quad(sun, sky_passes_id("voxelmoor:other"))),
            "celestial sprite missing from atlas");
}

TEST(CelestialBody, CreationFailures) {
  Machine machine;
  Renderer renderer = machine.renderer(machine.inputs()).value();
  CelestialAtlas empty = sun_atlas();
  // A zero width is reported with the same message as an oversized atlas.
  empty.atlas.width = 0;
  EXPECT_EQ(testing::error_of(sun_render::create_sun_pass(renderer.device, renderer.queue, empty)),
            "sun atlas exceeds GPU limits");
  CelestialAtlas missing = sun_atlas();
  // One id without a sprite fails the whole creation, even though the id before it is present.
  missing.sprites.push_back(sky_passes_id("voxelmoor:other"));
  EXPECT_EQ(testing::error_of(sun_render::create_sun_pass(renderer.device, renderer.queue, missing)),
            "celestial sprite missing from atlas");
}

TEST(CelestialBody, MoonDrawsItsPhaseSprite) {
  SkyRig rig;
  CelestialBody moon = sun_render::create_sun_pass(rig.renderer.device, rig.renderer.queue, moon_atlas()).value();
  // All phases go into one buffer: 8 sprites * 6 vertices * 20 bytes = 960, a vertex being five
  // floats. The Moon is made by the same function as the Sun, hence the label.
  EXPECT_THAT(lines_starting(rig.machine.backend.take_trace(), {"create_buffer \"Sun quad\""}),
              ElementsAre(HasSubstr("size=960")));
  moon.visible = true;
  moon.sprite_index = 4;
  moon.brightness = 0;  // drawn all the same
  sun_render::update_celestial_body(moon, rig.renderer.queue, Mat4::identity());
  const std::vector<std::string> trace = rig.celestial_pass({}, nullptr, &moon);
  // Sprite 4 starts at vertex 4 * 6 = 24, so choosing a phase changes the draw range and not the
  // buffer.
  EXPECT_THAT(lines_starting(trace, {"draw"}), ElementsAre("draw 24..30 0..1"));
  moon.visible = false;
  EXPECT_THAT(lines_starting(rig.celestial_pass({}, nullptr, &moon), {"draw"}), IsEmpty());
  EXPECT_THAT(rig.machine.errors, IsEmpty());
}

TEST(CelestialBody, UpdateWritesOnChangeAndUploadsOnlyNewAnimationFrames) {
  for (const bool animated : {false, true}) {
    Machine machine;
    Renderer renderer = machine.renderer(machine.inputs()).value();
    CelestialBody sun = sun_render::create_sun_pass(renderer.device, renderer.queue, sun_atlas(animated)).value();
    machine.backend.take_trace();
    sun_render::update_celestial_body(sun, renderer.queue, Mat4::identity());
    EXPECT_THAT(machine.backend.take_trace(), IsEmpty()) << "invisible bodies are not updated";
    sun.visible = true;
    sun.angle = 45;
    sun.brightness = 1;
    std::vector<std::string> writes;
    // The first tick 0 writes the uniform, and its repeat writes nothing. Tick 1 brings the second
    // frame, which is uploaded once if the sprite is animated; a still sprite uploads nothing as
    // the tick advances. Frame 0 needs no upload here because creation came before the trace was
    // emptied.
    for (const std::uint64_t tick : {0, 0, 1, 1}) {
      sun.animation_tick = tick;
      sun_render::update_celestial_body(sun, renderer.queue, Mat4::identity());
      for (const std::string& line : lines_starting(machine.backend.take_trace(), {"write"})) writes.push_back(line);
    }
    if (animated) {
      EXPECT_THAT(writes,
                  ElementsAre(HasSubstr("\"Sun camera and color\""), HasSubstr("write_texture \"Sun sprite atlas\"")));
    } else {
      EXPECT_THAT(writes, ElementsAre(HasSubstr("\"Sun camera and color\"")));
    }
    EXPECT_THAT(machine.errors, IsEmpty());
  }
}

TEST(CelestialBody, ModelPlacesTheSquareAtDistance100) {
  const Mat4 m = sun_render::body_model(0, 30);
  // At angle 0 the body is straight above the viewer, 100 units up, and the corner (1, 0, 1) is
  // scaled to 30 on both flat axes. Their signs are left open by comparing absolute values.
  const Vec3 corner = transform_point(m, {1, 0, 1});
  EXPECT_NEAR(corner.y, 100.0f, 1e-4);
  EXPECT_NEAR(std::abs(corner.x), 30.0f, 1e-4);
  EXPECT_NEAR(std::abs(corner.z), 30.0f, 1e-4);
  // A quarter turn carries the centre from straight up to x = -100, which fixes the direction of
  // rotation.
  const Vec3 noon = transform_point(sun_render::body_model(90, 30), {0, 0, 0});
  EXPECT_NEAR(noon.x, -100.0f, 1e-4);
}

TEST(EndSky, CubeSamplerAndFailures) {
  const std::vector<CelestialVertex> cube = end_sky::cube_vertices();
  ASSERT_EQ(cube.size(), 36u);
  for (const CelestialVertex& v : cube) {
    // The largest coordinate being 100 puts the vertex on the surface of a cube with half side
    // 100.
    EXPECT_NEAR(std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}), 100.0f, 1e-3);
    // Texture coordinates run to 16, so with the repeating sampler the image is tiled 16 times
    // along each side of a face.
    EXPECT_TRUE((v.u == 0 || v.u == 16) && (v.v == 0 || v.v == 16));
  }
  // Faces 1 to 5 turn the floor onto the other five sides.
  std::set<std::pair<int, int>> sides;
  for (std::size_t f = 0; f < 6; ++f) {
    Vec3 c{};
    // Two triangles count the corners on their shared diagonal twice, but these lie opposite each
    // other, so the mean is still the face's centre. One axis is then near 100 or -100 and the
    // others near 0, and 50 separates them.
    for (int k = 0; k < 6; ++k) c = c + Vec3{cube[f * 6 + k].x, cube[f * 6 + k].y, cube[f * 6 + k].z} * (1.0f / 6);
    const int axis = std::abs(c.x) > 50 ? 0 : std::abs(c.y) > 50 ? 1 : 2;
    sides.insert({axis, (axis == 0 ? c.x : axis == 1 ? c.y : c.z) > 0 ? 1 : -1});
  }
  // The set drops duplicates, so six entries prove that no two faces lie on the same side.
  EXPECT_EQ(sides.size(), 6u);
  const gpu::SamplerDescriptor sharp = end_sky::sampler_descriptor(false, false);
  EXPECT_EQ(sharp.address_mode_u, gpu::AddressMode::Repeat);
  EXPECT_EQ(sharp.mag_filter, gpu::FilterMode::Nearest);
  const gpu::SamplerDescriptor soft = end_sky::sampler_descriptor(true, true);
  EXPECT_EQ(soft.address_mode_v, gpu::AddressMode::ClampToEdge);
  EXPECT_EQ(soft.min_filter, gpu::FilterMode::Linear);
  EXPECT_EQ(soft.address_mode_w, gpu::AddressMode::ClampToEdge);

  Machine machine;
  Renderer renderer = machine.renderer(machine.inputs()).value();
  // Tries both ends of the allowed size, a zero width and a height of 9000, which share one error
  // text.
  for (const auto& [w, h] : {std::pair{0u, 4u}, {4u, 9000u}}) {
    EndSkyTexture texture{RgbaImage::blank(w, h), false, false};
    EXPECT_EQ(
        testing::error_of(end_sky::create_end_sky_pass(renderer.device, renderer.queue, renderer.surface_config.format,
                                                       gpu::TextureFormat::Depth32Float, texture)),
        "End sky texture exceeds GPU limits");
  }
  EndSkyRenderer sky =
      end_sky::create_end_sky_pass(renderer.device, renderer.queue, renderer.surface_config.format,
                                   gpu::TextureFormat::Depth32Float, {RgbaImage::blank(4, 4), false, false})
          .value();
  // Creation may record uploads of its own, so they are dropped before the two equal updates, of
  // which one may write.
  machine.backend.take_trace();
  end_sky::update_end_sky(sky, renderer.queue, Mat4::identity(), {0.1f, 0.2f, 0.3f});
  end_sky::update_end_sky(sky, renderer.queue, Mat4::identity(), {0.1f, 0.2f, 0.3f});
  EXPECT_EQ(lines_starting(machine.backend.take_trace(), {"write_buffer"}).size(), 1u);
  EXPECT_THAT(machine.errors, IsEmpty());
}

}  // namespace
}  // namespace loam
