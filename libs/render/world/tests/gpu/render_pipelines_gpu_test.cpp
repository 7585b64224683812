#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "render/chunks/chunk_mesher.h"
#include "render/chunks/moving_parts.h"
#include "render/world/frame_content.h"
#include "render/world/graphics_backend.h"
#include "render/world/terrain_cache.h"
#include "render/world/terrain_pipelines.h"
#include "render/world/tests/gpu/lavapipe_factory.h"
#include "render/world/tests/gpu/texture_readback.h"
#include "render/world/tests/sprite_atlas_fixture.h"
#include "testing/fake_window.h"

namespace loam {
namespace {

using ::testing::IsEmpty;

constexpr gpu::Timeout kRenderPipelinesGpuWait = std::chrono::seconds(30);

// The renderer's own pipelines on lavapipe, drawn into targets of the surface format (8-bit RGBA,
// not sRGB, so that bytes are the shaders' values) and read back.
class PipelinesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    renderer.reset();
    EXPECT_THAT(log.take(), IsEmpty());
  }

  void create(RgbaImage atlas, gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm,
              platform::PhysicalSize size = {64, 32}) {
    loop.initial_size = size;
    loop.gpu_surface = gpu::OffscreenSurfaceDescriptor{.formats = {format}};
    RendererInputs inputs;
    inputs.window = loop.create_window({}).value();
    inputs.block_atlas = std::move(atlas);
    std::vector<RgbaImage> stages(10, RgbaImage{1, 1, {255, 255, 255, 255}});
    inputs.breaking_images = stages;
    ::testing::internal::CaptureStderr();
    Result<Renderer> created = create_renderer_for_backend(gpu::Backend::Vulkan, inputs, factory);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(created) << created.error().to_string();
    renderer.emplace(std::move(*created));
  }

  gpu::Texture target(std::uint32_t width, std::uint32_t height) const {
    return renderer->device.create_texture({.label = "test target",
                                            .size = {width, height, 1},
                                            .format = renderer->surface_config.format,
                                            .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc |
                                                     gpu::TextureUsage::TextureBinding});
  }

  RgbaImage read(const gpu::Texture& texture) const {
    return testing::read_texture(renderer->device, renderer->queue, texture, kRenderPipelinesGpuWait);
  }

  // The camera uniform with clip space as world space, for a viewport of this size.
  void identity_camera(std::uint32_t width, std::uint32_t height) const {
    std::array<float, 20> values{};
    for (int i = 0; i < 4; ++i) values[i * 5] = 1.0f;
    values[16] = static_cast<float>(width);
    values[17] = static_cast<float>(height);
    renderer->queue.write_buffer(renderer->camera_buffer, 0,
                                 {reinterpret_cast<const std::uint8_t*>(values.data()), sizeof(values)});
  }

  gpu::Buffer vertex_buffer(const std::vector<ChunkVertex>& vertices) const {
    return renderer->device.create_buffer(gpu::BufferInitDescriptor{
        "test vertices",
        {reinterpret_cast<const std::uint8_t*>(vertices.data()), vertices.size() * sizeof(ChunkVertex)},
        gpu::BufferUsage::Vertex});
  }

  struct Draw {
    gpu::RenderPipeline pipeline;
    std::vector<gpu::BindGroup> groups;
    gpu::Buffer vertices{};
    std::uint32_t count = 0;
    std::optional<ScissorRect> scissor{};
  };
  void render(const gpu::Texture& texture, gpu::Color clear, const std::vector<Draw>& draws, bool depth) const {
    const gpu::CommandEncoder encoder = renderer->device.create_command_encoder("test encoder");
    gpu::RenderPassDescriptor d{"test pass", {{.view = texture.create_view(), .clear_value = clear}}, std::nullopt};
    DepthBuffer depth_buffer;
    if (depth) {
      depth_buffer = create_depth_buffer(renderer->device, texture.size().width, texture.size().height);
      d.depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = depth_buffer.view};
    }
    const gpu::RenderPass pass = encoder.begin_render_pass(d);
    for (const Draw& draw : draws) {
      pass.set_pipeline(draw.pipeline);
      for (std::uint32_t i = 0; i < draw.groups.size(); ++i) pass.set_bind_group(i, draw.groups[i]);
      if (draw.vertices) pass.set_vertex_buffer(0, draw.vertices);
      if (draw.scissor)
        pass.set_scissor_rect(draw.scissor->x, draw.scissor->y, draw.scissor->width, draw.scissor->height);
      pass.draw({0, draw.count}, {0, 1});
    }
    pass.end();
    renderer->queue.submit({encoder.finish()});
  }

  std::vector<gpu::BindGroup> terrain_groups() const {
    return {renderer->terrain_bind_group, renderer->lightmap_bind_group, renderer->fog_bind_group};
  }

  testing::ValidationLog log;
  gpu::InstanceFactory factory = testing::lavapipe_factory(log);
  testing::FakeEventLoop loop;
  std::optional<Renderer> renderer;
};

// Two triangles from (x0, y0) to (x1, y1) in clip space at depth z, sampling atlas point `u`.
std::vector<ChunkVertex> quad(float x0, float y0, float x1, float y1, float z, float u, std::array<float, 3> tint,
                              std::uint32_t light = kUnlitVertex, float shade = 1.0f) {
  const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
  std::vector<ChunkVertex> out;
  for (const auto& p : corners) out.push_back({{p[0], p[1], z}, {u, 0.5f}, shade, tint, light});
  return out;
}

std::vector<ChunkVertex> operator+(std::vector<ChunkVertex> a, const std::vector<ChunkVertex>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::uint8_t* at(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  return &image.pixels[(std::size_t{y} * image.width + x) * 4];
}

void expect_pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y, std::array<double, 4> expected,
                  std::string_view what) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(at(image, x, y)[i], expected[i] * 255.0, 2.0) << what << " at " << x << "," << y << " channel " << i;
  }
}

// Texels: 0 opaque white, 1 alpha 23/255 (below 0.1), 2 alpha 26/255 (above 0.1), 3 opaque white.
RgbaImage test_atlas() {
  return {4, 1, {255, 255, 255, 255, 255, 255, 255, 23, 255, 255, 255, 26, 255, 255, 255, 255}};
}
constexpr float kOpaque = 0.125f;
constexpr float kBelowCutoff = 0.375f;
constexpr float kAboveCutoff = 0.625f;

