#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "gpu/gpu.h"

namespace loam::gpu::testing {

// The tests' shaders, translated by the shader build as the program's are (shaders/*.wgsl):
// `vertex_main` reads a clip-space position (location 0, vec2) and texture coordinates (location 1,
// vec2); `fragment_main` samples group 0 binding 1 (an f32 2D texture) with binding 2 (a sampler) and
// multiplies by the tint of group 0 binding 0 (a 16-byte uniform).
std::string_view textured_shader();
// `vertex_main` as above with a depth (location 2, f32); `fragment_main` writes a colour uniform of group 0
// binding 0.
std::string_view flat_shader();

// A device on Wine's Direct3D 12 as the program makes it; the front end's validation errors are
// collected and the test fails on any.
class Direct3D12Test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::vector<std::string> take_messages();

  struct Readback {
    std::vector<std::uint8_t> bytes;
    std::uint32_t bytes_per_row = 0;
    std::uint32_t texel = 0;
    const std::uint8_t* at(std::uint32_t x, std::uint32_t y, std::uint32_t layer = 0, std::uint32_t height = 0) const {
      return bytes.data() + (std::size_t{layer} * height + y) * bytes_per_row + std::size_t{x} * texel;
    }
  };
  // Every layer of the texture, rows padded to 256 bytes as the copy wants them.
  Readback read_back(const Texture& texture) const;
  Buffer uniform(std::span<const float> values) const;
  Buffer vertices(std::span<const float> values) const;

  std::mutex mutex_;
  std::vector<std::string> messages_;
  Instance instance;
  Adapter adapter;
  Device device;
  Queue queue;
};

std::span<const std::uint8_t> bytes_of(std::span<const float> values);

// 8-bit values within 2/255 of the expected ones.
void expect_near(const std::uint8_t* pixel, std::array<double, 4> expected, std::string_view what);

}  // namespace loam::gpu::testing
