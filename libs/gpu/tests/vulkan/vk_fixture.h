#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/shader_registry.h"
#include "gpu/vk_backend.h"
#include "vk_test_shaders.h"

namespace loam::gpu::testing {

// A device on lavapipe with the validation layer on. Validation-layer messages and the front end's
// validation errors are collected; the test fails on any.
class VulkanTest : public ::testing::Test {
 public:
  // How a Windows build's tests make a Direct3D 12 instance, with the colour shader's DXBC.
  using InstanceMaker = std::function<Result<Instance>(const InstanceDescriptor&)>;
  static InstanceMaker& direct3d12_instance_maker();

 protected:
  void SetUp() override;
  void TearDown() override;

  std::vector<std::string> take_messages();

  // A render target that can be read back.
  Texture target(TextureFormat format, std::uint32_t width, std::uint32_t height,
                 TextureUsage extra = TextureUsage::None) const;
  Texture depth_buffer(std::uint32_t width, std::uint32_t height) const;
  // The texture's bytes, rows padded to 256 bytes as the copy wants them.
  struct Readback {
    std::vector<std::uint8_t> bytes;
    std::uint32_t bytes_per_row = 0;
    std::uint32_t texel = 0;
    const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
      return bytes.data() + y * bytes_per_row + x * texel;
    }
  };
  Readback read_back(const Texture& texture) const;
  Buffer vertices(std::span<const float> values) const;
  Buffer uniform(std::span<const float> values) const;

  // A pipeline of the colour shader with the 28-byte position-and-colour vertex.
  struct ColourPipeline {
    TextureFormat format = TextureFormat::Rgba8Unorm;
    std::optional<BlendState> blend{};
    std::optional<DepthStencilState> depth{};
    std::string fragment = "fragment_unorm";
    std::string vertex = "vertex";
    CullMode cull = CullMode::None;
    PipelineLayout layout{};
  };
  RenderPipeline colour_pipeline(const ColourPipeline& options) const;

  // One draw of a pass: the pipeline, what it binds and the ranges.
  struct DrawCall {
    RenderPipeline pipeline;
    Buffer vertices{};
    Range vertex_range{};
    Range instance_range{0, 1};
    Buffer instances{};
    BindGroup group{};
  };
  static void record(const RenderCommands& pass, const DrawCall& draw);
  // A pass into `texture` cleared to `clear`, with an optional depth buffer cleared to 1, the draws
  // in order; submitted.
  SubmissionIndex render(const Texture& texture, Color clear, std::span<const DrawCall> draws,
                         const Texture& depth = {}) const;

  // The back end of the device; Vulkan unless a test runs on each back end (`GpuTest`). The texture
  // shader exists on Vulkan alone.
  Backend backend = Backend::Vulkan;
  std::mutex mutex_;
  std::vector<std::string> messages_;
  Instance instance;
  Adapter adapter;
  Device device;
  Queue queue;
  ShaderModule colour_shader;
  ShaderModule texture_shader;
  PipelineLayout empty_layout;
};

// The same tests on each back end of the build: Vulkan, and Direct3D 12 on Windows.
class GpuTest : public VulkanTest, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    backend = GetParam();
    VulkanTest::SetUp();
  }
};
std::string backend_test_name(const ::testing::TestParamInfo<Backend>& info);
// Vulkan, and Direct3D 12 where the build's tests can make its instance.
std::vector<Backend> test_backends();

// A quad of two triangles from (x0, y0) to (x1, y1) in clip space at depth z, in one colour: seven
// floats per vertex, counter-clockwise.
std::vector<float> quad(float x0, float y0, float x1, float y1, float z, std::array<float, 4> colour);

std::span<const std::uint8_t> bytes_of(std::span<const float> values);

// 8-bit values within 2/255 of the expected ones.
void expect_near(const std::uint8_t* pixel, std::array<double, 4> expected, std::string_view what);

}  // namespace loam::gpu::testing
