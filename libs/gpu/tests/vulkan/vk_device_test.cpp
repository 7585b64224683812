#include "gpu/vk_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "gpu/gpu_backend.h"
#include "vk_fixture.h"

namespace loam::gpu::testing {
namespace {

using VulkanDevice = VulkanTest;

TEST_F(VulkanDevice, TheOnlyAdapterHereIsACpuOneAndItIsTaken) {
  EXPECT_EQ(adapter.info().device_type, DeviceType::Cpu);
  EXPECT_EQ(adapter.info().backend, Backend::Vulkan);
  EXPECT_TRUE(instance.request_adapter({.force_fallback_adapter = true}));
  EXPECT_EQ(device.limits(), Limits::webgpu_defaults());
}

TEST_F(VulkanDevice, TheDefaultFactoryBuildsVulkanInstances) {
  auto made = Instance::create({.backend = Backend::Vulkan});
  ASSERT_TRUE(made) << made.error().to_string();
  EXPECT_EQ(made->backend(), Backend::Vulkan);
  const auto found = made->request_adapter({});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->info().backend, Backend::Vulkan);
}

TEST_F(VulkanDevice, LimitsTheHardwareCannotGiveRefuseTheDevice) {
  Limits limits = Limits::webgpu_defaults();
  limits.max_texture_dimension_2d = 1u << 20;
  const auto refused = adapter.request_device({.label = "too large", .required_limits = limits});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(
      refused.error().to_string().starts_with("adapter limits are below the WebGPU defaults: "
                                              "maxImageDimension2D is "))
      << refused.error().to_string();
}

TEST_F(VulkanDevice, DestroyReportsDestroyedOnceAndDroppingReportsNothing) {
  std::vector<DeviceLostReason> reasons;
  device.set_device_lost_callback([&](DeviceLostReason reason, std::string_view) { reasons.push_back(reason); });
  device.destroy();
  device.destroy();
  EXPECT_EQ(reasons, std::vector<DeviceLostReason>{DeviceLostReason::Destroyed});

  int dropped_reports = 0;
  {
    auto other = adapter.request_device({.label = "dropped device"});
    ASSERT_TRUE(other);
    other->set_device_lost_callback([&](DeviceLostReason, std::string_view) { ++dropped_reports; });
  }
  EXPECT_EQ(dropped_reports, 0);
}

TEST_F(VulkanDevice, ObjectsDroppedDuringASubmissionOutliveIt) {
  // Everything here is dropped while lavapipe may still be drawing with it; the validation layer
  // reports any object destroyed too early.
  SubmissionIndex last;
  for (int frame = 0; frame < 3; ++frame) {
    const Texture t = target(TextureFormat::Rgba8Unorm, 320, 180);
    const std::vector<float> full = quad(-1, -1, 1, 1, 0.5f, {1, 0, 1, 1});
    const Buffer uniform_buffer = uniform(std::vector<float>{1, 2, 3, 4});
    queue.write_buffer(uniform_buffer, 0, std::vector<std::uint8_t>(16, 0));
    last = render(t, {0, 0, 0, 1}, std::vector<DrawCall>{{colour_pipeline({}), vertices(full), {0, 6}}});
  }
  EXPECT_TRUE(device.poll(last, std::chrono::seconds(30)));
}

TEST_F(VulkanDevice, WhatFinishedSubmissionsHeldIsGivenBackWithoutAPoll) {
  // A frame loop never polls the device. Each frame here drops a buffer and a texture and writes
  // through staging; once the GPU has finished a frame, the next submission gives its share back.
  auto& vulkan = static_cast<vk::VulkanDevice&>(backend::impl(device));
  for (int frame = 0; frame < 40; ++frame) {
    const Buffer dropped = uniform(std::vector<float>{1, 2, 3, 4});
    queue.write_buffer(dropped, 0, std::vector<std::uint8_t>(16, 0));
    const Texture t = target(TextureFormat::Rgba8Unorm, 16, 16);
    (void)render(t, {0, 0, 0, 1}, {});
    vulkan.wait_queue_idle();
  }
  EXPECT_LE(vulkan.pending_releases(), 10u);
}

TEST_F(VulkanDevice, PollingForASubmissionNeverMadeAnswersAtOnce) {
  const Texture t = target(TextureFormat::Rgba8Unorm, 16, 16);
  const SubmissionIndex index = render(t, {0, 0, 0, 1}, {});
  EXPECT_TRUE(device.poll(index, std::chrono::seconds(30)));
  // Waiting for a submission never made could only time out; the poll answers with what has
  // completed instead.
  EXPECT_TRUE(device.poll(SubmissionIndex{index.value + 5}, std::chrono::milliseconds(1)));
}

}  // namespace
}  // namespace loam::gpu::testing
