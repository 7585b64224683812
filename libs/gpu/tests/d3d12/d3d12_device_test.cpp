#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <numeric>
#include <vector>

#include "d3d12_fixture.h"
#include "gpu/d3d12_backend.h"
#include "gpu/texture_blitter.h"

namespace loam::gpu::testing {
namespace {

using Direct3D12Device = Direct3D12Test;
using ::testing::StartsWith;

constexpr auto kWait = std::chrono::seconds(60);

TEST_F(Direct3D12Device, TheAdapterIsWinesAndTheDeviceHasTheDefaultLimits) {
  EXPECT_EQ(adapter.info().backend, Backend::Direct3D12);
  EXPECT_FALSE(adapter.info().name.empty());
  EXPECT_EQ(instance.backend(), Backend::Direct3D12);
  EXPECT_EQ(device.limits(), Limits::webgpu_defaults());
}

TEST_F(Direct3D12Device, DevicesTheAdapterCannotGiveAreRefusedWithTheReason) {
  Limits limits = Limits::webgpu_defaults();
  limits.max_texture_dimension_2d = 1u << 20;
  const auto too_large = adapter.request_device({.label = "too large", .required_limits = limits});
  ASSERT_FALSE(too_large);
  EXPECT_THAT(too_large.error().to_string(),
              StartsWith("adapter limits are below the WebGPU defaults: maxTextureDimension2D is 16384"));

  // A feature level no device has: the device cannot be created, and the call says which failed.
  Direct3D12Options options;
  options.feature_level = 0xf000;
  auto other = create_direct3d12_instance({.backend = Backend::Direct3D12}, options);
  ASSERT_TRUE(other) << other.error().to_string();
  const auto found = other->request_adapter({});
  ASSERT_TRUE(found);
  const auto refused = found->request_device({.label = "impossible"});
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().to_string(), StartsWith("D3D12CreateDevice failed (HRESULT 0x"));
}

// The program's own factory: its device comes up only once it has drawn a texel through a
// descriptor table, and draws with the DXBC of the shader build.
TEST_F(Direct3D12Device, TheDefaultFactorysDeviceDrawsWithTheShaderBuildsDxbc) {
  auto made = InstanceFactory::defaults().create({.backend = Backend::Direct3D12});
  ASSERT_TRUE(made) << made.error().to_string();
  const auto found = made->request_adapter({});
  ASSERT_TRUE(found);
  auto program_device = found->request_device({.label = "program device"});
  ASSERT_TRUE(program_device) << program_device.error().to_string();
  std::swap(device, *program_device);
  queue = device.queue();

  // Three by two texels, each of its own colour, drawn onto a target of the same size.
  const std::vector<std::uint8_t> texels = {
      0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0xFF, 0x70, 0x80, 0x90, 0xFF,
      0xA0, 0xB0, 0xC0, 0xFF, 0xD0, 0xE0, 0xF0, 0xFF, 0x01, 0x02, 0x03, 0x04,
  };
  const Texture source = device.create_texture({.label = "blit source",
                                                .size = {3, 2, 1},
                                                .format = TextureFormat::Rgba8Unorm,
                                                .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst});
  queue.write_texture({.texture = source}, texels, {0, 12, 2}, {3, 2, 1});
  const Texture target = device.create_texture({.label = "blit target",
                                                .size = {3, 2, 1},
                                                .format = TextureFormat::Rgba8Unorm,
                                                .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc});
  const TextureBlitter blitter(device, TextureFormat::Rgba8Unorm);
  const CommandEncoder encoder = device.create_command_encoder("blit");
  blitter.copy(encoder, source.create_view(), target.create_view());
  queue.submit({encoder.finish()});
  const Readback back = read_back(target);
  ASSERT_FALSE(back.bytes.empty());
  for (std::uint32_t y = 0; y < 2; ++y) {
    EXPECT_EQ(std::vector<std::uint8_t>(back.at(0, y), back.at(0, y) + 12),
              std::vector<std::uint8_t>(texels.begin() + y * 12, texels.begin() + y * 12 + 12))
        << "row " << y;
  }
  std::swap(device, *program_device);
  queue = device.queue();
}

TEST_F(Direct3D12Device, DestroyReportsDestroyedOnceAndDroppingReportsNothing) {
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

// Queue writes land in order, the later one over the earlier where they overlap, and a buffer
// mapped before any submission still sees them.
TEST_F(Direct3D12Device, QueueWritesReachAMappedBufferInOrder) {
  const Buffer buffer = device.create_buffer({"mapped", 64, BufferUsage::MapRead | BufferUsage::CopyDst});
  std::vector<std::uint8_t> first(64);
  std::iota(first.begin(), first.end(), std::uint8_t{0});
  const std::vector<std::uint8_t> second(16, 0xAB);
  queue.write_buffer(buffer, 0, first);
  queue.write_buffer(buffer, 8, second);
  bool mapped = false;
  buffer.map_async(MapMode::Read, [&](Result<void> outcome) { mapped = outcome.has_value(); });
  ASSERT_TRUE(device.poll(std::nullopt, kWait));
  ASSERT_TRUE(mapped);
  const std::span<const std::uint8_t> bytes = buffer.get_mapped_range();
  ASSERT_EQ(bytes.size(), 64u);
  std::vector<std::uint8_t> expected = first;
  std::fill(expected.begin() + 8, expected.begin() + 24, 0xAB);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
  buffer.unmap();

  // Written again after a submission: the next mapping sees the new bytes.
  queue.write_buffer(buffer, 60, std::vector<std::uint8_t>{1, 2, 3, 4});
  const SubmissionIndex index = queue.submit(std::span<const CommandBuffer>{});
  buffer.map_async(MapMode::Read, [&](Result<void> outcome) { mapped = outcome.has_value(); });
  ASSERT_TRUE(device.poll(index, kWait));
  const std::span<const std::uint8_t> again = buffer.get_mapped_range();
  EXPECT_EQ(std::vector<std::uint8_t>(again.begin() + 56, again.end()),
            (std::vector<std::uint8_t>{56, 57, 58, 59, 1, 2, 3, 4}));
  buffer.unmap();
}

// The texture formats the program uses, each written with rows that are neither tight to 256
// bytes nor whole blocks of it, and read back unchanged: copies never convert.
TEST_F(Direct3D12Device, EachTextureFormatRoundTripsUnchanged) {
  const TextureFormat formats[] = {
      TextureFormat::Rgba8Unorm,     TextureFormat::Rgba8UnormSrgb, TextureFormat::Bgra8Unorm,
      TextureFormat::Bgra8UnormSrgb, TextureFormat::Rgba8Snorm,     TextureFormat::Rgba8Uint,
      TextureFormat::R8Unorm,        TextureFormat::Rg8Unorm,       TextureFormat::R16Float,
      TextureFormat::R32Float,       TextureFormat::R32Uint,        TextureFormat::Rg32Float,
      TextureFormat::Rgba16Uint,     TextureFormat::Rgba16Float,    TextureFormat::Rgba32Float,
      TextureFormat::Rgb10a2Unorm,   TextureFormat::Rg11b10Ufloat,
  };
  constexpr std::uint32_t kWidth = 5;
  constexpr std::uint32_t kHeight = 3;
  for (const TextureFormat format : formats) {
    SCOPED_TRACE(texture_format_name(format));
    const std::uint32_t texel = texture_format_block(format).bytes;
    const Texture texture =
        device.create_texture({.label = "round trip",
                               .size = {kWidth, kHeight, 2},
                               .format = format,
                               .usage = TextureUsage::CopyDst | TextureUsage::CopySrc | TextureUsage::TextureBinding});
    // Rows of the source carry 3 bytes of padding; each layer's bytes differ.
    const std::uint32_t row = kWidth * texel + 3;
    std::vector<std::uint8_t> source(std::size_t{row} * kHeight * 2);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>((i * 7 + 1) % 251);
    // Float formats keep their bits through a copy, even where the bits name no ordinary number.
    queue.write_texture({.texture = texture}, source, {0, row, kHeight}, {kWidth, kHeight, 2});
    const Readback back = read_back(texture);
    ASSERT_FALSE(back.bytes.empty());
    for (std::uint32_t layer = 0; layer < 2; ++layer) {
      for (std::uint32_t y = 0; y < kHeight; ++y) {
        const std::uint8_t* expected = source.data() + (std::size_t{layer} * kHeight + y) * row;
        EXPECT_EQ(std::memcmp(back.at(0, y, layer, kHeight), expected, std::size_t{kWidth} * texel), 0)
            << "layer " << layer << " row " << y;
      }
    }
  }
}

}  // namespace
}  // namespace loam::gpu::testing