TEST_F(PipelinesTest, TerrainLightsItsTintFromTheLightmapUnlessUnlit) {
  create(test_atlas());
  identity_camera(64, 32);
  {
    // Before the first lightmap upload every light value maps to white.
    const gpu::Texture texture = target(64, 32);
    const auto lit = quad(-1, -1, 1, 1, 0.5f, kOpaque, {0.5f, 1, 0.25f}, 200);
    render(texture, {0, 0, 0, 1}, {{renderer->terrain_pipeline, terrain_groups(), vertex_buffer(lit), 6}}, true);
    expect_pixel(read(texture), 20, 20, {0.5, 1, 0.25, 1}, "light 200 before any lightmap");
  }
  std::array<float, 1024> lightmap;
  lightmap.fill(1.0f);
  lightmap[17 * 4] = 0.5f;
  lightmap[17 * 4 + 1] = 0.25f;
  lightmap[17 * 4 + 2] = 1.0f;
  renderer->queue.write_buffer(renderer->lightmap_buffer, 0,
                               {reinterpret_cast<const std::uint8_t*>(lightmap.data()), sizeof(lightmap)});
  identity_camera(64, 32);
  const gpu::Texture texture = target(64, 32);
  const auto vertices =
      quad(-1, -1, 0, 1, 0.5f, kOpaque, {1, 0.5f, 0.25f}) + quad(0, -1, 1, 1, 0.5f, kOpaque, {1, 1, 1}, 17, 0.5f);
  render(texture, {0, 0, 0, 1}, {{renderer->terrain_pipeline, terrain_groups(), vertex_buffer(vertices), 12}}, true);
  const RgbaImage image = read(texture);
  expect_pixel(image, 10, 10, {1, 0.5, 0.25, 1}, "unlit keeps its tint");
  expect_pixel(image, 50, 10, {0.25, 0.125, 0.5, 1}, "light 17 with shade 0.5");
}

TEST_F(PipelinesTest, FragmentsBelowTheAlphaCutoffAreDiscarded) {
  create(test_atlas());
  identity_camera(64, 32);
  const auto vertices =
      quad(-1, -1, 0, 1, 0.5f, kBelowCutoff, {1, 1, 1}) + quad(0, -1, 1, 1, 0.5f, kAboveCutoff, {1, 1, 1});
  // The breaking overlay samples its own stage atlas, and no orb pipeline is made here: their fragment
  // entries are drawn through the terrain bindings by pipelines of their own.
  gpu::RenderPipelineDescriptor world;
  world.label = "world fragment test pipeline";
  world.layout = renderer->terrain_pipeline_layout;
  world.vertex = {renderer->terrain_shader, "world_vertex", {chunk_vertex_layout()}};
  gpu::RenderPipelineDescriptor orb = world;
  orb.label = "orb fragment test pipeline";
  world.fragment = gpu::FragmentState{renderer->terrain_shader, "world_fragment", {{renderer->surface_config.format}}};
  orb.fragment = gpu::FragmentState{renderer->terrain_shader, "orb_fragment", {{renderer->surface_config.format}}};
  struct Case {
    const char* name;
    gpu::RenderPipeline pipeline;
    std::vector<gpu::BindGroup> groups;
    double alpha;
  };
  for (const Case& c :
       {Case{"terrain", renderer->translucent_pipeline, terrain_groups(), 26.0 / 255},
        Case{"world", renderer->device.create_render_pipeline(world), {renderer->terrain_bind_group}, 26.0 / 255},
        Case{"orb",
             renderer->device.create_render_pipeline(orb),
             {renderer->terrain_bind_group},
             26.0 / 255 * 128 / 255}}) {
    const gpu::Texture texture = target(64, 32);
    const bool translucent = c.groups.size() == 3;
    render(texture, {0, 0, 0, 0}, {{c.pipeline, c.groups, vertex_buffer(vertices), 12}}, translucent);
    const RgbaImage image = read(texture);
    expect_pixel(image, 10, 10, {0, 0, 0, 0}, std::string(c.name) + " below the cutoff");
    // Blended over transparent black, the alpha stays the fragment's own.
    EXPECT_NEAR(at(image, 50, 10)[3], c.alpha * 255, 2.0) << c.name;
    EXPECT_GT(at(image, 50, 10)[1], 0) << c.name;
  }
}

TEST_F(PipelinesTest, FogMixesBetweenItsStartAndEnd) {
  create(test_atlas());
  identity_camera(64, 32);
  struct Case {
    float distance;
    std::array<float, 4> range;
    double fogged;
  };
  for (const Case& c : {Case{24, {16, 32, 1, 0}, 0.5}, Case{32, {16, 32, 1, 0}, 1.0}, Case{40, {16, 32, 1, 0}, 1.0},
                        Case{16, {16, 32, 1, 0}, 0.0}, Case{10, {16, 32, 1, 0}, 0.0}, Case{24, {16, 32, 0, 0}, 0.0}}) {
    // The eye sits straight behind a small quad, so every fragment is about `distance` away.
    const float z = 0.5f;
    renderer->fog.write(renderer->queue,
                        {0, 0, z - c.distance, 0, 1, 1, 1, 1, c.range[0], c.range[1], c.range[2], c.range[3]});
    const gpu::Texture texture = target(64, 32);
    const auto vertices = quad(-0.1f, -0.1f, 0.1f, 0.1f, z, kOpaque, {0, 0, 0});
    render(texture, {0, 0, 1, 1}, {{renderer->terrain_pipeline, terrain_groups(), vertex_buffer(vertices), 6}}, true);
    const double v = c.fogged;
    expect_pixel(read(texture), 32, 16, {v, v, v, 1}, "fog at " + std::to_string(c.distance));
  }
}

TEST_F(PipelinesTest, CrosshairIsTwoBarsAtTheCentreWhateverTheGuiScale) {
  create(test_atlas());
  identity_camera(64, 32);
  update_gui_scale_uniform(*renderer, 4);
  const gpu::Texture texture = target(64, 32);
  render(texture, {0, 0, 0, 1}, {{renderer->crosshair_pipeline, {renderer->terrain_bind_group}, {}, 12}}, false);
  const RgbaImage image = read(texture);
  const double bar = 0.9;
  const double both = 0.9 + 0.1 * 0.9;
  struct Probe {
    std::uint32_t x, y;
    double value;
  };
  for (const Probe& p : {Probe{25, 15, bar}, Probe{38, 16, bar}, Probe{24, 16, 0}, Probe{39, 16, 0}, Probe{31, 9, bar},
                         Probe{32, 22, bar}, Probe{31, 8, 0}, Probe{32, 23, 0}, Probe{31, 15, both},
                         Probe{32, 16, both}, Probe{30, 14, 0}}) {
    expect_pixel(image, p.x, p.y, {p.value, p.value, p.value, 1}, "crosshair");
  }
}

// An 8 x 4 overlay whose texel (x, y) has red 16x and green 40y.
GuiFrame numbered_overlay() {
  GuiFrame frame{{}, std::nullopt, 8, 4};
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) frame.pixels.push_back(0xFF000000u | (16 * x) << 16 | (40 * y) << 8);
  }
  return frame;
}

