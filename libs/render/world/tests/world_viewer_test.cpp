/*
 * Checks what a resume does to the viewer: the window and renderer are made once, settings and
 * images decide what the renderer gets, and a failure either costs a line of output or ends the
 * viewer. The tests fill a WorldViewerState, resume it on a fake event loop and read back the
 * state, the loop or the text sent to standard error. The back ends have to be set before the
 * resume. Tests that try several settings build a new state for each, because a state that already
 * has its renderer ignores a further resume.
 */
#include "render/world/world_viewer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "render/world/tests/recording_machine.h"
#include "render/world/tests/viewer_fakes.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using namespace std::chrono_literals;
using ::testing::IsEmpty;

// The machine is declared before the viewer, so the viewer and the handles it holds are destroyed
// first, while the machine still exists.
class WorldViewerStart : public ::testing::Test {
 protected:
  void SetUp() override {
    viewer.backends = machine.factory;
    // 32 by 16 pixels of four bytes make 2048 bytes, all 255, with no sprites; the size comes back
    // in the gpu_atlas_size check.
    viewer.block_atlas =
        Shared<Atlas>::make(std::vector<std::uint8_t>(32 * 16 * 4, 255), 32, 16, std::map<ResourceId, AtlasSprite>{});
  }
  // The standard error of one resume, without the lines of back ends tried before the one that works.
  std::string resume() { return resume(viewer, machine.loop); }
  // Takes the state and the loop as parameters so a test can resume a second viewer. A silent
  // resume returns an empty string.
  static std::string resume(WorldViewerState& v, platform::ActiveEventLoop& loop) {
    ::testing::internal::CaptureStderr();
    world_viewer::resumed(v, loop);
    std::string kept;
    for (const std::string& line : testing::lines_of(::testing::internal::GetCapturedStderr())) {
      if (line.find("initialization failed") == std::string::npos) kept += line + "\n";
    }
    return kept;
  }

  render_testing::Machine machine;
  WorldViewerState viewer;
};

TEST_F(WorldViewerStart, OpensTheWindowOnceWithTheRenderer) {
  viewer.video.fullscreen = true;
  Result<ViewerScreenshotService> service = viewer_screenshots::start_service(platform::Waker{});
  ASSERT_TRUE(service) << service.error().to_string();
  viewer.screenshots.emplace(std::move(*service));
  const std::string err = resume();
  ASSERT_FALSE(viewer.error) << viewer.error->to_string();
  ASSERT_EQ(machine.loop.windows().size(), 1u);
  const platform::WindowAttributes& a = machine.loop.window().attributes;
  EXPECT_EQ(a.title, "Voxelmoor 26.3");
  EXPECT_EQ(a.inner_size.width, 1280);
  EXPECT_EQ(a.inner_size.height, 720);
  ASSERT_TRUE(a.min_inner_size);
  EXPECT_EQ(a.min_inner_size->width, 320);
  EXPECT_EQ(a.min_inner_size->height, 240);
  EXPECT_EQ(a.fullscreen, platform::FullscreenMode::Borderless);
  EXPECT_TRUE(a.gpu);
  ASSERT_TRUE(viewer.renderer);
  ASSERT_TRUE(viewer.window);
  // The screenshot service is given the new window.
  const std::optional<platform::WindowHandle> served = viewer.screenshots->target->window.lock();
  ASSERT_TRUE(served);
  EXPECT_TRUE(platform::WindowHandle::same(*served, *viewer.window));
  EXPECT_EQ(viewer.frame.gpu_atlas_size, (std::pair<std::uint32_t, std::uint32_t>{32, 16}));
  EXPECT_EQ(viewer.render_start, viewer.last_step);
  EXPECT_EQ(viewer.pacer.deadline, viewer.render_start);
  EXPECT_FALSE(machine.loop.exiting());

  // A second resume changes nothing and says nothing.
  const auto created = viewer.renderer->created_at;
  EXPECT_EQ(resume(), "");
  EXPECT_EQ(machine.loop.windows().size(), 1u);
  // An unchanged creation time shows that the renderer was not rebuilt.
  EXPECT_EQ(viewer.renderer->created_at, created);

  EXPECT_EQ(world_viewer::window_attributes(VideoSettings{}).fullscreen, platform::FullscreenMode::None);
}

TEST_F(WorldViewerStart, FieldOfViewAndPacerInterval) {
  struct Case {
    std::uint16_t fov;
    float degrees;
  };
  // The field of view is held to 30 to 110 degrees, so 29 becomes 30 and 111 becomes 110.
  for (const Case c : {Case{29, 30}, Case{30, 30}, Case{70, 70}, Case{110, 110}, Case{111, 110}}) {
    WorldViewerState v;
    v.backends = machine.factory;
    v.video.fov = c.fov;
    v.video.view_bobbing = false;
    ::testing::internal::CaptureStderr();
    world_viewer::resumed(v, machine.loop);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(v.renderer);
    EXPECT_EQ(v.renderer->fov, c.degrees) << c.fov;
    EXPECT_FALSE(v.renderer->view_bob);
  }
  struct Rate {
    std::uint16_t max_fps;
    std::optional<std::chrono::nanoseconds> interval;
  };
  // The interval is one second divided by the rate, rounded down: 259 gives 3861003 ns. A rate of
  // 0 is timed like 1, and from 260 up there is no interval.
  for (const Rate r : {Rate{0, 1s}, Rate{1, 1s}, Rate{2, 500'000'000ns}, Rate{259, 3'861'003ns},
                       Rate{260, std::nullopt}, Rate{65535, std::nullopt}}) {
    WorldViewerState v;
    v.backends = machine.factory;
    v.video.max_fps = r.max_fps;
    ::testing::internal::CaptureStderr();
    world_viewer::resumed(v, machine.loop);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(v.pacer.interval, r.interval) << r.max_fps;
    // The rate keeps the setting as given, even where the interval treats 0 as 1.
    EXPECT_EQ(v.pacer.rate, r.max_fps);
  }
}

