#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "gpu/recording_backend.h"
#include "menu_fixture.h"
#include "platform/testing/latch.h"

namespace loam::menu_test {
namespace {

// The recording back end in the Vulkan place, so that the Direct3D 12 attempt fails as in the
// build; it outlives every renderer thread the test starts.
struct RecordingGpu {
  RecordingGpu() {
    factory.set(gpu::Backend::Vulkan, [this](const gpu::InstanceDescriptor& descriptor) -> Result<gpu::Instance> {
      gpu::InstanceDescriptor captured = descriptor;
      captured.on_validation_error = [this](const gpu::ValidationError& error) {
        std::lock_guard lock(mutex);
        errors.push_back(error.to_string());
      };
      return backend.create_instance(captured);
    });
  }
  GpuRendererStarter starter() {
    return [this](GpuRendererStart start) { return menu::start_gpu_renderer_on(std::move(start), factory); };
  }

  gpu::RecordingBackend backend;
  gpu::InstanceFactory factory = gpu::factory_without_direct3d12();
  std::mutex mutex;
  std::vector<std::string> errors;
};

// The least asset set the GPU renderer takes: a panorama of six 1 x 1 faces.
Shared<GuiAssets> panorama_assets() {
  GuiAssets assets = *minimal_assets();
  assets.panorama_faces.assign(6, GuiImage::filled(1, 1, 0xFF000000));
  assets.panorama_overlay = GuiImage::blank(1, 1);
  return Shared<GuiAssets>::make(std::move(assets));
}

TEST_F(MenuAppTest, AValidationErrorAtAcquisitionSwitchesToSoftwareAndSaysWhy) {
  // Static: a renderer thread that is let go may still be ending when the test is over.
  static RecordingGpu gpu;
  gpu.backend.push_acquisition(gpu::SurfaceTextureStatus::Validation);
  model.gpu_renderer_starter = gpu.starter();
  model.gui_assets = panorama_assets();
  model.screen = MenuScreen::Title;
  MenuApp app(model, loop.waker());
  ::testing::internal::CaptureStderr();
  const Result<void> ran = run_until(loop, app, [&] { return model.status_message && last_frame(loop) != nullptr; });
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ran) << ran.error().to_string();
  // The renderer started: no fallback line.
  EXPECT_EQ(errors.find("Menu GPU unavailable"), std::string::npos) << errors;
  EXPECT_TRUE(loop.window().attributes.gpu);
  EXPECT_EQ(model.status_message,
            "Graphics device unavailable; using software rendering: menu surface validation failed");
  EXPECT_FALSE(app.gpu_renderer);
  EXPECT_TRUE(app.software_renderer);
  EXPECT_FALSE(app.error);
  app.close();
}

TEST_F(MenuAppTest, AJobThatTakesOverAPendingOverlayKeepsThePanoramaAssets) {
  model.gui_assets = panorama_assets();
  model.screen = MenuScreen::Title;
  MenuApp app(model, loop.waker());
  app.resumed(loop);
  auto [error_sender, errors] = unbounded_channel<Error>();
  auto [surface_sender, surfaces] = unbounded_channel<SurfaceRequest>();
  const auto slot = Shared<MenuRenderJobSlot>::make();
  app.gpu_renderer.emplace(std::move(errors), std::move(surfaces), slot, std::jthread(),
                           Shared<RendererThreadDone>::make());
  app.needs_redraw = true;
  ASSERT_TRUE(app.post_gpu_frame(0.0f, false));
  // The renderer has not taken the first job when the next redraw, with no new overlay, comes.
  ASSERT_TRUE(app.post_gpu_frame(0.0f, false));
  std::optional<MenuRenderJob> job = gpu::take_menu_render_job(*slot);
  ASSERT_TRUE(job);
  ASSERT_TRUE(job->overlay);
  ASSERT_TRUE(job->assets);
  EXPECT_TRUE(Shared<GuiAssets>::same(*job->assets, *model.gui_assets));
  app.close();
}

TEST_F(MenuAppTest, WithoutAStarterTheWindowIsPlainAndTheMenuDrawsInSoftware) {
  model.gui_assets = minimal_assets();
  MenuApp app(model, loop.waker());
  ::testing::internal::CaptureStderr();
  app.resumed(loop);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors, "Menu GPU unavailable; using software drawing: no GPU device available\n");
  EXPECT_FALSE(loop.window().attributes.gpu);
  EXPECT_FALSE(app.gpu_renderer);
  EXPECT_TRUE(app.software_renderer);
  app.close();
}

TEST(MenuSurfaceRequests, ReleasingTheHandleJoinsARendererWaitingForItsSurfaceOrItsNextJob) {
  RecordingGpu gpu;
  const gpu::Instance instance = gpu.backend.create_instance({});
  for (const bool after_surface : {false, true}) {
    auto [error_sender, errors] = unbounded_channel<Error>();
    auto [request_sender, requests] = unbounded_channel<SurfaceRequest>();
    const auto slot = Shared<MenuRenderJobSlot>::make();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    testing::Latch asked(1);
    std::jthread thread([requester = SurfaceRequester{request_sender, [&asked] { asked.count_down(); }}, instance, slot,
                         finished, after_surface, &asked](std::stop_token) {
      if (after_surface) {
        asked.count_down();
        // Waits for a job until the slot closes.
        while (gpu::take_menu_render_job(*slot)) {
        }
      } else {
        EXPECT_FALSE(menu_renderer::request_window_surface(requester, instance));
      }
      finished->store(true);
    });
    request_sender = {};
    std::optional<GpuMenuRendererHandle> handle;
    handle.emplace(std::move(errors), std::move(requests), slot, std::move(thread), Shared<RendererThreadDone>::make());
    asked.wait();
    // The thread is held where the handle must release it: nothing is left running after the handle.
    handle.reset();
    EXPECT_TRUE(finished->load()) << after_surface;
  }
}

TEST(MenuSurfaceRequests, AGoneWindowAndAnUnansweredRequestAreNamed) {
  RecordingGpu gpu;
  const gpu::Instance instance = gpu.backend.create_instance({});
  {
    auto [sender, receiver] = unbounded_channel<SurfaceRequest>();
    receiver = Receiver<SurfaceRequest>();
    const SurfaceRequester requester{sender, {}};
    EXPECT_EQ(menu_renderer::request_window_surface(requester, instance).error().to_string(),
              "menu window is no longer available");
  }
  {
    auto [sender, receiver] = unbounded_channel<SurfaceRequest>();
    // The UI thread drops the request without answering it.
    const SurfaceRequester requester{sender, [&receiver] { (void)receiver.try_recv(); }};
    EXPECT_EQ(menu_renderer::request_window_surface(requester, instance).error().to_string(),
              "menu window closed during surface creation");
  }
}

}  // namespace
}  // namespace loam::menu_test