TEST_F(PipelinesTest, GuiOverlayReadsTheTexelUnderEachScaledPixel) {
  create(test_atlas());
  ASSERT_TRUE(GuiOverlay::upload(*renderer, numbered_overlay(), false));
  update_gui_scale_uniform(*renderer, 3);
  const gpu::Texture texture = target(64, 32);
  render(texture, {0, 0, 1, 1},
         {{renderer->gui_overlay_pipeline,
           {renderer->gui_overlay.bind_group, renderer->gui_scale_binding.bind_group},
           {},
           6}},
         false);
  const RgbaImage image = read(texture);
  // The overlay texture is sRGB: its bytes come back as written once stored in a unorm target only
  // after decoding, so compare decoded values.
  const auto decoded = [](double byte) {
    const double c = byte / 255;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  expect_pixel(image, 10, 4, {decoded(48), decoded(40), 0, 1}, "texel (3, 1)");
  expect_pixel(image, 60, 30, {decoded(112), decoded(120), 0, 1}, "beyond the last column and row");
}

TEST_F(PipelinesTest, AttackIndicatorInvertsWhatLiesUnderIt) {
  create(test_atlas(), gpu::TextureFormat::Rgba8Unorm, {320, 182});
  ASSERT_TRUE(GuiOverlay::upload_attack_indicators(*renderer, std::pair{numbered_overlay(), numbered_overlay()}, 0, 0));
  renderer->indicator_scale_binding.write(renderer->queue, 2, {152, 89});
  const gpu::Texture texture = target(320, 182);
  render(texture, {0.2, 0.4, 0.6, 1},
         {{renderer->indicator_pipeline,
           {renderer->attack_indicators[0].bind_group, renderer->indicator_scale_binding.bind_group},
           {},
           6}},
         false);
  const RgbaImage image = read(texture);
  const auto decoded = [](double byte) {
    const double c = byte / 255;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  // src x (1 - dst) + dst x (1 - src) per channel.
  const auto invert = [](double src, double dst) { return src * (1 - dst) + dst * (1 - src); };
  const double r = decoded(48);
  const double g = decoded(40);
  expect_pixel(image, 310, 180, {invert(r, 0.2), invert(g, 0.4), invert(0, 0.6), 1}, "texel (3, 1)");
  expect_pixel(image, 303, 180, {0.2, 0.4, 0.6, 1}, "left of the offset");
  expect_pixel(image, 310, 177, {0.2, 0.4, 0.6, 1}, "above the offset");
}

TEST_F(PipelinesTest, BreakingOverlayDoublesTheProductWithWhatItCovers) {
  create(test_atlas());
  identity_camera(64, 32);
  const auto vertices =
      quad(-1, -1, 0, 1, 0.5f, 0.5f, {0.5f, 0.5f, 0.5f}) + quad(0, -1, 1, 1, 0.5f, 0.5f, {0.25f, 0.25f, 0.25f});
  const gpu::Texture texture = target(64, 32);
  render(texture, {1, 1, 1, 0.5},
         {{renderer->breaking->pipeline, {renderer->breaking->bind_group}, vertex_buffer(vertices), 12}}, true);
  const RgbaImage image = read(texture);
  expect_pixel(image, 10, 10, {1, 1, 1, 1}, "decal 0.5");
  expect_pixel(image, 50, 10, {0.5, 0.5, 0.5, 1}, "decal 0.25");
}

// Three rounds of a box blur of 2r + 1 texels along x, edges clamped.
std::vector<double> box_blurred(std::vector<double> row, int r) {
  for (int round = 0; round < 3; ++round) {
    std::vector<double> out(row.size());
    const int n = static_cast<int>(row.size());
    for (int x = 0; x < n; ++x) {
      double sum = 0;
      for (int o = -r; o <= r; ++o) sum += row[std::clamp(x + o, 0, n - 1)];
      out[x] = sum / (2 * r + 1);
    }
    row = out;
  }
  return row;
}

TEST_F(PipelinesTest, WorldBlurAveragesAlongBothAxesAndKeepsItsEdges) {
  create(test_atlas());
  constexpr std::uint32_t kWidth = 40;
  constexpr std::uint32_t kHeight = 8;
  // Columns of one value each, so that the vertical passes change nothing; one bright column, and a
  // bright right edge.
  std::vector<double> row(kWidth, 0.0);
  row[12] = 1.0;
  for (std::uint32_t x = 30; x < kWidth; ++x) row[x] = 1.0;
  RgbaImage source{kWidth, kHeight, {}};
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const auto v = static_cast<std::uint8_t>(row[x] * 255);
      source.pixels.insert(source.pixels.end(), {v, v, v, 255});
    }
  }
  WorldBlur& blur = *renderer->world_blur;
  for (const auto& [radius, effective] : {std::pair{1, 1}, std::pair{11, 10}, std::pair{3, 3}}) {
    ASSERT_TRUE(prepare_world_blur_targets(blur, renderer->device, renderer->queue, kWidth, kHeight,
                                           static_cast<std::uint8_t>(radius)));
    renderer->queue.write_texture({.texture = blur.targets->source}, source.pixels, {0, kWidth * 4, kHeight},
                                  {kWidth, kHeight, 1});
    const gpu::Texture final_target = target(kWidth, kHeight);
    const gpu::CommandEncoder encoder = renderer->device.create_command_encoder("blur");
    draw_world_blur(blur, encoder, final_target.create_view());
    renderer->queue.submit({encoder.finish()});
    const RgbaImage image = read(final_target);
    const std::vector<double> expected = box_blurred(row, effective);
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      expect_pixel(image, x, 3, {expected[x], expected[x], expected[x], 1}, "radius " + std::to_string(radius));
    }
  }
}