TEST_F(WorldViewerStart, OptionalPassesFollowTheirInputs) {
  // The End: its sky, no star dome or sunrise fan.
  viewer.environment = EnvironmentData{};
  viewer.environment->skybox_end = true;
  viewer.images.end_sky = EndSkyTexture{RgbaImage::blank(4, 4), false, false};
  viewer.images.weather = std::pair{RgbaImage::blank(4, 4), RgbaImage::blank(4, 4)};
  // A pass left out for lack of its input is not reported, so the missing underwater image adds no
  // line.
  EXPECT_EQ(resume(), "");
  ASSERT_TRUE(viewer.renderer);
  const SkyPasses& passes = viewer.renderer->sky_passes;
  EXPECT_TRUE(passes.end_sky);
  EXPECT_TRUE(passes.weather);
  EXPECT_FALSE(passes.sky);
  EXPECT_FALSE(passes.sun);
  EXPECT_FALSE(passes.underwater);

  // The overworld skybox: the star dome with its fan.
  WorldViewerState overworld;
  overworld.backends = machine.factory;
  overworld.environment = EnvironmentData{};
  EXPECT_EQ(resume(overworld, machine.loop), "");
  EXPECT_TRUE(overworld.renderer->sky_passes.sky);

  // No sky state: no optional pass at all.
  WorldViewerState skyless;
  skyless.backends = machine.factory;
  skyless.sky.reset();
  skyless.environment = EnvironmentData{};
  // Weather images are supplied, so their absence cannot be the reason that the weather pass is
  // left out.
  skyless.images.weather = std::pair{RgbaImage::blank(4, 4), RgbaImage::blank(4, 4)};
  ::testing::internal::CaptureStderr();
  world_viewer::resumed(skyless, machine.loop);
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(skyless.renderer->sky_passes.sky);
  EXPECT_FALSE(skyless.renderer->sky_passes.weather);
}

TEST_F(WorldViewerStart, AFailedPassCostsOneLine) {
  // An oversized image loses its own pass and is reported once; the renderer is still made and the
  // viewer carries no error.
  viewer.images.underwater = RgbaImage::blank(8193, 1);
  EXPECT_EQ(resume(), "Underwater overlay rendering is unavailable: underwater texture exceeds GPU limits\n");
  ASSERT_TRUE(viewer.renderer);
  EXPECT_FALSE(viewer.renderer->sky_passes.underwater);
  EXPECT_FALSE(viewer.error);
}

TEST_F(WorldViewerStart, TheGuiSuppliesTheRendererImages) {
  auto gui = std::make_unique<render_testing::FakeGui>();
  // One image for each item texture. The fake is filled before it is moved into the viewer, since
  // the move empties the local pointer.
  gui->uploads = std::vector<RgbaImage>(item_render::kItemTextureCount, RgbaImage::blank(16, 16));
  gui->orb = RgbaImage::blank(64, 64);
  viewer.gui = std::move(gui);
  resume();
  ASSERT_TRUE(viewer.renderer);
  EXPECT_TRUE(viewer.renderer->dropped_items);
  EXPECT_TRUE(viewer.renderer->orbs);
  EXPECT_TRUE(viewer.renderer->ground_items);
}

TEST_F(WorldViewerStart, FailuresEndTheViewer) {
  // No back end can be initialised.
  viewer.backends.set(gpu::Backend::Vulkan,
                      [](const gpu::InstanceDescriptor&) -> Result<gpu::Instance> { return fail("no Vulkan loader"); });
  resume();
  ASSERT_TRUE(viewer.error);
  EXPECT_THAT(viewer.error->to_string(), ::testing::HasSubstr("no Vulkan loader"));
  EXPECT_FALSE(viewer.renderer);
  // The window was opened before the back end failed, so the viewer's handle has to go and the
  // window itself has to close.
  EXPECT_FALSE(viewer.window);
  EXPECT_TRUE(machine.loop.exiting());
  EXPECT_TRUE(machine.loop.window().closed) << "the window handle was let go";

  // The window cannot be made.
  testing::FakeEventLoop refusing;
  // Without a window the loop's own reason becomes the error unchanged, and the loop is told to
  // exit.
  refusing.refuse_windows = "no display";
  WorldViewerState v;
  v.backends = machine.factory;
  world_viewer::resumed(v, refusing);
  ASSERT_TRUE(v.error);
  EXPECT_EQ(v.error->to_string(), "no display");
  EXPECT_FALSE(v.renderer);
  EXPECT_TRUE(refusing.exiting());
}

}  // namespace
}  // namespace loam
