/*
 * Checks the GPU menu renderer without a graphics card: a recording back end serves as Vulkan, and
 * the tests compare the calls it traced. Machine supplies the window, its size and the factory,
 * while Requester keeps the receiving ends of the screenshot channels so that a test sees what was
 * handed over or refused. Reading the trace also empties it, so tests drain it before the step
 * they want to measure. The renderer is mostly driven frame by frame on the test's own thread, and
 * once through its thread function.
 */
#include "gui/menu_renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "gpu/recording_backend.h"
#include "testing/fake_window.h"
#include "testing/result_text.h"
#include "testing/wait.h"

namespace loam {
namespace {

using loam::testing::error_of;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The recording back end in the Vulkan place of the default factory, so that the Direct3D 12
// attempt fails as in the build; broken GPU rules are collected instead of stopping the test.
struct Machine {
  // The factory callback keeps a pointer to this Machine, so the Machine must outlive the
  // renderers made from it. Its mutex and atomic members already rule out copying and moving.
  explicit Machine(gpu::RecordingOptions options = {}) : backend(std::move(options)) {
    factory.set(gpu::Backend::Vulkan, [this](const gpu::InstanceDescriptor& descriptor) -> Result<gpu::Instance> {
      gpu::InstanceDescriptor captured = descriptor;
      captured.on_validation_error = [this](const gpu::ValidationError& error) {
        std::lock_guard lock(mutex);
        errors.push_back(error.to_string());
      };
      return backend.create_instance(captured);
    });
    window = loop.create_window({}).value();
  }

  // Size is read at call time, so a test can change it between two frames.
  MenuRendererWindow menu_window() {
    return {[this](const gpu::Instance& instance) { return instance.create_surface(window); }, [this] { ++redraws; },
            [this] { return size; }};
  }

  Result<MenuRenderer> renderer(bool vsync = true) { return MenuRenderer::create(menu_window(), vsync, factory); }

  // Returns the lines that begin with one of the heads, in recorded order. The others are thrown
  // away with the rest of the trace, so asking for a second head after the same frame finds
  // nothing; pass both heads in one call.
  std::vector<std::string> take(std::initializer_list<std::string_view> heads) {
    std::vector<std::string> out;
    for (const std::string& line : backend.take_trace()) {
      for (std::string_view head : heads) {
        if (line.starts_with(head)) {
          out.push_back(line);
          break;
        }
      }
    }
    return out;
  }