// The GUI overlay pass draws only where its overlay has visible pixels; over a world of many colours
// on either surface it stores the same bytes as the quad over the whole screen, whose transparent
// pixels blend to what they cover.
TEST_F(PipelinesTest, GuiOverlayCutToItsVisiblePixelsStoresTheWholeScreenBytes) {
  for (const gpu::TextureFormat format : {gpu::TextureFormat::Bgra8UnormSrgb, gpu::TextureFormat::Rgba8Unorm}) {
    loop = {};
    create(test_atlas(), format, {160, 90});
    // A quad filling the view whose corner tints spread over most colour values.
    const std::array<std::array<float, 3>, 4> corners{{{-2, -2, -1}, {2, -2, -1}, {2, 2, -1}, {-2, 2, -1}}};
    const std::array<std::array<float, 3>, 4> tints{{{0, 0, 0}, {1, 0.2f, 0.9f}, {0.1f, 1, 1}, {0.6f, 0.7f, 0}}};
    std::vector<ChunkVertex> world;
    for (const int k : {0, 1, 2, 0, 2, 3}) world.push_back({corners[k], {kOpaque, 0.5f}, 1.0f, tints[k], kUnlitVertex});
    renderer->cached_terrain_draws = false;
    renderer->opaque_vertices = vertex_buffer(world);
    renderer->opaque_vertex_count = static_cast<std::uint32_t>(world.size());
    // An 80 x 45 overlay at scale 2: transparent (its colour bytes set) but for a block of opaque and
    // translucent pixels.
    GuiFrame overlay{std::vector<std::uint32_t>(80 * 45, 0x00FFFFFF), std::nullopt, 80, 45};
    for (std::uint32_t y = 10; y < 20; ++y) {
      for (std::uint32_t x = 30; x < 44; ++x)
        overlay.pixels[y * 80 + x] = (x % 3 == 0 ? 0xFF : 0x60) << 24 | x * 5 << 16;
    }
    ASSERT_TRUE(GuiOverlay::upload(*renderer, overlay, false));
    EXPECT_EQ(renderer->gui_overlay.visible, (GuiPixelBounds{30, 10, 44, 20}));
    update_gui_scale_uniform(*renderer, 2);
    const auto frame = [&](std::optional<GuiPixelBounds> visible) {
      renderer->gui_overlay.visible = visible;
      EXPECT_TRUE(renderer->record_frame({0, 0, 0}, {0, 0, -1}));
      return renderer->surface.read_presented().value();
    };
    const RgbaImage cut = frame(GuiPixelBounds{30, 10, 44, 20});
    const RgbaImage whole = frame(GuiPixelBounds{0, 0, 80, 45});
    const RgbaImage none = frame(std::nullopt);
    EXPECT_EQ(cut.pixels, whole.pixels) << "format " << static_cast<int>(format);
    // The overlay did draw its block, and nothing else.
    EXPECT_NE(std::vector(at(cut, 70, 30), at(cut, 70, 30) + 4), std::vector(at(none, 70, 30), at(none, 70, 30) + 4));
    EXPECT_EQ(std::vector(at(cut, 10, 60), at(cut, 10, 60) + 4), std::vector(at(none, 10, 60), at(none, 10, 60) + 4));
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < none.pixels.size(); i += 4) colours.insert(none.pixels[i] << 8 | none.pixels[i + 1]);
    EXPECT_GT(colours.size(), 2000u) << "the world under the overlay has too few colours to show a blend";
    renderer.reset();
  }
}

// Chunks around the camera, some behind it and some beside its view, three of them under a sheet of
// translucent water: from every camera (looking down over the chunks, straight up, along and across a
// chunk edge, from inside the water up through its surface and down onto it) the draws of only the
// chunks whose box meets the view give the same frame as the draws of all of them, the translucent
// layer drawn after them as before.
// A chunk's mesh for the terrain cache, from its lists.
Shared<ChunkMesh> chunk_mesh(std::vector<ChunkVertex> opaque, std::vector<TranslucentQuad> translucent = {},
                             std::vector<ChestEntry> chests = {}) {
  return Shared<ChunkMesh>::make(ChunkMesh{make_shared_value<std::vector<ChunkVertex>>(std::move(opaque)),
                                           make_shared_value<std::vector<TranslucentQuad>>(std::move(translucent)),
                                           make_shared_value<std::vector<ChestEntry>>(std::move(chests)),
                                           make_shared_value<std::vector<BannerEntry>>()});
}

// The frame the renderer presents from `eye` along `direction`, with the terrain culled to `view`
// (every chunk without one).
RgbaImage terrain_frame(Renderer& renderer, terrain_cache::TerrainGpuCache& cache,
                        const terrain_cache::TerrainDrawSetup& setup, Vec3 eye, Vec3 direction,
                        const std::optional<Mat4>& view) {
  terrain_cache::cull_draws(cache, renderer.device, setup, view);
  renderer.terrain_bundles = {*cache.cached_draws};
  EXPECT_TRUE(renderer.record_frame(eye, direction));
  return renderer.surface.read_presented().value();
}

