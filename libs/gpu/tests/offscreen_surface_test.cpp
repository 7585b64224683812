/*
 * Puts an off-screen surface through its cycle of configure, acquire, present and read back, with
 * no real window behind it. The descriptor is placed in the fake event loop before the window is
 * created, the surface is made from that window, and the test can go on changing the descriptor
 * through loop.window(). An acquired frame counts as held until it is presented or until its
 * texture and views are all dropped. One test leaves the descriptor out to show how an ordinary
 * window surface differs.
 */
#include "gpu/offscreen_surface.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gpu_fixture.h"
#include "testing/fake_window.h"
#include "testing/result_text.h"

namespace loam::gpu {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;
using Status = SurfaceTextureStatus;

TEST(OffscreenSurface, OffersItsDescriptorAndReplaysQueuedOutcomes) {
  testing::Gpu gpu;
  loam::testing::FakeEventLoop loop;
  loop.initial_size = {8, 4};
  loop.gpu_surface = OffscreenSurfaceDescriptor{
      {TextureFormat::Rgba8Unorm}, {PresentMode::Fifo}, false, {Status::Outdated, Status::Suboptimal, Status::Lost}};
  const platform::WindowHandle window = loop.create_window({}).value();
  gpu.backend.take_trace();
  const Surface surface = gpu.instance.create_surface(window).value();
  // The recording back end's own scripted surface is not involved.
  EXPECT_THAT(gpu.backend.take_trace(), Not(Contains("create_surface")));

  const SurfaceCapabilities caps = surface.capabilities(gpu.adapter);
  EXPECT_EQ(caps.formats, std::vector{TextureFormat::Rgba8Unorm});
  EXPECT_EQ(caps.present_modes, std::vector{PresentMode::Fifo});
  EXPECT_EQ(caps.usages, TextureUsage::RenderAttachment);
  // This refusal uses up none of the queued outcomes: the loop below still begins with Outdated.
  EXPECT_EQ(surface.get_current_texture().status, Status::Validation);  // not configured yet
  surface.configure(gpu.device, surface.default_configuration(gpu.adapter, 8, 4).value());

  std::vector<Status> statuses;
  std::vector<bool> textured;
  // Three outcomes are queued and four frames acquired, so the last shows that an empty queue
  // means Ready. Each frame is dropped at the end of its turn, otherwise the next acquisition
  // would be refused.
  for (int i = 0; i < 4; ++i) {
    SurfaceTexture frame = surface.get_current_texture();
    statuses.push_back(frame.status);
    textured.push_back(static_cast<bool>(frame.texture));
  }
  EXPECT_EQ(statuses, (std::vector{Status::Outdated, Status::Suboptimal, Status::Lost, Status::Ready}));
  EXPECT_EQ(textured, (std::vector{false, true, false, true}));

  // Two of the four frames had a texture, but none was presented, so there is nothing to read.
  EXPECT_EQ(loam::testing::error_of(surface.read_presented()), "no frame has been presented");
  // The outcome is added to the window's own descriptor after the surface was made, so the surface
  // must look there at each acquisition.
  loop.window().gpu_surface->acquisitions.push_back(Status::Suboptimal);
  SurfaceTexture frame = surface.get_current_texture();
  ASSERT_EQ(frame.status, Status::Suboptimal);
  EXPECT_EQ(frame.texture.size(), (Extent3d{8, 4, 1}));
  frame.present();
  // Clears change nothing on this back end: the frame reads back as the texture's zeroed memory.
  EXPECT_EQ(surface.read_presented().value(), RgbaImage::blank(8, 4));
  EXPECT_THAT(gpu.take_errors(), IsEmpty());
}

TEST(OffscreenSurface, ASecondTextureWhileTheFirstIsHeldIsRefused) {
  testing::Gpu gpu;
  loam::testing::FakeEventLoop loop;
  loop.gpu_surface = OffscreenSurfaceDescriptor{};
  const Surface surface = gpu.instance.create_surface(loop.create_window({}).value()).value();
  surface.configure(gpu.device, surface.default_configuration(gpu.adapter, 8, 4).value());

  SurfaceTexture first = surface.get_current_texture();
  ASSERT_EQ(first.status, Status::Ready);
  TextureView view = first.texture.create_view();
  EXPECT_EQ(surface.get_current_texture().status, Status::Validation);
  first = {};
  EXPECT_EQ(surface.get_current_texture().status, Status::Validation);  // the view still holds it
  view = {};
  // Dropped unpresented, it is given back.
  SurfaceTexture second = surface.get_current_texture();
  ASSERT_EQ(second.status, Status::Ready);
  second.present();
  // Presenting ends the hold, even though the variable second is still in scope.
  EXPECT_EQ(surface.get_current_texture().status, Status::Ready);
  EXPECT_THAT(gpu.take_errors(), IsEmpty());
}

TEST(OffscreenSurface, AcquiringWaitsForTheFrameTheLatencyAllowsNoLonger) {
  testing::Gpu gpu;
  loam::testing::FakeEventLoop loop;
  loop.gpu_surface = OffscreenSurfaceDescriptor{};
  const Surface surface = gpu.instance.create_surface(loop.create_window({}).value()).value();
  SurfaceConfiguration configuration = surface.default_configuration(gpu.adapter, 8, 4).value();
  configuration.desired_maximum_frame_latency = 2;
  surface.configure(gpu.device, configuration);
  std::vector<std::string> polls;
  // Frame n makes submissions 2n-1 and 2n. Frame 3 must therefore wait for submission 2, the last
  // of frame 1, and frame 4 for submission 4.
  for (int frame = 1; frame <= 4; ++frame) {
    SurfaceTexture texture = surface.get_current_texture();
    // The trace taken here also holds the previous frame's submissions and present, hence the
    // filter on poll lines.
    for (const std::string& line : gpu.backend.take_trace())
      if (line.starts_with("poll")) polls.push_back(std::to_string(frame) + ": " + line);
    ASSERT_EQ(texture.status, Status::Ready);
    // Two submissions a frame: each present marks the newer.
    for (int i = 0; i < 2; ++i) (void)gpu.queue.submit({gpu.device.create_command_encoder("frame").finish()});
    texture.present();
  }
  // Frames 1 and 2 may be in flight at once; frame 3 waits for frame 1's work, 4 for frame 2's.
  EXPECT_EQ(polls, (std::vector<std::string>{"3: poll wait=2", "4: poll wait=4"}));
  EXPECT_THAT(gpu.take_errors(), IsEmpty());
}

TEST(OffscreenSurface, WindowSurfacesKeepNoFrames) {
  testing::Gpu gpu;
  loam::testing::FakeEventLoop loop;
  // No descriptor was set on the loop, so this is a plain window surface: it can present, but has
  // nothing to read back.
  const Surface surface = gpu.instance.create_surface(loop.create_window({}).value()).value();
  surface.configure(gpu.device, surface.default_configuration(gpu.adapter, 8, 4).value());
  surface.get_current_texture().present();
  EXPECT_EQ(loam::testing::error_of(surface.read_presented()), "only off-screen surfaces keep presented frames");
}

TEST(OffscreenSurface, IsLostWhenItsWindowStopsOfferingIt) {
  testing::Gpu gpu;
  loam::testing::FakeEventLoop loop;
  loop.initial_size = {8, 4};
  loop.gpu_surface = OffscreenSurfaceDescriptor{};
  const Surface surface = gpu.instance.create_surface(loop.create_window({}).value()).value();
  surface.configure(gpu.device, surface.default_configuration(gpu.adapter, 8, 4).value());
  // The surface is already configured here, and still falls back to Lost and to empty capabilities
  // once the descriptor is gone.
  loop.window().gpu_surface.reset();
  EXPECT_EQ(surface.get_current_texture().status, Status::Lost);
  EXPECT_THAT(surface.capabilities(gpu.adapter).formats, IsEmpty());
}

}  // namespace
}  // namespace loam::gpu
