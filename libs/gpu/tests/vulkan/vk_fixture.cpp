/*
 * Brings up an instance, adapter, device and queue before a test, and takes them down again while
 * checking that no validation message is left over. Messages from the layer and from the front end
 * collect in one list guarded by mutex_; a test that provokes an error has to drain it with
 * take_messages, or TearDown fails it. Pixel checks run from quad through vertices into a
 * DrawCall, then through render and read_back to expect_near. The helpers use the device, queue
 * and shaders that SetUp makes, so they work only between SetUp and TearDown.
 */
#include "vk_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/testing/system.h"

namespace loam::gpu::testing {
namespace {

// Bounds the wait in read_back, so that a stuck submission fails the test instead of hanging the
// run.
constexpr auto kWait = std::chrono::seconds(30);

}  // namespace

// A view without a copy: the floats must outlive the span. Seven floats give 28 bytes.
std::span<const std::uint8_t> bytes_of(std::span<const float> values) {
  return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()};
}

// The function-local static is built on first use, so another file's static initialiser can assign
// it whatever the initialisation order. While it is empty it tests false, which is how
// test_backends and SetUp know that Direct3D 12 is unavailable; it must be set before
// test_backends is called.
VulkanTest::InstanceMaker& VulkanTest::direct3d12_instance_maker() {
  static InstanceMaker maker;
  return maker;
}

std::string backend_test_name(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Vulkan ? "Vulkan" : "Direct3D12";
}

std::vector<Backend> test_backends() {
  std::vector<Backend> backends{Backend::Vulkan};
  if (VulkanTest::direct3d12_instance_maker()) backends.push_back(Backend::Direct3D12);
  return backends;
}

// `backend` must be chosen before this runs, as GpuTest does. A failed ASSERT returns early and
// leaves the later handles empty; gtest still calls TearDown, which then resets empty handles.
void VulkanTest::SetUp() {
  // The loader unloads the driver and the layer with the last instance; kept loaded, what they
  // keep until exit stays attributable to them, which the leak checker's suppressions need.
  static const bool pinned = [] {
    loam::testing::keep_loaded({"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"});
    return true;
  }();
  (void)pinned;
  // Runs before each test, so the registration has to bear being repeated.
  register_vulkan_test_shaders();
  InstanceDescriptor descriptor{.backend = Backend::Vulkan};
  // Both callbacks capture the fixture, which therefore has to outlive the instance. The lock lets
  // messages arrive on a thread other than the test's.
  descriptor.on_validation_error = [this](const ValidationError& e) {
    std::lock_guard lock(mutex_);
    messages_.push_back(e.to_string());
  };
  VulkanOptions options{.validation = loam::testing::vulkan_validation_in_tests()};
  options.on_message = [this](std::string message) {
    std::lock_guard lock(mutex_);
    messages_.push_back("Vulkan validation: " + message);
  };
  // Starts out as a failure, so that Direct3D 12 without a maker passes through both branches and
  // the assertion below prints this text.
  Result<Instance> created = fail("no Direct3D 12 in this build's tests");
  if (backend == Backend::Vulkan) {
    created = create_vulkan_instance(descriptor, options);
  } else if (direct3d12_instance_maker()) {
    descriptor.backend = Backend::Direct3D12;
    created = direct3d12_instance_maker()(descriptor);
  }
  ASSERT_TRUE(created) << created.error().to_string();
  instance = *created;
  auto found = instance.request_adapter({});
  ASSERT_TRUE(found);
  adapter = *found;
  auto made = adapter.request_device({.label = "test device"});
  ASSERT_TRUE(made) << made.error().to_string();
  device = *made;
  queue = device.queue();
  colour_shader = device.create_shader_module("colour shader", kColourShader);
  if (backend == Backend::Vulkan) texture_shader = device.create_shader_module("texture shader", kTextureShader);
  empty_layout = device.create_pipeline_layout({"empty layout", {}});
}

void VulkanTest::TearDown() {
  // Everything the test made goes first, then the device, so that the validation layer sees their
  // destruction too.
  empty_layout = {};
  colour_shader = {};
  texture_shader = {};
  queue = {};
  device = {};
  adapter = {};
  instance = {};
  // Read after the last handle is dropped, so that messages raised by destruction count as well.
  EXPECT_EQ(take_messages(), std::vector<std::string>{});
}

// The exchange leaves the list empty, so a second call returns only what arrived since the first.
std::vector<std::string> VulkanTest::take_messages() {
  std::lock_guard lock(mutex_);
  return std::exchange(messages_, {});
}

// render needs RenderAttachment and read_back needs CopySrc; `extra` adds to these and cannot
// remove them.
Texture VulkanTest::target(TextureFormat format, std::uint32_t width, std::uint32_t height, TextureUsage extra) const {
  return device.create_texture({.label = "test target",
                                .size = {width, height, 1},
                                .format = format,
                                .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc | extra});
}

Texture VulkanTest::depth_buffer(std::uint32_t width, std::uint32_t height) const {
  return device.create_texture({.label = "depth buffer",
                                .size = {width, height, 1},
                                .format = TextureFormat::Depth32Float,
                                .usage = TextureUsage::RenderAttachment});
}

