/*
 * Draws each sky, weather and overlay pass into a 64x32 texture on lavapipe, copies the texels
 * back and compares a few of them with values worked out from the blending. A test calls create()
 * first, because target(), read(), pass() and with_encoder() all go through the renderer it
 * builds. A test then makes the pass under test, draws it into a fresh target and reads that
 * target. Teardown also requires an empty validation log, so a test can fail on a validation
 * message even when its pixels agree.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "render/world/end_sky.h"
#include "render/world/fire_overlay.h"
#include "render/world/graphics_backend.h"
#include "render/world/star_render.h"
#include "render/world/tests/gpu/lavapipe_factory.h"
#include "render/world/tests/gpu/texture_readback.h"
#include "render/world/weather_gpu.h"
#include "testing/fake_window.h"

namespace loam {
namespace {

using ::testing::IsEmpty;

// Limit that read() hands to the poll for its copy. Lavapipe rasterises on the CPU, so the wait
// covers the drawing submitted before the copy as well.
constexpr gpu::Timeout kSkyOverlaysGpuWait = std::chrono::seconds(30);

// The sky, weather and overlay passes on lavapipe, drawn into targets of the surface format and
// read back.
class SkyPassesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The renderer goes before the log is read, so that messages raised while its objects are
    // released are checked too.
    renderer.reset();
    EXPECT_THAT(log.take(), IsEmpty());
  }

  // Builds a renderer whose surface offers exactly one format, and may be called again in one test
  // to change it. The plain Unorm default stores shader output without sRGB encoding, so 0.5 reads
  // back as 128 and the expected values can be written as linear bytes.
  void create(gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm) {
    renderer.reset();
    // The same 64x32 is written out in target() and pass(); the three have to change together.
    loop.initial_size = {64, 32};
    loop.gpu_surface = gpu::OffscreenSurfaceDescriptor{.formats = {format}};
    RendererInputs inputs;
    inputs.window = loop.create_window({}).value();
    inputs.block_atlas = RgbaImage::blank(4, 4);
    ::testing::internal::CaptureStderr();
    Result<Renderer> created = create_renderer_for_backend(gpu::Backend::Vulkan, inputs, factory);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(created) << created.error().to_string();
    renderer.emplace(std::move(*created));
  }

  // The format the renderer settled on. Passes are built for it and target() uses it, since a
  // pipeline can only draw into an attachment of its own format.
  gpu::TextureFormat format() const { return renderer->surface_config.format; }

  // Each call gives a new texture. RenderAttachment is needed by the passes and CopySrc by the
  // copy in read().
  gpu::Texture target() const {
    return renderer->device.create_texture({.label = "test target",
                                            .size = {64, 32, 1},
                                            .format = format(),
                                            .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
  }

  // At 64 texels a row is 64 * 4 = 256 bytes, exactly the copy alignment, so these targets are
  // read without row padding.
  RgbaImage read(const gpu::Texture& texture) const {
    return testing::read_texture(renderer->device, renderer->queue, texture, kSkyOverlaysGpuWait);
  }

  // One pass over `texture` cleared to `clear`, with a depth buffer cleared to 1.
  void pass(const gpu::Texture& texture, gpu::Color clear, const std::function<void(const gpu::RenderPass&)>& draw) {
    const gpu::CommandEncoder encoder = renderer->device.create_command_encoder("test encoder");
    gpu::RenderPassDescriptor d{"test pass", {{.view = texture.create_view(), .clear_value = clear}}, std::nullopt};
    // Colour and depth attachments of one pass must be the same size. The depth buffer is made
    // anew here, so no depth carries over from one pass to the next.
    const DepthBuffer depth = create_depth_buffer(renderer->device, 64, 32);
    d.depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = depth.view};
    const gpu::RenderPass p = encoder.begin_render_pass(d);
    draw(p);
    // The pass has to end before finish(), as an encoder with an open pass cannot be finished.
    p.end();
    renderer->queue.submit({encoder.finish()});
  }

  void with_encoder(const std::function<void(const gpu::CommandEncoder&)>& record) {
    const gpu::CommandEncoder encoder = renderer->device.create_command_encoder("test encoder");
    record(encoder);
    renderer->queue.submit({encoder.finish()});
  }

  // Puts ones at indices 0, 5, 10 and 15, the diagonal of a 4x4 matrix, and leaves the last four
  // floats zero. Vertex positions then act directly as clip coordinates. It writes through the
  // renderer's queue, so create() must have run.
  void identity_camera() const {
    std::array<float, 20> values{};
    for (int i = 0; i < 4; ++i) values[i * 5] = 1.0f;
    renderer->queue.write_buffer(renderer->camera_buffer, 0,
                                 {reinterpret_cast<const std::uint8_t*>(values.data()), sizeof(values)});
  }

  // Declared ahead of the factory because the factory is built from it; members are initialised in
  // this order and destroyed in reverse.
  testing::ValidationLog log;
  gpu::InstanceFactory factory = testing::lavapipe_factory(log);
  testing::FakeEventLoop loop;
  std::optional<Renderer> renderer;
};

// Points at the first of a texel's four bytes, with rows packed: (32, 16) in a 64-wide image is
// byte (16 * 64 + 32) * 4 = 4224. The coordinates must lie inside the image, and the pointer lasts
// only as long as the image's pixels.
const std::uint8_t* at(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  return &image.pixels[(std::size_t{y} * image.width + x) * 4];
}

// Looking straight down the cube's -y face from inside: the whole view shows the floor texture.
Mat4 look_down() {
  // The rows written here are matrix columns. A point (x, -100, z) gets w = 1 and lands at (x /
  // 100, z / 100) with depth 0.1 + 0.5 = 0.6. Because w is -0.01y, a cube floor at y = -h spans -1
  // to 1 whatever h is, and points above the eye get a negative w and are clipped.
  Mat4 m;
  m.m[0] = {0.01f, 0, 0, 0};
  m.m[1] = {0, 0, -0.001f, -0.01f};
  m.m[2] = {0, 0.01f, 0, 0};
  m.m[3] = {0, 0, 0.5f, 0};
  return m;
}

// A one-texel white texture makes every pixel of the floor alike, so only its alpha decides the
// result: opaque white is darkened to 40, and alpha 0 leaves the background colour of 128.
TEST_F(SkyPassesTest, EndSkyDarkensOpaqueTexelsAndShowsTheBackgroundThroughClearOnes) {
  create();
  for (const auto& [alpha, expected] : {std::pair{255, 40}, {0, 128}}) {
    EndSkyTexture texture{RgbaImage{1, 1, {255, 255, 255, static_cast<std::uint8_t>(alpha)}}, false, false};
    EndSkyRenderer sky = end_sky::create_end_sky_pass(renderer->device, renderer->queue, format(),
                                                      gpu::TextureFormat::Depth32Float, texture)
                             .value();
    end_sky::update_end_sky(sky, renderer->queue, look_down(), {128.0f / 255, 128.0f / 255, 128.0f / 255});
    const gpu::Texture t = target();
    // The target is cleared to blue, so an undrawn pixel would read 0 in red and 255 in blue.
    // Checking both channels against one grey value shows that the pass replaced the clear colour.
    pass(t, {0, 0, 1, 1}, [&](const gpu::RenderPass& p) { draw_end_sky(sky, p); });
    const RgbaImage image = read(t);
    EXPECT_NEAR(at(image, 32, 16)[0], expected, 1) << "alpha " << alpha;
    EXPECT_NEAR(at(image, 32, 16)[2], expected, 1) << "alpha " << alpha;
  }
}

// The atlas is white and the target black, so the red byte of a covered pixel equals the alpha the
// flame was blended with.
TEST_F(SkyPassesTest, FireTexelsAreDrawnAtAlpha229) {
  create();
  // The sprite takes the middle 2x2 texels of a 4x4 atlas. The atlas bytes are all 255, so the
  // sprite's own blank image would show as a darker result if it were sampled instead.
  std::map<ResourceId, AtlasSprite> sprites;
  AtlasSprite sprite;
  sprite.x = 1;
  sprite.y = 1;
  sprite.width = 2;
  sprite.height = 2;
  sprite.frames = {{0, 1}};
  sprite.image = Shared<RgbaImage>::make(RgbaImage::blank(2, 2));
  const ResourceId id = ResourceId::parse("voxelmoor:block/fire_1").value();
  sprites.emplace(id, std::move(sprite));
  FireSprite fire{Atlas(std::vector<std::uint8_t>(4 * 4 * 4, 255), 4, 4, std::move(sprites)), id};
  FireOverlay overlay =
      fire_overlay::create_fire_overlay_pass(renderer->device, renderer->queue, format(), std::move(fire)).value();
  overlay.input = 0;
  // Flat onto the screen at depth 0.5.
  Mat4 projection;
  projection.m[0] = {1, 0, 0, 0};
  projection.m[1] = {0, 1, 0, 0};
  projection.m[3] = {0, 0, 0.5f, 1};
  const gpu::Texture t = target();
  // A pass that draws nothing just clears the target to black. The overlay is then recorded on an
  // encoder of its own and blends over what is already there.
  pass(t, {0, 0, 0, 1}, [](const gpu::RenderPass&) {});
  with_encoder([&](const gpu::CommandEncoder& e) {
    draw_fire_overlay_pass(overlay, renderer->queue, e, t.create_view(), projection);
  });
  const RgbaImage image = read(t);
  // Pixel (41, 20) is at about (0.30, -0.28) in clip space, right of and below the centre; (2, 2)
  // is near the top left corner, at about (-0.92, 0.84).
  EXPECT_NEAR(at(image, 41, 20)[0], 229, 1) << "inside the right flame";
  EXPECT_EQ(at(image, 2, 2)[0], 0) << "above the flames";
}

// White over black again makes the stored byte a direct reading of the overlay's strength.
TEST_F(SkyPassesTest, UnderwaterOverlayAddsAtMost25Of255) {
  create();
  UnderwaterOverlay overlay =
      fire_overlay::create_underwater_overlay(renderer->device, renderer->queue, format(),
                                              std::vector<std::uint8_t>{255, 255, 255, 255}, 1, 1)
          .value();
  overlay.input = UnderwaterInput{0, 0, 7.0f};
  const gpu::Texture t = target();
  pass(t, {0, 0, 0, 1}, [](const gpu::RenderPass&) {});
  with_encoder([&](const gpu::CommandEncoder& e) {
    draw_underwater_overlay_pass(overlay, renderer->queue, e, t.create_view());
  });
  const RgbaImage image = read(t);
  // Two opposite corners and an inner pixel, so an overlay that missed part of the screen would be
  // noticed. Blue only has an upper bound here.
  for (const auto& [x, y] : {std::pair{0u, 0u}, {63u, 31u}, {30u, 10u}}) {
    EXPECT_NEAR(at(image, x, y)[0], 25, 1);
    EXPECT_LE(at(image, x, y)[2], 26);
  }
}

// Texel alpha and vertex opacity multiply. At opacity 0.15 the product is 128 / 255 * 0.15 =
// 0.075, which plain blending would show as about 19, yet the pixel must stay exactly 0: such
// texels are dropped. At opacity 1 the product is 0.5 and white gives 128.
TEST_F(SkyPassesTest, FaintWeatherTexelsLeaveNoTrace) {
  create();
  identity_camera();
  WeatherRecord weather = weather_gpu::create_weather_sampler(
                              renderer->device, renderer->queue, renderer->terrain_layout, renderer->camera_buffer,
                              RgbaImage{1, 1, {255, 255, 255, 128}}, RgbaImage{1, 1, {255, 255, 255, 128}})
                              .value();
  const gpu::RenderPipeline pipeline = weather_gpu::create_weather_pipeline(
      renderer->device, renderer->terrain_lightmap_pipeline_layout, format(), gpu::TextureFormat::Depth32Float);
  for (const auto& [opacity, drawn] : {std::pair{0.15f, false}, {1.0f, true}}) {
    std::vector<WeatherVertex> quad;
    // Two triangles that cover clip space from -1 to 1, so the centre pixel is inside the quad.
    for (const auto& [x, y] :
         {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
      quad.push_back({x, y, 0.5f, 0.5f, 0.5f, opacity, 0});
    }
    // Only the first of the two vertex lists is filled. The vertices have to be built before the
    // pass that draws them is recorded.
    ASSERT_TRUE(weather_gpu::build_weather_vertices(weather, renderer->device, renderer->queue, quad, {}));
    const gpu::Texture t = target();
    pass(t, {0, 0, 0, 1}, [&](const gpu::RenderPass& p) {
      draw_weather(weather, p, pipeline, renderer->lightmap_bind_group, renderer->fog_bind_group);
    });
    const RgbaImage image = read(t);
    if (drawn) {
      EXPECT_NEAR(at(image, 32, 16)[0], 128, 2) << opacity;
    } else {
      EXPECT_EQ(at(image, 32, 16)[0], 0) << opacity;
    }
  }
}

// The copy back returns stored bytes without conversion. An sRGB target encodes on write, turning
// linear 0.5 into 188, so equal bytes on both surfaces mean that the composite makes up for the
// encoding.
TEST_F(SkyPassesTest, CompositeStoresTheSameBytesOnSrgbAndUnormSurfaces) {
  std::vector<std::array<std::uint8_t, 4>> stored;
  for (const gpu::TextureFormat surface : {gpu::TextureFormat::Rgba8Unorm, gpu::TextureFormat::Rgba8UnormSrgb}) {
    create(surface);
    StarRenderer sky = star_render::create_star_renderer(renderer->device, format());
    // The celestial target must exist before draw_celestial_pass fills it, and must be filled
    // before draw_prepared_sky copies it to the surface format.
    star_render::prepare_celestial_target(sky, renderer->device, 64, 32);
    with_encoder([&](const gpu::CommandEncoder& e) {
      draw_celestial_pass(sky, e, {0.5f, 0.25f, 0.75f}, nullptr, nullptr);
    });
    const gpu::Texture t = target();
    pass(t, {0, 0, 0, 1}, [&](const gpu::RenderPass& p) { draw_prepared_sky(sky, p); });
    const RgbaImage image = read(t);
    stored.push_back({at(image, 10, 10)[0], at(image, 10, 10)[1], at(image, 10, 10)[2], at(image, 10, 10)[3]});
    renderer.reset();
  }
  ASSERT_EQ(stored.size(), 2u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(stored[0][i], stored[1][i], 1) << i;
  // Equality alone would accept two equally wrong results, so the bytes are pinned as well: 0.5 *
  // 255 rounds to 128 and 0.25 * 255 to 64.
  EXPECT_NEAR(stored[0][0], 128, 1);
  EXPECT_NEAR(stored[0][1], 64, 1);
}

}  // namespace
}  // namespace loam