  gpu::RecordingBackend backend;
  gpu::InstanceFactory factory = gpu::factory_without_direct3d12();
  testing::FakeEventLoop loop;
  platform::WindowHandle window;
  std::pair<std::uint32_t, std::uint32_t> size{1280, 720};
  std::atomic<int> redraws{0};
  std::mutex mutex;
  std::vector<std::string> errors;
};

// A requester whose replies the test reads, with no writer behind it.
struct Requester {
  Requester() {
    auto [request_sender, request_receiver] = bounded_channel<gpu::ScreenshotRequest>(3);
    auto [reply_sender, reply_receiver] = unbounded_channel<gpu::ScreenshotResult>();
    requests = std::move(request_receiver);
    replies = std::move(reply_receiver);
    // The waker captures this, so a Requester must stay in place while requests made from it are
    // alive.
    channels = {request_sender, reply_sender, gpu::ScreenshotWaker::make([this] { ++wakes; })};
  }
  gpu::FrameScreenshotRequest request() { return {channels, "game"}; }
  // Empties the reply channel without blocking. A second call reports only replies that came after
  // the first.
  std::vector<std::string> answers() {
    std::vector<std::string> texts;
    while (auto result = replies.try_recv()) texts.push_back(error_of(result->outcome));
    return texts;
  }
  Receiver<gpu::ScreenshotRequest> requests;
  Receiver<gpu::ScreenshotResult> replies;
  gpu::ScreenshotChannels channels;
  std::atomic<int> wakes{0};
};

// Cuts out the text between the first two quotes. In p "ab" they stand at 2 and 5, so 5 - 2 - 1 =
// 2 characters are taken from position 3. A line without quotes comes back whole, because npos + 1
// wraps to 0.
std::vector<std::string> pass_labels(const std::vector<std::string>& lines) {
  std::vector<std::string> labels;
  for (const std::string& line : lines) {
    const std::size_t open = line.find('"');
    labels.push_back(line.substr(open + 1, line.find('"', open + 1) - open - 1));
  }
  return labels;
}

// Three outcomes are told apart: true for a drawn frame, false for a skipped one, and an error.
Result<bool> frame(MenuRenderer& renderer, bool blur, std::uint8_t menu_blur) {
  return renderer.render_frame(0.0f, 0.0f, std::chrono::steady_clock::now(), blur, menu_blur);
}

// Frames until the blur pipelines have come from their worker.
void wait_for_blur(MenuRenderer& renderer) {
  ASSERT_TRUE(testing::wait_until([&] {
    const bool drawn = frame(renderer, true, 5).has_value();
    EXPECT_TRUE(drawn);
    return !drawn || renderer.has_blur_pipelines();
  }));
  // The wait above also ends when a frame fails, hence this second check. A fatal assertion leaves
  // only this helper, not the test that called it.
  ASSERT_TRUE(renderer.has_blur_pipelines());
}

TEST(MenuRendererSetUp, DirectX12FailsQuietlyAndTheRecordingVulkanInstanceServes) {
  Machine machine;
  Result<MenuRenderer> renderer = machine.renderer();
  ASSERT_TRUE(renderer) << renderer.error().to_string();
  EXPECT_EQ(renderer->device().label(), "Voxelmoor menu device");
  const gpu::SurfaceConfiguration& config = renderer->configuration();
  // The first format that is not sRGB, the copy-source usage the surface offers, vsync.
  EXPECT_EQ(config.format, gpu::TextureFormat::Bgra8Unorm);
  EXPECT_EQ(config.usage, gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc);
  EXPECT_EQ(config.present_mode, gpu::PresentMode::AutoVsync);
  EXPECT_EQ(config.width, 1280u);
  // The collecting handler is set on the Vulkan entry alone, so the refused Direct3D attempt
  // leaves nothing here; an entry would mean that setup broke a GPU rule.
  EXPECT_THAT(machine.errors, IsEmpty());
}

TEST(MenuRendererSetUp, BothBackEndsFailingNamesEachOnItsOwnLine) {
  Machine machine(gpu::RecordingOptions{.device_failure = "out of memory"});
  EXPECT_EQ(error_of(machine.renderer()),
            "cannot initialize the menu GPU:\n"
            "DirectX 12: Direct3D 12 is not available in this build\n"
            "Vulkan: cannot create menu GPU device: out of memory");
  Machine no_adapter(gpu::RecordingOptions{.adapters = {}});
  EXPECT_EQ(error_of(no_adapter.renderer()),
            "cannot initialize the menu GPU:\n"
            "DirectX 12: Direct3D 12 is not available in this build\n"
            "Vulkan: no compatible menu GPU adapter");
}

TEST(MenuRendererSetUp, AnSrgbOnlySurfaceGivesSrgbTextures) {
  gpu::RecordingOptions options;
  options.surface.formats = {gpu::TextureFormat::Bgra8UnormSrgb};
  Machine machine(options);
  Result<MenuRenderer> renderer = machine.renderer();
  ASSERT_TRUE(renderer) << renderer.error().to_string();
  EXPECT_EQ(renderer->configuration().format, gpu::TextureFormat::Bgra8UnormSrgb);
  ASSERT_TRUE(renderer->update_overlay(Canvas(4, 4)).has_value());
  // Nothing was drained after setup, so the list starts with the 1x1 panorama textures that exist
  // before any upload. All three textures turn sRGB, but only the menu overlay has the surface's
  // bgra order.
  const auto textures = machine.take({"create_texture"});
  ASSERT_EQ(textures.size(), 3u);
  EXPECT_THAT(textures[0], ::testing::HasSubstr("\"panorama cube\" 1x1x6 rgba8unorm-srgb"));
  EXPECT_THAT(textures[1], ::testing::HasSubstr("\"panorama overlay\" 1x1x1 rgba8unorm-srgb"));
  EXPECT_THAT(textures[2], ::testing::HasSubstr("\"menu overlay\" 4x4x1 bgra8unorm-srgb"));
}

TEST(MenuRendererTextures, OverlayAndPanoramaRefusals) {
  Machine machine;
  MenuRenderer renderer = machine.renderer().value();
  EXPECT_EQ(error_of(renderer.update_overlay(Canvas(0, 5))), "menu overlay is empty");
  // One side over the limit is enough, even with the other at 1.
  EXPECT_EQ(error_of(renderer.update_overlay(Canvas(8193, 1))), "menu overlay size exceeds GPU limits");
  GuiAssets huge;
  // Only the size is read before the limit refuses it.
  huge.panorama_faces.assign(6, GuiImage{8193, 8193, {}});
  EXPECT_EQ(error_of(renderer.upload_panorama(Shared<GuiAssets>::make(std::move(huge)))),
            "Panorama texture size exceeds GPU limits");
  GuiAssets five;
  five.panorama_faces.assign(5, GuiImage::blank(2, 2));
  EXPECT_FALSE(renderer.upload_panorama(Shared<GuiAssets>::make(std::move(five))).has_value());
  // The same record again uploads nothing.
  GuiAssets good;
  good.panorama_faces.assign(6, GuiImage::blank(2, 2));
  good.panorama_overlay = GuiImage::blank(3, 1);
  const auto assets = Shared<GuiAssets>::make(std::move(good));
  machine.backend.take_trace();
  ASSERT_TRUE(renderer.upload_panorama(assets).has_value());
  // Six faces and one overlay make seven writes. The call also drops the create_texture lines, so
  // the check after the second upload sees that upload alone.
  EXPECT_EQ(machine.take({"write_texture"}).size(), 7u);
  ASSERT_TRUE(renderer.upload_panorama(assets).has_value());
  EXPECT_THAT(machine.take({"write_texture", "create_texture"}), IsEmpty());
}

TEST(MenuRendererJobs, GuiScaleZeroWritesOneAndFiveScreenshotsOverflowByOne) {
  Machine machine;
  MenuRenderer renderer = machine.renderer().value();
  machine.backend.take_trace();
  MenuRenderJob job;
  job.width = 1280;
  job.height = 720;
  job.gui_scale = 0;
  renderer.apply_job_settings(job);
  EXPECT_THAT(machine.take({"write_buffer"}), ElementsAre(::testing::HasSubstr("\"GUI integer scale\"")));
  // Equal to what 0 was stored as, so there is nothing to write. Had the raw 0 been remembered,
  // this call would write again.
  job.gui_scale = 1;
  renderer.apply_job_settings(job);
  EXPECT_THAT(machine.take({"write_buffer"}), IsEmpty());

  Requester requester;
  std::vector<gpu::FrameScreenshotRequest> five;
  for (int i = 0; i < 5; ++i) five.push_back(requester.request());
  // No frame is drawn here, so the queue cannot empty itself: five requests meet room for four,
  // one is answered at once and the others stay.
  renderer.queue_screenshot(std::move(five));
  EXPECT_THAT(requester.answers(), ElementsAre("screenshot queue is full"));
  EXPECT_TRUE(renderer.has_queued_screenshots());
}

TEST(MenuRendererFrame, UnblurredFramesFirstThenSixBlurPassesAndTheComposite) {
  Machine machine;
  MenuRenderer renderer = machine.renderer().value();
  ASSERT_TRUE(renderer.update_overlay(Canvas(427, 240)).has_value());
  machine.backend.take_trace();
  // Before the pipelines arrive a blurred frame is drawn without blur and without error.
  ASSERT_EQ(frame(renderer, true, 5), true);
  // Asked after the frame: if the pipelines are still absent now, that frame cannot have used
  // them. If the worker was quick, the frame may have gone either way and nothing is checked.
  if (!renderer.has_blur_pipelines()) {
    EXPECT_THAT(pass_labels(machine.take({"begin_render_pass"})), ElementsAre("menu composite"));
  }
  wait_for_blur(renderer);
  machine.backend.take_trace();
  ASSERT_EQ(frame(renderer, true, 25), true);
  // Taken whole and sorted here, since calling take for the passes would discard the buffer
  // writes.
  const auto trace = machine.backend.take_trace();
  std::vector<std::string> passes;
  std::vector<std::string> writes;
  for (const std::string& line : trace) {
    if (line.starts_with("begin_render_pass")) passes.push_back(line);
    if (line.starts_with("write_buffer")) writes.push_back(line);
  }
  // One panorama pass, three horizontal and vertical pairs and one composite make eight. In a
  // separable blur the vertical pass works on the horizontal result, so the order counts as well
  // as the number.
  EXPECT_THAT(pass_labels(passes), ElementsAre("panorama at framebuffer resolution", "menu horizontal blur",
                                               "menu vertical blur", "menu horizontal blur", "menu vertical blur",
                                               "menu horizontal blur", "menu vertical blur", "menu composite"));
  EXPECT_THAT(writes, ElementsAre(::testing::HasSubstr("\"menu blur radius\""),
                                  ::testing::HasSubstr("\"panorama parameters\"")));
  // The title screen, or blur 0: the composite draws the panorama directly.
  ASSERT_EQ(frame(renderer, false, 5), true);
  EXPECT_THAT(pass_labels(machine.take({"begin_render_pass"})), ElementsAre("menu composite"));
  // Blur is asked for but its strength is 0, which takes the same short path although the
  // pipelines are ready.
  ASSERT_EQ(frame(renderer, true, 0), true);
  EXPECT_THAT(pass_labels(machine.take({"begin_render_pass"})), ElementsAre("menu composite"));
  EXPECT_THAT(machine.errors, IsEmpty());
}

TEST(MenuRendererFrame, SurfaceOutcomes) {
  Machine machine;
  MenuRenderer renderer = machine.renderer().value();
  machine.size = {0, 720};
  machine.backend.take_trace();
  // With a zero side the frame is skipped before a surface texture is requested, as the missing
  // acquire line shows.
  EXPECT_EQ(frame(renderer, false, 0), false);
  EXPECT_THAT(machine.take({"acquire"}), IsEmpty());
  machine.size = {1280, 720};
  for (auto status : {gpu::SurfaceTextureStatus::Timeout, gpu::SurfaceTextureStatus::Occluded,
                      gpu::SurfaceTextureStatus::Outdated, gpu::SurfaceTextureStatus::Lost}) {
    machine.backend.push_acquisition(status);
    EXPECT_EQ(frame(renderer, false, 0), false) << gpu::surface_status_name(status);
  }
  // A suboptimal texture can still be drawn to. Coming right after the lost surface, this frame
  // also shows that the renderer recovered from it.
  machine.backend.push_acquisition(gpu::SurfaceTextureStatus::Suboptimal);
  EXPECT_EQ(frame(renderer, false, 0), true);
  machine.backend.push_acquisition(gpu::SurfaceTextureStatus::Validation);
  EXPECT_EQ(error_of(frame(renderer, false, 0)), "menu surface validation failed");
  machine.backend.lose_device(gpu::DeviceLostReason::Unknown, "gone");
  EXPECT_EQ(error_of(frame(renderer, false, 0)), "menu graphics device was lost");
}

TEST(MenuRendererFrame, AScreenshotOnASurfaceWithoutCopySourceGoesThroughItsOwnFrame) {
  gpu::RecordingOptions options;
  // Without CopySrc the surface texture cannot be the source of a copy, so the renderer creates a
  // texture of its own for this frame.
  options.surface.usages = gpu::TextureUsage::RenderAttachment;
  Machine machine(options);
  MenuRenderer renderer = machine.renderer().value();
  Requester requester;
  renderer.queue_screenshot({requester.request()});
  machine.backend.take_trace();
  ASSERT_EQ(frame(renderer, false, 0), true);
  const auto trace = machine.take({"create_texture", "begin_render_pass", "copy_texture_to_buffer"});
  ASSERT_GE(trace.size(), 3u);
  EXPECT_THAT(trace[0], ::testing::HasSubstr("\"menu screenshot frame\""));
  auto request = requester.requests.try_recv();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->folder, std::filesystem::path("game") / "screenshots");
  // Replies are the writer's to send and none is running, so a screenshot that went well leaves
  // this channel empty.
  EXPECT_THAT(requester.answers(), IsEmpty());
  EXPECT_FALSE(renderer.has_queued_screenshots());
}

TEST(MenuRendererThread, AScriptedValidationErrorIsSentAndClosesTheSlot) {
  Machine machine;
  machine.backend.push_acquisition(gpu::SurfaceTextureStatus::Validation);
  auto slot = Shared<MenuRenderJobSlot>::make();
  auto [sender, receiver] = unbounded_channel<Error>();
  Requester requester;
  MenuRenderJob job;
  job.width = 1280;
  job.height = 720;
  job.overlay = Canvas(4, 4);
  ASSERT_TRUE(gpu::post_menu_render_job(*slot, std::move(job), nullptr).has_value());
  // The sender is moved through to thread_main, so none is left once the thread ends. That closes
  // the channel, and the second recv below returns empty instead of blocking. Moving out of a
  // capture needs the lambda to be mutable.
  std::thread thread([&machine, slot, sender = std::move(sender)]() mutable {
    menu_renderer::thread_main(machine.menu_window(), slot, std::move(sender), true, machine.factory);
  });
  thread.join();
  EXPECT_EQ(receiver.recv().value().to_string(), "menu surface validation failed");
  EXPECT_FALSE(receiver.recv().has_value());
  // The closed slot refuses the job and also answers the screenshot inside it, so the requester is
  // not left waiting.
  EXPECT_EQ(error_of(gpu::post_menu_render_job(*slot, MenuRenderJob{.screenshots = {requester.request()}}, &receiver)),
            "menu renderer stopped unexpectedly");
  EXPECT_THAT(requester.answers(), ElementsAre("menu renderer stopped before taking screenshot"));
  EXPECT_GE(machine.redraws.load(), 2);
}

TEST(FailPendingMenuScreenshots, AnswersEveryWaitingRequestStampedAndWakesEachTime) {
  Requester requester;
  std::deque<gpu::FrameScreenshotRequest> empty;
  menu_renderer::fail_pending_menu_screenshots(empty);
  EXPECT_THAT(requester.answers(), IsEmpty());
  EXPECT_EQ(requester.wakes.load(), 0);

  std::deque<gpu::FrameScreenshotRequest> queue{requester.request(), requester.request()};
  // Two requests give two replies and two wakes, and the queue ends empty so that neither can be
  // answered again.
  menu_renderer::fail_pending_menu_screenshots(queue);
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(requester.wakes.load(), 2);
  EXPECT_THAT(requester.answers(), ElementsAre("menu renderer stopped before taking screenshot",
                                               "menu renderer stopped before taking screenshot"));
  EXPECT_FALSE(requester.requests.try_recv().has_value());
}

}  // namespace
}  // namespace loam
