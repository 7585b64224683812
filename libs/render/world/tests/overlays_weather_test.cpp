/*
 * Checks the fire and underwater overlays and the rain and snow geometry, both as computed numbers
 * and as recorded GPU calls. A shared rig owns a machine, a renderer and a colour target, and
 * returns the calls that one draw adds to the trace. The overlays keep their input and last
 * written state between draws, and the weather record keeps its buffer and counts. Many tests are
 * therefore sequences in which each step depends on the one before.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "recording_machine.h"
#include "render/world/fire_overlay.h"
#include "render/world/renderer.h"
#include "render/world/weather_gpu.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using render_testing::lines_starting;
using render_testing::Machine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

ResourceId overlays_weather_id(std::string_view text) { return ResourceId::parse(text).value(); }

// A fire sprite of 16 x 16 inside a one-pixel border of an 18 x 18 atlas.
FireSprite fire_sprite(std::optional<ResourceId> sprite_id = std::nullopt) {
  const ResourceId fire = overlays_weather_id("voxelmoor:block/fire_1");
  std::map<ResourceId, AtlasSprite> sprites;
  AtlasSprite sprite;
  sprite.x = 1;
  sprite.y = 1;
  sprite.width = 16;
  sprite.height = 16;
  // A single frame makes the sprite a still one, which the test on repeated uploads relies on.
  sprite.frames = {{0, 1}};
  sprite.image = Shared<RgbaImage>::make(RgbaImage::blank(16, 16));
  sprites.emplace(fire, std::move(sprite));
  // An id passed by the caller changes only the name to look up, not the atlas, so any name other
  // than fire_1 gives a sprite that cannot be found.
  return {Atlas(std::vector<std::uint8_t>(18 * 18 * 4, 255), 18, 18, std::move(sprites)), sprite_id.value_or(fire)};
}

// Members are initialised in the order they are declared, and each initialiser uses the one before
// it: the machine makes the renderer, whose device makes the target.
struct Rig {
  Machine machine;
  Renderer renderer = machine.renderer(machine.inputs({64, 32})).value();
  gpu::Texture target = renderer.device.create_texture({.label = "world",
                                                        .size = {64, 32, 1},
                                                        .format = renderer.surface_config.format,
                                                        .usage = gpu::TextureUsage::RenderAttachment});

  // Clears the trace first, so the result holds just the calls made by the callback and the
  // creation of the encoder. Nothing is finished or submitted; the calls are traced as they are
  // recorded.
  std::vector<std::string> record(const std::function<void(const gpu::CommandEncoder&)>& draw) {
    machine.backend.take_trace();
    const gpu::CommandEncoder encoder = renderer.device.create_command_encoder("test");
    draw(encoder);
    return machine.backend.take_trace();
  }
};

TEST(FireOverlay, QuadsAreTheTwoTurnedFlames) {
  // The arguments are left, top, right and bottom in texture space: u runs from 0.1 to 0.3 and v
  // from 0.2 to 0.4.
  const std::vector<CelestialVertex> v = fire_overlay::fire_quads(0.1f, 0.2f, 0.3f, 0.4f);
  ASSERT_EQ(v.size(), 12u);
  // Positions pass through a rotation and need a tolerance; u and v are handed on unchanged and
  // must match exactly.
  const auto near = [](const CelestialVertex& a, std::array<float, 5> b) {
    return std::abs(a.x - b[0]) < 1e-5f && std::abs(a.y - b[1]) < 1e-5f && std::abs(a.z - b[2]) < 1e-5f &&
           a.u == b[3] && a.v == b[4];
  };
  // Corners a, b, c, a, c, d of each flame; the sprite mirrored left to right.
  EXPECT_TRUE(near(v[0], {-0.16558f, -0.8f, -0.579228f, 0.3f, 0.4f}));
  EXPECT_TRUE(near(v[1], {0.819228f, -0.8f, -0.40558f, 0.1f, 0.4f}));
  EXPECT_TRUE(near(v[2], {0.819228f, 0.2f, -0.40558f, 0.1f, 0.2f}));
  EXPECT_TRUE(near(v[5], {-0.16558f, 0.2f, -0.579228f, 0.3f, 0.2f}));
  // The second flame mirrors the first in x, so this x is the negative of v[1]'s. Its u is not
  // swapped: 0.3 is again on the left.
  EXPECT_TRUE(near(v[6], {-0.819228f, -0.8f, -0.40558f, 0.3f, 0.4f}));
  EXPECT_TRUE(near(v[7], {0.16558f, -0.8f, -0.579228f, 0.1f, 0.4f}));
  EXPECT_TRUE(near(v[11], {-0.819228f, 0.2f, -0.40558f, 0.3f, 0.2f}));
}

TEST(FireOverlay, CreationFailures) {
  Rig rig;
  const auto create = [&](FireSprite sprite) {
    return testing::error_of(fire_overlay::create_fire_overlay_pass(
        rig.renderer.device, rig.renderer.queue, rig.renderer.surface_config.format, std::move(sprite)));
  };
  FireSprite empty = fire_sprite();
  // A zero side is reported with the same text as a side that is too large.
  empty.atlas.height = 0;
  EXPECT_EQ(create(std::move(empty)), "fire atlas exceeds GPU limits");
  FireSprite huge = fire_sprite();
  huge.atlas.width = 9000;
  EXPECT_EQ(create(std::move(huge)), "fire atlas exceeds GPU limits");
  // The atlas holds fire_1 alone, so its size passes and the lookup fails.
  EXPECT_EQ(create(fire_sprite(overlays_weather_id("voxelmoor:block/fire_0"))), "missing fire sprite");
  EXPECT_EQ(testing::error_of(fire_overlay::create_underwater_overlay(rig.renderer.device, rig.renderer.queue,
                                                                      rig.renderer.surface_config.format,
                                                                      std::vector<std::uint8_t>(4), 9000, 1)),
            "underwater texture exceeds GPU limits");
}

TEST(FireOverlay, DrawsOnlyWithInputAndWritesTheProjectionOnce) {
  Rig rig;
  FireOverlay fire = fire_overlay::create_fire_overlay_pass(rig.renderer.device, rig.renderer.queue,
                                                            rig.renderer.surface_config.format, fire_sprite())
                         .value();
  const auto draw = [&](const Mat4& projection) {
    return rig.record([&](const gpu::CommandEncoder& e) {
      draw_fire_overlay_pass(fire, rig.renderer.queue, e, rig.target.create_view(), projection);
    });
  };
  // Without input no pass is begun and the projection is not written either, so the first real
  // draw still has to write it.
  EXPECT_THAT(lines_starting(draw(Mat4::identity()), {"begin_render_pass", "write"}), IsEmpty());
  fire.input = 7;
  // The 64 bytes are a matrix of 16 floats, and 12 vertices are the two flames. The pass loads the
  // colour target instead of clearing it, which keeps the world picture underneath.
  EXPECT_THAT(lines_starting(draw(Mat4::identity()), {"begin_render_pass", "write", "draw"}),
              ElementsAre("write_buffer \"fire overlay projection\" offset=0 size=64",
                          "begin_render_pass \"fire overlay pass\" color=\"world\" load store", "draw 0..12 0..1"));
  // A still sprite is never uploaded again.
  fire.input = 8;
  EXPECT_THAT(lines_starting(draw(Mat4::identity()), {"write"}), IsEmpty());
  // The last written projection is remembered, and a different matrix causes one new write.
  EXPECT_THAT(lines_starting(draw(Mat4::translation({0, 1, 0})), {"write"}), ElementsAre(HasSubstr("projection")));
  EXPECT_THAT(rig.machine.errors, IsEmpty());
}

TEST(UnderwaterOverlay, StateTilesShiftsAndQuantisesTheBrightness) {
  // Turning by 64 degrees moves the texture by exactly one width; the tiling of four comes from
  // the vertex shader, so only the offsets live here.
  const auto at = [](float yaw, float pitch, float brightness) {
    return fire_overlay::underwater_state({yaw, pitch, brightness});
  };
  // Yaw counts negatively and pitch positively, each divided by 64.
  EXPECT_EQ(at(64, 0, 1)[0] - at(0, 0, 1)[0], -1.0f);
  EXPECT_EQ(at(0, 64, 1)[1], 1.0f);
  struct Case {
    float brightness;
    float q;
  };
  // Brightness is clamped to 0..1, NaN counts as 0, and the result is rounded down to a step of
  // 1/255: 0.5 * 255 = 127.5 becomes 127.
  for (const Case c : {Case{1, 1}, Case{2, 1}, Case{0, 0}, Case{-1, 0},
                       Case{std::numeric_limits<float>::quiet_NaN(), 0}, Case{0.5f, 127.0f / 255.0f}}) {
    const std::array<float, 4> state = at(0, 0, c.brightness);
    EXPECT_EQ(state[2], c.q) << c.brightness;
    EXPECT_EQ(state[3], 0.09803922f) << "25/255";
  }
}

TEST(UnderwaterOverlay, DrawsOnlyWithInputAndWritesOnChange) {
  Rig rig;
  // Two by two pixels of four bytes make the 16 bytes passed in.
  UnderwaterOverlay overlay = fire_overlay::create_underwater_overlay(rig.renderer.device, rig.renderer.queue,
                                                                      rig.renderer.surface_config.format,
                                                                      std::vector<std::uint8_t>(16, 255), 2, 2)
                                  .value();
  const auto draw = [&] {
    return rig.record([&](const gpu::CommandEncoder& e) {
      draw_underwater_overlay_pass(overlay, rig.renderer.queue, e, rig.target.create_view());
    });
  };
  EXPECT_THAT(lines_starting(draw(), {"write", "begin_render_pass", "draw"}), IsEmpty());
  // The first input writes the whole state, four floats or 16 bytes, before the pass begins.
  overlay.input = UnderwaterInput{10, 20, 0.5f};
  EXPECT_THAT(
      lines_starting(draw(), {"write", "begin_render_pass", "draw"}),
      ElementsAre("write_buffer \"underwater overlay state\" offset=0 size=16",
                  "begin_render_pass \"underwater overlay pass\" color=\"world\" load store", "draw 0..3 0..1"));
  // The brightness moves in steps of 1/255; a change within one step writes nothing.
  overlay.input->brightness = 0.5001f;
  EXPECT_THAT(lines_starting(draw(), {"write"}), IsEmpty());
  EXPECT_THAT(rig.machine.errors, IsEmpty());
}

// The contents stay at their defaults, since the tests look at counts, offsets and sizes alone.
std::vector<WeatherVertex> vertices(std::size_t n) { return std::vector<WeatherVertex>(n); }

// The base class is built first, so the renderer is ready when these initialisers take its layouts
// and buffers.
struct WeatherRig : Rig {
  WeatherRecord weather =
      weather_gpu::create_weather_sampler(renderer.device, renderer.queue, renderer.terrain_layout,
                                          renderer.camera_buffer, RgbaImage::blank(4, 4), RgbaImage::blank(4, 4))
          .value();
  // The colour and depth formats have to match the attachments of the pass in which the pipeline
  // is used.
  gpu::RenderPipeline pipeline =
      weather_gpu::create_weather_pipeline(renderer.device, renderer.terrain_lightmap_pipeline_layout,
                                           renderer.surface_config.format, gpu::TextureFormat::Depth32Float);

  std::vector<std::string> draws() {
    return lines_starting(
        record([&](const gpu::CommandEncoder& e) {
          gpu::RenderPassDescriptor d{"terrain pass", {{.view = target.create_view()}}, std::nullopt};
          // The pipeline is made with a depth format, so the pass needs a depth attachment as
          // well.
          d.depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = renderer.depth_buffer.view};
          // Weather is drawn into a pass that the caller opens and ends, unlike the overlays,
          // which begin their own.
          const gpu::RenderPass pass = e.begin_render_pass(d);
          draw_weather(weather, pass, pipeline, renderer.lightmap_bind_group, renderer.fog_bind_group);
          pass.end();
        }),
        {"set_bind_group 0", "draw"});
  }
};

TEST(WeatherGpu, BufferGrowsInPowersOfTwoAndDrawsRainThenSnow) {
  WeatherRig rig;
  rig.machine.backend.take_trace();
  // A vertex takes 28 bytes. Rain fills 600 * 28 = 16800 bytes, snow follows directly with 400 *
  // 28 = 11200, and the total of 28000 is rounded up to 32768.
  ASSERT_TRUE(weather_gpu::build_weather_vertices(rig.weather, rig.renderer.device, rig.renderer.queue, vertices(600),
                                                  vertices(400)));
  EXPECT_THAT(lines_starting(rig.machine.backend.take_trace(), {"create_buffer", "write_buffer"}),
              ElementsAre(HasSubstr("\"weather vertices\" size=32768 usage=copy-dst|vertex"),
                          "write_buffer \"weather vertices\" offset=0 size=16800",
                          "write_buffer \"weather vertices\" offset=16800 size=11200"));
  // Snow starts at vertex 600, matching byte offset 16800. Each kind sets bind group 0 again
  // before its draw.
  EXPECT_THAT(rig.draws(), ElementsAre("set_bind_group 0 \"weather texture binding\"", "draw 0..600 0..1",
                                       "set_bind_group 0 \"weather texture binding\"", "draw 600..1000 0..1"));
  // 1100 * 28 = 30800 bytes still fit in the 32768 already there.
  ASSERT_TRUE(
      weather_gpu::build_weather_vertices(rig.weather, rig.renderer.device, rig.renderer.queue, vertices(1100), {}));
  EXPECT_THAT(lines_starting(rig.machine.backend.take_trace(), {"create_buffer"}), IsEmpty());
  // Only snow: one draw from the start of the buffer.
  ASSERT_TRUE(
      weather_gpu::build_weather_vertices(rig.weather, rig.renderer.device, rig.renderer.queue, {}, vertices(30)));
  EXPECT_THAT(rig.draws(), ElementsAre("set_bind_group 0 \"weather texture binding\"", "draw 0..30 0..1"));
  // Nothing after a rainy frame: the buffer stays, nothing is written or drawn.
  const gpu::Buffer kept = rig.weather.vertices;
  rig.machine.backend.take_trace();
  ASSERT_TRUE(weather_gpu::build_weather_vertices(rig.weather, rig.renderer.device, rig.renderer.queue, {}, {}));
  EXPECT_THAT(lines_starting(rig.machine.backend.take_trace(), {"create_buffer", "write_buffer"}), IsEmpty());
  EXPECT_TRUE(same_object(kept, rig.weather.vertices));
  EXPECT_THAT(rig.draws(), IsEmpty());
  EXPECT_THAT(rig.machine.errors, IsEmpty());
}

TEST(WeatherGpu, OversizedGeometryFailsAndDrawsNothingFromTheOldBuffer) {
  Machine machine;
  Renderer renderer = machine.renderer(machine.inputs()).value();
  const std::optional<gpu::Adapter> adapter = renderer.instance.request_adapter({});
  ASSERT_TRUE(adapter);
  gpu::Limits limits;
  // 30 vertices take 840 bytes and round up to exactly 1024, the largest buffer this device
  // allows. 40 vertices take 1120 and cannot fit.
  limits.max_buffer_size = 1024;
  const gpu::Device small = adapter->request_device({.label = "small", .required_limits = limits}).value();
  // A default record is enough here, as building vertices does not need the textures or bind
  // groups.
  WeatherRecord weather;
  ASSERT_TRUE(weather_gpu::build_weather_vertices(weather, small, small.queue(), vertices(30), {}));
  EXPECT_EQ(weather.capacity, 1024u);
  EXPECT_EQ(
      testing::error_of(weather_gpu::build_weather_vertices(weather, small, small.queue(), vertices(30), vertices(10))),
      "weather buffer exceeds GPU limits");
  // The old buffer still holds 30 rain vertices from the first build. Zero counts keep them from
  // being drawn, while the capacity goes on describing the buffer that was kept.
  EXPECT_EQ(weather.rain_count + weather.snow_count, 0u);
  EXPECT_EQ(weather.capacity, 1024u);
}

TEST(WeatherGpu, OversizedTextureFails) {
  Rig rig;
  // The first image is within the limit, so the error has to come from the second.
  EXPECT_EQ(testing::error_of(weather_gpu::create_weather_sampler(
                rig.renderer.device, rig.renderer.queue, rig.renderer.terrain_layout, rig.renderer.camera_buffer,
                RgbaImage::blank(4, 4), RgbaImage::blank(9000, 1))),
            "weather texture exceeds GPU limits");
}

}  // namespace
}  // namespace loam