TEST_F(PipelinesTest, TerrainCulledToTheViewDrawsTheSameFrameAsEveryChunk) {
  create(test_atlas(), gpu::TextureFormat::Rgba8Unorm, {160, 90});
  constexpr float kWater = 6.5f;
  WorldMesh mesh;
  for (std::int32_t z = -3; z <= 3; ++z) {
    for (std::int32_t x = -3; x <= 3; ++x) {
      // Ground at a height of its own and a wall along its north edge, tinted by its position.
      const float x0 = 16.0f * static_cast<float>(x), z0 = 16.0f * static_cast<float>(z);
      const float ground = static_cast<float>((x * 7 + z * 3 + 21) % 4);
      const std::array<float, 3> tint{0.1f + 0.12f * static_cast<float>(x + 3), 0.2f + 0.1f * static_cast<float>(z + 3),
                                      0.5f};
      std::vector<ChunkVertex> vertices;
      const auto face = [&](std::array<std::array<float, 3>, 4> c, float shade) {
        for (const int k : {0, 1, 2, 0, 2, 3}) vertices.push_back({c[k], {kOpaque, 0.5f}, shade, tint, kUnlitVertex});
      };
      face({{{x0, ground, z0}, {x0 + 16, ground, z0}, {x0 + 16, ground, z0 + 16}, {x0, ground, z0 + 16}}}, 1.0f);
      face({{{x0 + 2, ground, z0}, {x0 + 14, ground, z0}, {x0 + 14, ground + 5, z0}, {x0 + 2, ground + 5, z0}}}, 0.7f);
      // The water of three chunks, in four quads each, so that its back-to-front order crosses chunks.
      std::vector<TranslucentQuad> water;
      if ((x == 0 || x == 1) && (z == 0 || z == -1) && !(x == 1 && z == -1)) {
        for (const auto& [qx, qz] : {std::pair{0.0f, 0.0f}, {8.0f, 0.0f}, {0.0f, 8.0f}, {8.0f, 8.0f}}) {
          const std::array<std::array<float, 3>, 4> c{{{x0 + qx, kWater, z0 + qz},
                                                       {x0 + qx + 8, kWater, z0 + qz},
                                                       {x0 + qx + 8, kWater, z0 + qz + 8},
                                                       {x0 + qx, kWater, z0 + qz + 8}}};
          TranslucentQuad quad;
          std::size_t i = 0;
          for (const int k : {0, 1, 2, 0, 2, 3})
            quad.vertices[i++] = {c[k], {kAboveCutoff, 0.5f}, 1.0f, {0.2f, 0.4f, 1.0f}, kUnlitVertex};
          quad.centre = {x0 + qx + 4, kWater, z0 + qz + 4};
          water.push_back(quad);
        }
      }
      mesh.meshes.make_mut().emplace(ChunkPos{x, z}, chunk_mesh(std::move(vertices), std::move(water)));
    }
  }
  terrain_cache::TerrainGpuCache cache;
  const terrain_cache::TerrainDrawSetup setup = frame_content::terrain_draw_setup(*renderer);
  ASSERT_TRUE(terrain_cache::sync_chunks(cache, renderer->device, renderer->queue, mesh, setup));
  renderer->cached_terrain_draws = true;
  renderer->set_sky_color(0.9f, 0.1f, 0.9f);
  struct Camera {
    const char* name;
    Vec3 eye;
    Vec3 direction;
    std::size_t most_drawn;  // of 49
  };
  const std::vector<Camera> cameras{
      {"down over the chunks", {5, 9, 3}, normalized(Vec3{0.8f, -0.35f, -0.5f}), 24},
      {"straight up", {3, 4, 5}, {0, 1, 0}, 4},
      {"along a chunk edge", {16, 3, 0.5f}, {0, 0, -1}, 24},
      {"across a chunk edge", {16, 3, 8}, {1, 0, 0}, 20},
      {"in the water, up through it", {8, 5, 8}, normalized(Vec3{0.3f, 0.5f, -0.8f}), 24},
      {"above the water, down onto it", {12, 9, 10}, normalized(Vec3{-0.2f, -0.8f, -0.55f}), 12},
  };
  RgbaImage shown;
  for (const Camera& camera : cameras) {
    ASSERT_TRUE(terrain_cache::order_translucent(cache, renderer->device, renderer->queue, mesh,
                                                 {camera.eye.x, camera.eye.y, camera.eye.z}));
    renderer->translucent_vertices = *cache.translucent_buffer;
    renderer->translucent_vertex_count = cache.translucent_vertex_count;
    const auto frame = [&](const std::optional<Mat4>& view) {
      return terrain_frame(*renderer, cache, setup, camera.eye, camera.direction, view);
    };
    const RgbaImage culled = frame(renderer->world_view_projection(camera.eye, camera.direction));
    const std::vector<ChunkPos> drawn = cache.drawn;
    const RgbaImage every = frame(std::nullopt);
    EXPECT_EQ(cache.drawn.size(), 49u) << camera.name;
    EXPECT_LE(drawn.size(), camera.most_drawn) << camera.name << ": too few chunks left out to show the culling";
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end())) << camera.name;
    EXPECT_EQ(culled.pixels, every.pixels) << camera.name;
    shown = culled;
  }
  EXPECT_EQ(renderer->translucent_vertex_count, 12u * 6u);
  // The last frame shows the water over the ground, and the ground through it.
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < shown.pixels.size(); i += 4)
    colours.insert(std::uint32_t{shown.pixels[i]} << 16 | std::uint32_t{shown.pixels[i + 1]} << 8 |
                   shown.pixels[i + 2]);
  EXPECT_GT(colours.size(), 4u) << "the frame shows too few chunks";
}

// Unit cubes of six faces, each face a quad of six vertices in the corner order 0, 1, 2, 0, 2, 3.
void add_cube(std::vector<ChunkVertex>& out, std::array<float, 3> at, std::array<float, 3> tint, float u = kOpaque) {
  const auto [x, y, z] = at;
  const std::array<std::array<std::array<float, 3>, 4>, 6> faces{{
      {{{x, y, z}, {x + 1, y, z}, {x + 1, y, z + 1}, {x, y, z + 1}}},
      {{{x, y + 1, z}, {x, y + 1, z + 1}, {x + 1, y + 1, z + 1}, {x + 1, y + 1, z}}},
      {{{x, y, z}, {x, y + 1, z}, {x + 1, y + 1, z}, {x + 1, y, z}}},
      {{{x, y, z + 1}, {x + 1, y, z + 1}, {x + 1, y + 1, z + 1}, {x, y + 1, z + 1}}},
      {{{x, y, z}, {x, y, z + 1}, {x, y + 1, z + 1}, {x, y + 1, z}}},
      {{{x + 1, y, z}, {x + 1, y + 1, z}, {x + 1, y + 1, z + 1}, {x + 1, y, z + 1}}},
  }};
  const std::array<float, 6> shades{0.5f, 1.0f, 0.8f, 0.8f, 0.6f, 0.6f};
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const std::array<float, 3> face_tint{tint[0], tint[1] * (0.5f + 0.1f * static_cast<float>(f)), tint[2]};
    for (const int k : {0, 1, 2, 0, 2, 3})
      out.push_back({faces[f][k], {u, 0.5f}, shades[f], face_tint, static_cast<std::uint32_t>(16 * f + 3)});
  }
}

// Hills of block columns over 5 x 5 chunks, each column's top block a whole cube and the world's floor
// under it, listed as the mesher lists them (layer by layer, rows of x in each): seen from cameras
// where many chunks reach out of the view (over the hills, inside a block, at a chunk edge, looking
// along the floor), drawing only the quads of those chunks that may show gives the frame of every
// chunk drawn whole.
TEST_F(PipelinesTest, QuadsCulledToTheViewDrawTheSameFrameAsWholeChunks) {
  create(test_atlas(), gpu::TextureFormat::Rgba8Unorm, {160, 90});
  const auto height = [](std::int32_t x, std::int32_t z) {
    return static_cast<float>(3 + ((x * 3 + z * 5) % 7 + 7) % 7 / 2);
  };
  WorldMesh mesh;
  for (std::int32_t cz = -2; cz <= 2; ++cz) {
    for (std::int32_t cx = -2; cx <= 2; ++cx) {
      std::vector<ChunkVertex> vertices;
      const std::array<float, 3> tint{0.3f + 0.1f * static_cast<float>(cx + 2),
                                      0.3f + 0.1f * static_cast<float>(cz + 2), 0.6f};
      for (const bool floor : {true, false}) {
        for (std::int32_t z = 16 * cz; z < 16 * cz + 16; ++z) {
          for (std::int32_t x = 16 * cx; x < 16 * cx + 16; ++x) {
            const float y = floor ? 0.0f : height(x, z);
            add_cube(vertices, {static_cast<float>(x), y, static_cast<float>(z)}, tint);
          }
        }
      }
      mesh.meshes.make_mut().emplace(ChunkPos{cx, cz}, chunk_mesh(std::move(vertices)));
    }
  }
  terrain_cache::TerrainGpuCache cache;
  const terrain_cache::TerrainDrawSetup setup = frame_content::terrain_draw_setup(*renderer);
  ASSERT_TRUE(terrain_cache::sync_chunks(cache, renderer->device, renderer->queue, mesh, setup));
  ASSERT_TRUE(cache.entries.at({0, 0}).indexed);
  renderer->cached_terrain_draws = true;
  renderer->set_sky_color(0.9f, 0.1f, 0.9f);
  struct Camera {
    const char* name;
    Vec3 eye;
    Vec3 direction;
  };
  const float top = height(5, 5);
  const std::vector<Camera> cameras{
      {"over the hills", {3, 12, 2}, normalized(Vec3{0.6f, -0.45f, -0.65f})},
      {"inside a block", {5.5f, top + 0.5f, 5.5f}, normalized(Vec3{0.3f, -0.2f, -0.9f})},
      {"at a chunk edge", {15.95f, 8, 8}, normalized(Vec3{1, -0.3f, 0.05f})},
      {"along the floor", {-20, 0.5f, 0.5f}, {1, 0, 0}},
  };
  std::size_t partial = 0;
  for (const Camera& camera : cameras) {
    const auto frame = [&](const std::optional<Mat4>& view) {
      return terrain_frame(*renderer, cache, setup, camera.eye, camera.direction, view);
    };
    const RgbaImage culled = frame(renderer->world_view_projection(camera.eye, camera.direction));
    for (const terrain_cache::ChunkDraw& draw : cache.draws)
      if (draw.vertices.end - draw.vertices.start != cache.entries.at(draw.pos).vertex_count) ++partial;
    const RgbaImage every = frame(std::nullopt);
    EXPECT_EQ(culled.pixels, every.pixels) << camera.name;
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < culled.pixels.size(); i += 4)
      colours.insert(std::uint32_t{culled.pixels[i]} << 16 | std::uint32_t{culled.pixels[i + 1]} << 8 |
                     culled.pixels[i + 2]);
    EXPECT_GT(colours.size(), 3u) << camera.name << ": the frame shows too little of the hills";
  }
  EXPECT_GT(partial, 8u) << "too few chunks were drawn in part to show the culling";
}

