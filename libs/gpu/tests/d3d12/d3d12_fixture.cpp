/*
 * Brings up a Direct3D 12 instance, adapter, device and queue for each test and gathers validation
 * messages, which teardown requires to be empty. Helpers upload floats as uniform or vertex
 * buffers and copy a texture back to the CPU. A test can thus draw, read back and compare pixels
 * within a small tolerance.
 */
#include "d3d12_fixture.h"

#include <chrono>
#include <utility>

#include "d3d12_flat_wgsl.h"
#include "d3d12_textured_wgsl.h"
#include "gpu/d3d12_backend.h"

namespace loam::gpu::testing {
namespace {

constexpr auto kWait = std::chrono::seconds(60);

}  // namespace

std::string_view textured_shader() { return shaders::d3d12_textured_wgsl(); }
std::string_view flat_shader() { return shaders::d3d12_flat_wgsl(); }

std::span<const std::uint8_t> bytes_of(std::span<const float> values) {
  return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()};
}

void Direct3D12Test::SetUp() {
  InstanceDescriptor descriptor{.backend = Backend::Direct3D12};
  descriptor.on_validation_error = [this](const ValidationError& e) {
    std::lock_guard lock(mutex_);
    messages_.push_back(e.to_string());
  };
  auto created = create_direct3d12_instance(descriptor);
  ASSERT_TRUE(created) << created.error().to_string();
  instance = *created;
  auto found = instance.request_adapter({});
  ASSERT_TRUE(found) << "no Direct3D 12 adapter";
  adapter = *found;
  auto made = adapter.request_device({.label = "test device"});
  ASSERT_TRUE(made) << made.error().to_string();
  device = *made;
  queue = device.queue();
}

void Direct3D12Test::TearDown() {
  // The handles are let go before the messages are read, so an error reported while they are
  // released still fails the test.
  queue = {};
  device = {};
  adapter = {};
  instance = {};
  EXPECT_EQ(take_messages(), std::vector<std::string>{});
}

std::vector<std::string> Direct3D12Test::take_messages() {
  std::lock_guard lock(mutex_);
  // Leaves the list empty, so a test that provokes errors on purpose can take them here and still
  // pass teardown.
  return std::exchange(messages_, {});
}

Direct3D12Test::Readback Direct3D12Test::read_back(const Texture& texture) const {
  Readback r;
  const Extent3d size = texture.size();
  r.texel = texture_format_block(texture.format()).bytes;
  // Rounds the row up to a whole number of alignment units: 32 texels of 4 bytes are 128 bytes and
  // become 256.
  r.bytes_per_row =
      (size.width * r.texel + kCopyBytesPerRowAlignment - 1) / kCopyBytesPerRowAlignment * kCopyBytesPerRowAlignment;
  const Buffer buffer =
      device.create_buffer({"readback", std::uint64_t{r.bytes_per_row} * size.height * size.depth_or_array_layers,
                            BufferUsage::MapRead | BufferUsage::CopyDst});
  const CommandEncoder encoder = device.create_command_encoder("readback encoder");
  encoder.copy_texture_to_buffer({.texture = texture}, {buffer, {0, r.bytes_per_row, size.height}}, size);
  const SubmissionIndex index = queue.submit({encoder.finish()});
  bool mapped = false;
  buffer.map_async(MapMode::Read, [&](Result<void> outcome) { mapped = outcome.has_value(); });
  // The callback writes to a local by reference, so the wait has to come before mapped is read.
  const Result<void> polled = device.poll(index, kWait);
  EXPECT_TRUE(polled) << polled.error().to_string();
  EXPECT_TRUE(mapped);
  if (mapped) {
    const auto bytes = buffer.get_mapped_range();
    // The bytes are copied out because the mapped range may not be used after unmap.
    r.bytes.assign(bytes.begin(), bytes.end());
    buffer.unmap();
  }
  return r;
}

Buffer Direct3D12Test::uniform(std::span<const float> values) const {
  return device.create_buffer(
      BufferInitDescriptor{"test uniform", bytes_of(values), BufferUsage::Uniform | BufferUsage::CopyDst});
}

Buffer Direct3D12Test::vertices(std::span<const float> values) const {
  return device.create_buffer(BufferInitDescriptor{"test vertices", bytes_of(values), BufferUsage::Vertex});
}

void expect_near(const std::uint8_t* pixel, std::array<double, 4> expected, std::string_view what) {
  // Expected values are scaled from 0..1 to 0..255: 0.5 becomes 127.5, so bytes 126 to 129 pass.
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(pixel[i], expected[i] * 255.0, 2.0) << what << " channel " << i;
  }
}

}  // namespace loam::gpu::testing