VulkanTest::Readback VulkanTest::read_back(const Texture& texture) const {
  Readback r;
  const Extent3d size = texture.size();
  r.texel = texture_format_block(texture.format()).bytes;
  // Rounds up to the copy alignment of 256: 20 texels of 4 bytes are 80, 80 + 255 = 335, which
  // divides to 1 and gives 256. A row of exactly 256 bytes stays 256.
  r.bytes_per_row =
      (size.width * r.texel + kCopyBytesPerRowAlignment - 1) / kCopyBytesPerRowAlignment * kCopyBytesPerRowAlignment;
  const Buffer buffer = device.create_buffer(
      {"readback", std::uint64_t{r.bytes_per_row} * size.height, BufferUsage::MapRead | BufferUsage::CopyDst});
  const CommandEncoder encoder = device.create_command_encoder("readback encoder");
  encoder.copy_texture_to_buffer({.texture = texture}, {buffer, {0, r.bytes_per_row, size.height}},
                                 {size.width, size.height, 1});
  const SubmissionIndex index = queue.submit({encoder.finish()});
  bool mapped = false;
  // The callback writes to a local, so the poll below has to run it before this method returns.
  buffer.map_async(MapMode::Read, [&](Result<void> outcome) { mapped = outcome.has_value(); });
  const Result<void> polled = device.poll(index, kWait);
  EXPECT_TRUE(polled) << polled.error().to_string();
  EXPECT_TRUE(mapped);
  if (mapped) {
    const auto bytes = buffer.get_mapped_range();
    // Copied out before unmap, which ends the life of the mapped range.
    r.bytes.assign(bytes.begin(), bytes.end());
    buffer.unmap();
  }
  return r;
}

Buffer VulkanTest::vertices(std::span<const float> values) const {
  return device.create_buffer(BufferInitDescriptor{"test vertices", bytes_of(values), BufferUsage::Vertex});
}

// CopyDst lets a test overwrite the contents later through queue.write_buffer.
Buffer VulkanTest::uniform(std::span<const float> values) const {
  return device.create_buffer(
      BufferInitDescriptor{"test uniform", bytes_of(values), BufferUsage::Uniform | BufferUsage::CopyDst});
}

RenderPipeline VulkanTest::colour_pipeline(const ColourPipeline& o) const {
  RenderPipelineDescriptor d;
  d.label = "colour pipeline";
  d.layout = o.layout ? o.layout : empty_layout;
  // Matches the seven floats of quad: 12 bytes of position at location 0, then 16 bytes of colour
  // at location 1.
  VertexBufferLayout per_vertex{
      28, VertexStepMode::Vertex, {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x4, 12, 1}}};
  d.vertex = {colour_shader, o.vertex, {per_vertex}};
  // This entry point also reads four vec4 per instance, 64 bytes at locations 2 to 5, from the
  // second buffer; record binds DrawCall::instances to that slot.
  if (o.vertex == "instanced_vertex") {
    d.vertex.buffers.push_back({64,
                                VertexStepMode::Instance,
                                {{VertexFormat::Float32x4, 0, 2},
                                 {VertexFormat::Float32x4, 16, 3},
                                 {VertexFormat::Float32x4, 32, 4},
                                 {VertexFormat::Float32x4, 48, 5}}});
  }
  d.primitive.cull_mode = o.cull;
  // Set this exactly when render is given a depth texture: the attachments of pipeline and pass
  // must agree.
  d.depth_stencil = o.depth;
  d.fragment = FragmentState{colour_shader, o.fragment, {{o.format, o.blend}}};
  return device.create_render_pipeline(d);
}

// Empty handles are skipped, so a draw sets just what its pipeline reads.
void VulkanTest::record(const RenderCommands& pass, const DrawCall& d) {
  pass.set_pipeline(d.pipeline);
  if (d.group) pass.set_bind_group(0, d.group);
  if (d.vertices) pass.set_vertex_buffer(0, d.vertices);
  if (d.instances) pass.set_vertex_buffer(1, d.instances);
  pass.draw(d.vertex_range, d.instance_range);
}

// Returns without waiting for the GPU; pass the index to device.poll to wait for it.
SubmissionIndex VulkanTest::render(const Texture& texture, Color clear, std::span<const DrawCall> draws,
                                   const Texture& depth) const {
  const CommandEncoder encoder = device.create_command_encoder("test encoder");
  RenderPassDescriptor d{"test pass", {{.view = texture.create_view(), .clear_value = clear}}, std::nullopt};
  if (depth) d.depth_stencil_attachment = RenderPassDepthStencilAttachment{.view = depth.create_view()};
  const RenderPass pass = encoder.begin_render_pass(d);
  for (const DrawCall& draw : draws) record(pass, draw);
  pass.end();
  return queue.submit({encoder.finish()});
}

// Gives 6 vertices, 42 floats. The winding is counter-clockwise only while x0 < x1 and y0 < y1;
// swapping one pair turns it round.
std::vector<float> quad(float x0, float y0, float x1, float y1, float z, std::array<float, 4> c) {
  const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
  std::vector<float> out;
  for (const auto& p : corners) out.insert(out.end(), {p[0], p[1], z, c[0], c[1], c[2], c[3]});
  return out;
}

// Expected channels run from 0 to 1: 0.5 becomes 127.5, so bytes 126 to 129 pass.
void expect_near(const std::uint8_t* pixel, std::array<double, 4> expected, std::string_view what) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(pixel[i], expected[i] * 255.0, 2.0) << what << " channel " << i;
  }
}

}  // namespace loam::gpu::testing