// Hills of cubes over 3 x 3 chunks whose faces take, by column, a solid sprite, a sprite with holes, one
// of alpha 128 throughout (kept, never blended in the opaque layer) and an animated sprite whose second
// frame has holes; on some tops a decal of the sprite with holes lies at the very depth of the face under
// it, after it in the list, and on others a solid face over a decal. Drawn with the runs no sample can cut
// going through the solid pipeline, every frame (from cameras over, inside and along the hills, at both
// frames of the animation, with the fog off, starting among the hills and starting beyond them) is the
// frame of everything drawn through the cutting pipeline, the chunks short of the fog drawn through the
// unfogged pipeline; and the fixture shows a wrong split: everything through the solid pipeline differs.
TEST_F(PipelinesTest, SolidRunsDrawTheSameFramesAsTheCuttingPipeline) {
  using render_testing::TestSprite;
  std::vector<std::array<std::uint32_t, 4>> holes;
  for (std::uint32_t t = 0; t < 16; t += 3) holes.push_back({0, t % 4, t / 4, t % 2 == 0 ? 0u : 25u});
  std::vector<std::array<std::uint32_t, 4>> later_holes;
  for (std::uint32_t t = 1; t < 16; t += 2) later_holes.push_back({1, t % 4, t / 4, 0});
  Atlas atlas = render_testing::sprite_atlas(
      32, 8,
      {TestSprite{.x = 1, .colour = {60, 200, 40}}, TestSprite{.x = 7, .colour = {200, 60, 30}, .texels = holes},
       TestSprite{.x = 13, .colour = {30, 90, 220}, .frame_alpha = {128}},
       TestSprite{
           .x = 19, .colour = {220, 220, 30}, .frame_alpha = {255, 255}, .texels = later_holes, .play = {0, 1}}});
  create(RgbaImage{atlas.width, atlas.height, atlas.pixels}, gpu::TextureFormat::Rgba8Unorm, {160, 90});
  constexpr std::array<float, 4> kSpriteX{1, 7, 13, 19};
  // Lit and unlit faces alike, so that every pipeline's vertices go through the lightmap the same way.
  std::uint32_t next_light = 0;
  const auto face = [&](std::vector<ChunkVertex>& out, const std::array<std::array<float, 3>, 4>& c, float sprite_x,
                        float shade, std::array<float, 3> tint) {
    const float uv[4][2] = {{sprite_x, 1}, {sprite_x + 4, 1}, {sprite_x + 4, 5}, {sprite_x, 5}};
    const std::uint32_t light = next_light % 5 == 0 ? kUnlitVertex : next_light * 37 % 256;
    ++next_light;
    for (const int k : {0, 1, 2, 0, 2, 3})
      out.push_back({c[k], {uv[k][0] / 32.0f, uv[k][1] / 8.0f}, shade, tint, light});
  };
  std::vector<std::array<float, 4>> lightmap(256);
  for (std::size_t i = 0; i < lightmap.size(); ++i)
    lightmap[i] = {0.2f + 0.8f * static_cast<float>(i % 16) / 15.0f, 0.3f + 0.7f * static_cast<float>(i / 16) / 15.0f,
                   0.6f + 0.4f * static_cast<float>(i % 3) / 2.0f, 1.0f};
  renderer->queue.write_buffer(renderer->lightmap_buffer, 0,
                               {reinterpret_cast<const std::uint8_t*>(lightmap.data()), sizeof(float) * 4 * 256});
  WorldMesh mesh;
  mesh.atlas = make_shared_value<Atlas>(std::move(atlas));
  for (std::int32_t cz = -1; cz <= 1; ++cz) {
    for (std::int32_t cx = -1; cx <= 1; ++cx) {
      std::vector<ChunkVertex> v;
      for (std::int32_t z = 16 * cz; z < 16 * cz + 16; ++z) {
        for (std::int32_t x = 16 * cx; x < 16 * cx + 16; ++x) {
          const auto fx = static_cast<float>(x), fz = static_cast<float>(z);
          const float y = static_cast<float>(((x * 3 + z * 5) % 5 + 5) % 5);
          const std::array<float, 3> tint{0.5f + 0.03f * static_cast<float>(x & 15), 0.8f,
                                          0.5f + 0.03f * static_cast<float>(z & 15)};
          // The sprite changes every four columns, so that runs of many quads share one.
          const float sprite = kSpriteX[static_cast<std::size_t>(((x >> 2) + 3 * (z >> 1)) & 3)];
          const std::array<std::array<float, 3>, 4> top{
              {{fx, y + 1, fz}, {fx, y + 1, fz + 1}, {fx + 1, y + 1, fz + 1}, {fx + 1, y + 1, fz}}};
          face(v, {{{fx, y, fz}, {fx, y + 1, fz}, {fx + 1, y + 1, fz}, {fx + 1, y, fz}}}, sprite, 0.8f, tint);
          face(v, {{{fx, y, fz}, {fx, y, fz + 1}, {fx, y + 1, fz + 1}, {fx, y + 1, fz}}}, sprite, 0.6f, tint);
          face(v, top, sprite, 1.0f, tint);
          if ((x + z) % 7 == 0) face(v, top, kSpriteX[1], 1.0f, {1.0f, 0.2f, 0.2f});
          if ((x * z) % 11 == 3) face(v, top, kSpriteX[0], 1.0f, {0.2f, 0.2f, 1.0f});
        }
      }
      mesh.meshes.make_mut().emplace(ChunkPos{cx, cz}, chunk_mesh(std::move(v)));
    }
  }
  const terrain_cache::TerrainDrawSetup split = frame_content::terrain_draw_setup(*renderer);
  ASSERT_NE(split.solid_pipeline, nullptr);
  terrain_cache::TerrainDrawSetup cutting = split;
  cutting.solid_pipeline = nullptr;
  terrain_cache::TerrainDrawSetup all_solid = cutting;
  all_solid.pipeline = split.solid_pipeline;
  // The same split, its runs found beside each chunk's upload as the mesh step finds them.
  WorldMesh made = mesh;
  made.alpha_floor = Shared<terrain_alpha::AlphaFloor>::make(*mesh.atlas);
  ChunkUploads uploads;
  for (const auto& [pos, chunk] : *mesh.meshes)
    uploads.emplace(pos, chunk_upload::upload_of(chunk->opaque, *chunk->chests, *chunk->banners, made.alpha_floor));
  made.uploads = Shared<ChunkUploads>::make(std::move(uploads));
  std::array<terrain_cache::TerrainGpuCache, 4> caches;
  ASSERT_TRUE(terrain_cache::sync_chunks(caches[0], renderer->device, renderer->queue, mesh, split));
  ASSERT_TRUE(terrain_cache::sync_chunks(caches[1], renderer->device, renderer->queue, mesh, cutting));
  ASSERT_TRUE(terrain_cache::sync_chunks(caches[2], renderer->device, renderer->queue, mesh, all_solid));
  ASSERT_TRUE(terrain_cache::sync_chunks(caches[3], renderer->device, renderer->queue, made, split));
  EXPECT_FALSE(caches[3].runs_pending) << "the sync left runs for a frame to find";
  // A list's runs are found by the first culled recording, as a frame makes.
  terrain_cache::cull_draws(caches[0], renderer->device, split, std::nullopt);
  std::size_t solid_quads = 0, quads = 0;
  for (const auto& [pos, entry] : caches[0].entries) {
    ASSERT_TRUE(entry.solid_runs) << pos.x << "," << pos.z;
    for (const gpu::Range& run : *entry.solid_runs) solid_quads += (run.end - run.start) / 6;
    quads += entry.vertex_count / 6;
  }
  EXPECT_GT(solid_quads, quads / 4) << "too few quads went through the solid pipeline";
  EXPECT_LT(solid_quads, quads * 3 / 4) << "too few quads were left to the cutting pipeline";
  renderer->cached_terrain_draws = true;
  renderer->set_sky_color(0.9f, 0.1f, 0.9f);
  struct Camera {
    const char* name;
    Vec3 eye;
    Vec3 direction;
  };
  const std::vector<Camera> cameras{
      {"over the hills", {-4, 12, 10}, normalized(Vec3{0.6f, -0.5f, -0.6f})},
      {"low along them", {-20, 3.5f, 0.5f}, normalized(Vec3{1, -0.1f, 0.05f})},
      {"straight down", {2.5f, 9, 2.5f}, normalized(Vec3{0.01f, -1, 0.02f})},
  };
  struct Fog {
    bool enabled;
    float start, end;
  };
  std::vector<RgbaImage> ticks;
  std::size_t unfogged = 0, fogged = 0;
  for (const Fog fog : {Fog{false, 0, 0}, Fog{true, 28, 45}, Fog{true, 60, 80}})
    for (const std::uint64_t tick : {0u, 1u}) {
      renderer->fog_enabled = fog.enabled;
      renderer->fog_start = fog.start;
      renderer->fog_end = fog.end;
      terrain_cache::animate_atlas(mesh, renderer->queue, renderer->block_atlas, tick);
      for (std::size_t c = 0; c < cameras.size(); ++c) {
        const Camera& camera = cameras[c];
        const std::optional<Mat4> view = renderer->world_view_projection(camera.eye, camera.direction);
        terrain_cache::TerrainDrawSetup fogged_split = split;
        fogged_split.fog = terrain_cache::FogReach{{camera.eye.x, camera.eye.y, camera.eye.z}, fog.enabled, fog.start};
        const RgbaImage drawn_split =
            terrain_frame(*renderer, caches[0], fogged_split, camera.eye, camera.direction, view);
        if (fog.enabled && fog.start < 30) {
          for (const terrain_cache::ChunkDraw& draw : caches[0].draws) ++(draw.unfogged ? unfogged : fogged);
        }
        const RgbaImage drawn_cutting =
            terrain_frame(*renderer, caches[1], cutting, camera.eye, camera.direction, view);
        const RgbaImage drawn_solid =
            terrain_frame(*renderer, caches[2], all_solid, camera.eye, camera.direction, view);
        EXPECT_EQ(drawn_split.pixels, drawn_cutting.pixels) << camera.name << " at tick " << tick;
        const RgbaImage drawn_made =
            terrain_frame(*renderer, caches[3], fogged_split, camera.eye, camera.direction, view);
        EXPECT_EQ(drawn_made.pixels, drawn_cutting.pixels) << camera.name << " at tick " << tick << ", runs made";
        EXPECT_NE(drawn_solid.pixels, drawn_cutting.pixels) << camera.name << " at tick " << tick;
        if (c == 0 && !fog.enabled) ticks.push_back(drawn_split);
      }
    }
  EXPECT_NE(ticks[0].pixels, ticks[1].pixels) << "the animation did not show its second frame";
  EXPECT_GT(unfogged, 0u) << "no chunk was short of the near fog";
  EXPECT_GT(fogged, 0u) << "every chunk was short of the near fog";
}

