/*
 * Draws the flat demo world with a real Vulkan back end on the lavapipe software driver and checks
 * single pixels of the presented image. The tests give the renderer an atlas and item images in
 * plain colours, so that a pixel's colour tells what was drawn there. A frame is made by building
 * a view, passing it to upload_snapshot_mesh and reading the offscreen surface back. Renderer and
 * inputs are let go before the validation log is read, so messages from their teardown count too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "gpu/vk_backend.h"
#include "render/world/demo_renderer.h"
#include "render/world/graphics_backend.h"
#include "render/world/item_render.h"
#include "render/world/tests/game_view_builder.h"
#include "render/world/tests/gpu/lavapipe_factory.h"
#include "testing/fake_window.h"
#include "testing/temp_dir.h"
#include "testing/wait.h"

namespace loam {
namespace {

using ::testing::IsEmpty;

constexpr std::uint32_t kTile = 16;
// Far from the grey of the other tiles, so a wrong tile on the ground cannot pass for grass.
constexpr std::array<std::uint8_t, 4> kGrassTop{40, 200, 60, 255};

// The 8 x 14 demo atlas with every tile grey except the grass top (tile 0).
RgbaImage demo_atlas() {
  // 128 x 224 pixels at 16 pixels a tile.
  RgbaImage atlas = RgbaImage::blank(8 * kTile, 14 * kTile);
  for (std::uint32_t y = 0; y < atlas.height; ++y) {
    for (std::uint32_t x = 0; x < atlas.width; ++x) {
      const bool grass_top = x < kTile && y < kTile;
      const std::array<std::uint8_t, 4> c = grass_top ? kGrassTop : std::array<std::uint8_t, 4>{90, 90, 90, 255};
      // Rows follow each other without padding, four bytes a pixel: x 3, y 2 starts at byte (2 *
      // 128 + 3) * 4 = 1036.
      std::copy(c.begin(), c.end(), atlas.pixels.begin() + (std::size_t{y} * atlas.width + x) * 4);
    }
  }
  return atlas;
}

RgbaImage solid_image(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
  RgbaImage image = RgbaImage::blank(width, height);
  for (std::size_t at = 0; at < image.pixels.size(); at += 4) std::copy(rgba.begin(), rgba.end(), &image.pixels[at]);
  return image;
}

// The position must lie inside the image.
std::array<std::uint8_t, 4> pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * image.width + x) * 4;
  return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

// Turns a linear value from 0 to 1 into the sRGB byte that the presented image holds: 0.5 becomes
// about 0.735 and so 188. Needed because the renderer's clear colour is linear while the pixels
// read back are encoded.
int srgb_byte(double linear) {
  const double c = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<int>(std::lround(c * 255));
}

// Alpha is not compared. The number after the label in a failure is the channel, 0 for red.
void expect_near(const std::array<std::uint8_t, 4>& got, std::array<int, 3> want, int tolerance, const char* what) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(got[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)], tolerance) << what << " " << i;
  }
}

// The parameter says whether the surface can be copied from.
class DemoRendererGpuTest : public ::testing::TestWithParam<bool> {
 protected:
  // Declared before the factory, which is built from it; members are initialized in this order.
  testing::ValidationLog log;
  gpu::InstanceFactory factory = testing::lavapipe_factory(log);
  testing::FakeEventLoop loop;
};

// The flat start world from above its grass, looking ahead and down; with and without a surface that
// can be copied from, a screenshot of that frame holds exactly what was presented.
TEST_P(DemoRendererGpuTest, FlatWorldFrameAndItsScreenshot) {
  const bool copy_source = GetParam();
  loop.initial_size = {320, 180};
  loop.gpu_surface = gpu::OffscreenSurfaceDescriptor{.copy_source = copy_source};
  RendererInputs inputs;
  inputs.window = loop.create_window({}).value();
  inputs.block_atlas = demo_atlas();

  ::testing::internal::CaptureStderr();
  Result<Renderer> created = init_graphics_backend(inputs, factory);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(created) << created.error().to_string();
  Renderer renderer = std::move(*created);
  // A surface that cannot be copied from must be reported as such, and the screenshot below still
  // has to work.
  EXPECT_EQ(renderer.can_capture, copy_source);

  testing::TempDir dir;
  // Queued before the drawing, so that the one frame drawn below is the one captured.
  queue_frame_screenshot(renderer, dir.path());
  const GameView view =
      render_testing::GameViewBuilder{}.demo_world(BlockWorld::flat_start_world()).player_at(0.5, 3.0, 0.5).build();
  const Vec3 direction = normalized(Vec3{0.0f, -0.5f, -1.0f});
  const Result<void> drawn = upload_snapshot_mesh(renderer, view, 0.0f, direction);
  ASSERT_TRUE(drawn) << drawn.error().to_string();

  const RgbaImage shown = renderer.surface.read_presented().value();
  ASSERT_EQ(shown.width, 320u);
  ASSERT_EQ(shown.height, 180u);
  // The middle of 320 x 180, where the crosshair lies over the world. Its darkest channel must
  // still be bright.
  const auto centre = pixel(shown, 160, 90);
  EXPECT_GE(std::min({centre[0], centre[1], centre[2]}), 200) << "crosshair";
  const auto& clear = renderer.clear_color;
  // Near the top edge, where the view passes over the ground and only the clear colour shows.
  expect_near(pixel(shown, 10, 1), {srgb_byte(clear[0]), srgb_byte(clear[1]), srgb_byte(clear[2])}, 2, "sky");
  expect_near(pixel(shown, 40, 160), {kGrassTop[0], kGrassTop[1], kGrassTop[2]}, 3, "grass");

  std::optional<gpu::ScreenshotResult> result;
  // The file is finished some time after the draw returns, so the test polls. The assignment
  // inside the condition keeps the result that ended the wait.
  ASSERT_TRUE(testing::wait_until([&] { return (result = poll_pending_result(renderer)).has_value(); },
                                  std::chrono::milliseconds(10)));
  ASSERT_TRUE(result->outcome) << result->outcome.error().to_string();
  std::ifstream file(*result->outcome, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  const RgbaImage written = png::decode_rgba(bytes, 4096, 1 << 26).value();
  EXPECT_EQ(written.width, shown.width);
  EXPECT_EQ(written.height, shown.height);
  // Exact equality with no tolerance: the PNG keeps its pixels unchanged, so any difference comes
  // from the capture.
  EXPECT_TRUE(written.pixels == shown.pixels);

  // The renderer goes before the inputs, which hold the window its surface was made for.
  renderer = {};
  inputs = {};
  EXPECT_THAT(log.take(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Surfaces, DemoRendererGpuTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "CopySource" : "ScreenshotFrame"; });

// The window pixel where a point of the world lies in the frame drawn from `eye` along `direction`.
std::array<std::uint32_t, 2> on_screen(const Renderer& renderer, Vec3 eye, Vec3 direction, Vec3 point) {
  // Dividing by w gives positions from -1 to 1 across the frame. With 320 x 180, 0.5 in x becomes
  // 1.5 * 0.5 * 320 = 240, and 0.5 in y becomes 0.5 * 0.5 * 180 = 45, flipped because rows count
  // downwards. The point must be in view, since a negative pixel does not fit the unsigned result.
  const Mat4 camera = renderer.world_view_projection(eye, direction).value();
  const Vec4 clip = camera * Vec4{point.x, point.y, point.z, 1.0f};
  const float width = static_cast<float>(renderer.surface_config.width);
  const float height = static_cast<float>(renderer.surface_config.height);
  return {static_cast<std::uint32_t>((clip.x / clip.w + 1.0f) * 0.5f * width),
          static_cast<std::uint32_t>((1.0f - clip.y / clip.w) * 0.5f * height)};
}

// The stack and the orb the game published lie on the grass ahead; the frame shows them there, and
// the same frame without them shows the grass.
TEST(DemoRendererEntitiesGpuTest, TheDroppedStackAndTheOrbOfThePublishedViewAreDrawnWhereTheyLie) {
  testing::ValidationLog log;
  testing::FakeEventLoop loop;
  loop.initial_size = {320, 180};
  loop.gpu_surface = gpu::OffscreenSurfaceDescriptor{};
  RendererInputs inputs;
  inputs.window = loop.create_window({}).value();
  inputs.block_atlas = demo_atlas();
  // Blue items and a white orb: neither is anywhere in the grass or the sky.
  inputs.dropped_item_textures =
      std::vector<RgbaImage>(item_render::kItemTextureCount, solid_image(16, 16, {0, 0, 255, 255}));
  inputs.orb_image = solid_image(64, 64, {255, 255, 255, 255});
  ::testing::internal::CaptureStderr();
  Result<Renderer> created = init_graphics_backend(inputs, testing::lavapipe_factory(log));
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(created) << created.error().to_string();
  Renderer renderer = std::move(*created);

  const Vec3 direction = normalized(Vec3{0.0f, -0.5f, -1.0f});
  const DVec3 stack_at{-0.5, 3.0, -2.5};
  const DVec3 orb_at{1.5, 3.0, -2.5};
  render_testing::GameViewBuilder builder;
  builder.demo_world(BlockWorld::flat_start_world()).player_at(0.5, 3.0, 0.5);
  // Camera and renderer are the same for both calls, so two images differ only by what the views
  // hold.
  const auto draw = [&](const GameView& view) {
    const Result<void> drawn = upload_snapshot_mesh(renderer, view, 0.0f, direction);
    EXPECT_TRUE(drawn) << drawn.error().to_string();
    return renderer.surface.read_presented().value();
  };
  // Taken before the entities are added to the same builder, as the picture to compare with.
  const RgbaImage bare = draw(builder.build());
  builder.dropped_item("voxelmoor:dirt", stack_at).orb(orb_at, 7);
  const RgbaImage with_entities = draw(builder.build());

  // The player's feet at y 3 plus the eye height of 1.62. It has to match the eye the frame is
  // drawn from, or the computed pixels would miss the entities.
  const Vec3 eye{0.5f, 3.0f + 1.62f, 0.5f};
  // Between the lowest and the highest point of its bob, the block is always there.
  const auto stack = on_screen(renderer, eye, direction, Vec3{-0.5f, 3.225f, -2.5f});
  const auto orb = on_screen(renderer, eye, direction, Vec3{1.5f, 3.1f, -2.5f});
  // Shows first that this pixel is grass without the stack, so the blue found next can only come
  // from the stack.
  expect_near(pixel(bare, stack[0], stack[1]), {kGrassTop[0], kGrassTop[1], kGrassTop[2]}, 3, "grass under the stack");
  const auto block = pixel(with_entities, stack[0], stack[1]);
  // Shading may darken the blue, hence the wide limits; the grass, with green at 200, is still far
  // outside them.
  EXPECT_GT(block[2], 100) << "the stack's block";
  EXPECT_LT(std::max(block[0], block[1]), 40) << "the stack's block";
  // The orb is laid over the grass half transparent, tinted from red to green.
  const auto grass = pixel(bare, orb[0], orb[1]);
  const auto tinted = pixel(with_entities, orb[0], orb[1]);
  // Measured against the same pixel of the bare frame, because the grass shows through and the
  // final colour depends on it.
  EXPECT_GT(tinted[0], grass[0] + 40) << "the orb's red over the grass";

  renderer = {};
  inputs = {};
  EXPECT_THAT(log.take(), IsEmpty());
}

}  // namespace
}  // namespace loam