TEST_F(PipelinesTest, ChunksDrawnThroughQuadIndicesGiveTheFrameOfTheirVertexLists) {
  create(test_atlas(), gpu::TextureFormat::Rgba8Unorm, {160, 90});
  std::vector<std::array<float, 4>> lightmap(256);
  for (std::size_t i = 0; i < lightmap.size(); ++i)
    lightmap[i] = {0.3f + 0.7f * static_cast<float>(i % 16) / 15.0f, 0.4f + 0.6f * static_cast<float>(i / 16) / 15.0f,
                   0.9f, 1.0f};
  renderer->queue.write_buffer(renderer->lightmap_buffer, 0,
                               {reinterpret_cast<const std::uint8_t*>(lightmap.data()), sizeof(float) * 4 * 256});
  WorldMesh mesh;
  std::map<ChunkPos, std::vector<ChunkVertex>> lists;
  const ChestEntry chest{"south", 36, 72, IVec3{4, 1, 3}, {4, 1, 3}};
  for (std::int32_t z = -1; z <= 1; ++z) {
    for (std::int32_t x = -1; x <= 1; ++x) {
      std::vector<ChunkVertex>& v = lists[{x, z}];
      const float x0 = 16.0f * static_cast<float>(x), z0 = 16.0f * static_cast<float>(z);
      for (int i = 0; i < 24; ++i) {
        const float bx = x0 + static_cast<float>((i * 5 + x * 3) % 16), bz = z0 + static_cast<float>((i * 7) % 16);
        const float by = static_cast<float>((i * 3 + z) % 4);
        add_cube(v, {bx, by, bz},
                 {0.3f + 0.02f * static_cast<float>(i), 0.9f, 0.2f + 0.1f * static_cast<float>(x + 1)});
      }
      // An overlay over a side, at the very depth of the face beneath it: only the draw order makes it show.
      for (std::size_t k = 12; k < 18; ++k) {
        ChunkVertex overlay = v[k];
        overlay.tint = {0.9f, 0.1f, 0.1f};
        overlay.uv = {kAboveCutoff, 0.5f};
        v.push_back(overlay);
      }
    }
  }
  // A corner repeated with the other sign of zero (the down face of the chunk's second cube, at height
  // 0): that chunk keeps its six vertices a quad.
  std::vector<ChunkVertex>& corner_chunk = lists[ChunkPos{1, 1}];
  ASSERT_EQ(corner_chunk[39].position[1], 0.0f);
  corner_chunk[39].position[1] = -0.0f;
  ASSERT_FALSE(terrain_cache::quad_corners(corner_chunk));
  ASSERT_TRUE(terrain_cache::quad_corners(lists[ChunkPos{0, 0}]));
  for (const auto& [pos, vertices] : lists) {
    std::vector<ChestEntry> chests;
    if (pos == ChunkPos{0, 0}) chests.push_back(chest);
    mesh.meshes.make_mut().emplace(pos, chunk_mesh(vertices, {}, std::move(chests)));
  }
  // The same vertices, the lid posed alike, in one plain draw in the chunks' order.
  constexpr float kLidAngle = -0.9f;
  std::vector<ChunkVertex> whole;
  for (auto& [pos, vertices] : lists) {
    if (pos == ChunkPos{0, 0}) {
      const std::vector<ChunkVertex> lid = moving_parts::copy_face_vertices(chest, vertices, kLidAngle);
      std::copy(lid.begin(), lid.end(), vertices.begin() + 36);
    }
    whole.insert(whole.end(), vertices.begin(), vertices.end());
  }
  const gpu::Buffer plain = vertex_buffer(whole);
  renderer->set_sky_color(0.9f, 0.1f, 0.9f);
  const std::vector<std::pair<Vec3, Vec3>> cameras{
      {{2, 7, 2}, normalized(Vec3{0.6f, -0.5f, 0.4f})},
      {{-20, 3, -20}, normalized(Vec3{1, -0.1f, 1})},
      {{4.5f, 2.5f, 8}, normalized(Vec3{0, -0.3f, -1})},
  };
  // The corners are written by the sync, from the uploads the mesh step made or from its own look at
  // the lists.
  WorldMesh made = mesh;
  ChunkUploads uploads;
  for (const auto& [pos, chunk] : *mesh.meshes)
    uploads.emplace(pos, chunk_upload::upload_of(chunk->opaque, *chunk->chests, *chunk->banners));
  made.uploads = Shared<ChunkUploads>::make(std::move(uploads));
  for (const WorldMesh* synced : {&mesh, &made}) {
    terrain_cache::TerrainGpuCache cache;
    const terrain_cache::TerrainDrawSetup setup = frame_content::terrain_draw_setup(*renderer);
    ASSERT_TRUE(terrain_cache::sync_chunks(cache, renderer->device, renderer->queue, *synced, setup));
    EXPECT_TRUE(cache.entries.at({0, 0}).indexed);
    EXPECT_FALSE(cache.entries.at({1, 1}).indexed);
    ASSERT_TRUE(terrain_cache::pose_chest_lids(cache, renderer->queue, {{chest.block, kLidAngle}}));
    terrain_cache::cull_draws(cache, renderer->device, setup, std::nullopt);
    for (const auto& [eye, direction] : cameras) {
      const auto frame = [&](bool indexed) {
        renderer->cached_terrain_draws = indexed;
        renderer->terrain_bundles = {*cache.cached_draws};
        renderer->opaque_vertices = plain;
        renderer->opaque_vertex_count = static_cast<std::uint32_t>(whole.size());
        EXPECT_TRUE(renderer->record_frame(eye, direction));
        return renderer->surface.read_presented().value();
      };
      const RgbaImage indexed = frame(true);
      const RgbaImage listed = frame(false);
      EXPECT_EQ(indexed.pixels, listed.pixels) << eye.x << "," << eye.y << "," << eye.z;
      std::set<std::uint32_t> colours;
      for (std::size_t i = 0; i < indexed.pixels.size(); i += 4)
        colours.insert(std::uint32_t{indexed.pixels[i]} << 16 | std::uint32_t{indexed.pixels[i + 1]} << 8 |
                       indexed.pixels[i + 2]);
      EXPECT_GT(colours.size(), 8u) << "the frame shows too few faces";
    }
  }
}

TEST_F(PipelinesTest, SrgbAndUnormSurfacesStoreTheSameClearColourBytes) {
  std::vector<std::vector<std::uint8_t>> stored;
  for (const gpu::TextureFormat format : {gpu::TextureFormat::Bgra8UnormSrgb, gpu::TextureFormat::Rgba8Unorm}) {
    loop = {};
    create(test_atlas(), format, {32, 16});
    renderer->set_sky_color(0.5f, 0.25f, 0.75f);
    ASSERT_TRUE(renderer->record_frame({0, 0, 0}, {0, 0, -1}));
    const RgbaImage image = renderer->surface.read_presented().value();
    stored.emplace_back(at(image, 2, 2), at(image, 2, 2) + 4);
    renderer.reset();
  }
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(stored[0][i], stored[1][i], 1) << "channel " << i;
  EXPECT_NEAR(stored[1][0], 128, 1);
  EXPECT_NEAR(stored[1][1], 64, 1);
}

}  // namespace
}  // namespace loam
