/*
 * Exercises the GPU interface on the recording back end, which writes each traced call as a line
 * of text and also carries out buffer and texture copies in memory. Tests therefore check two
 * things: the trace taken from the back end, and the bytes read back by submitting a copy, mapping
 * a buffer and polling. Polling is what delivers a finished mapping to its callback, so a mapped
 * range is read only after a poll. Both take_trace and take_errors empty what they return, so
 * tests call them to discard set-up noise before the part they check. Validation errors are
 * collected by the fixture, and most tests end by checking that collection.
 */
#include "gpu/recording_backend.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/channel.h"
#include "gpu_fixture.h"
#include "testing/fake_window.h"
#include "testing/result_text.h"

namespace loam::gpu {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::Gpu;
using testing::WorldObjects;

// The longest a poll in these tests may wait before it counts as failed.
constexpr Timeout kWait = std::chrono::seconds(1);

platform::WindowHandle fake_window(loam::testing::FakeEventLoop& loop) { return loop.create_window({}).value(); }

TEST(RecordingBackend, TwoPassFrameTraceMatchesTheFixture) {
  Gpu gpu;
  loam::testing::FakeEventLoop loop;
  const Surface surface = gpu.instance.create_surface(fake_window(loop)).value();
  SurfaceConfiguration config = surface.default_configuration(gpu.adapter, 64, 32).value();
  // The default configuration takes its format from the surface, but both pipelines below are
  // built for kTargetFormat, and a pass's attachment format has to match its pipeline's.
  config.format = testing::kTargetFormat;
  config.present_mode = PresentMode::AutoVsync;
  surface.configure(gpu.device, config);
  const WorldObjects o = testing::make_world_objects(gpu.device);
  const BindGroupLayout overlay_layout = gpu.device.create_bind_group_layout(
      {"menu image bindings",
       {{.binding = 0, .visibility = ShaderStage::Fragment, .texture = TextureBindingLayout{}},
        {.binding = 1, .visibility = ShaderStage::Fragment, .sampler = SamplerBindingLayout{}}}});
  const ShaderModule overlay_shader = gpu.device.create_shader_module("menu image shader", testing::kOverlayShader);
  // No depth state is set, which fits the second pass: it is begun without a depth attachment. The
  // world pipeline has depth32float and is used only in the first pass.
  RenderPipelineDescriptor overlay_pipeline;
  overlay_pipeline.label = "GUI overlay pipeline";
  overlay_pipeline.layout = gpu.device.create_pipeline_layout({"GUI overlay layout", {overlay_layout}});
  overlay_pipeline.vertex = {overlay_shader, "vertex", {}};
  overlay_pipeline.fragment = FragmentState{overlay_shader, "fragment", {{testing::kTargetFormat}}};
  const RenderPipeline overlay = gpu.device.create_render_pipeline(overlay_pipeline);
  const BindGroup overlay_group =
      gpu.device.create_bind_group({"menu image", overlay_layout, {{0, o.atlas.create_view()}, {1, o.sampler}}});
  // Discards the lines of all the set-up, so the expected list can begin at the acquisition.
  gpu.backend.take_trace();

  SurfaceTexture frame = surface.get_current_texture();
  ASSERT_EQ(frame.status, SurfaceTextureStatus::Ready);
  const TextureView target = frame.texture.create_view();
  const CommandEncoder encoder = gpu.device.create_command_encoder("frame encoder");
  RenderPassDescriptor terrain{"terrain pass", {{.view = target, .clear_value = {0.35, 0.58, 0.85, 1.0}}}, {}};
  // The depth view is made here, after the encoder, which is why its create_view line stands
  // between create_command_encoder and begin_render_pass in the expected trace.
  terrain.depth_stencil_attachment = RenderPassDepthStencilAttachment{.view = o.depth.create_view()};
  const RenderPass first = encoder.begin_render_pass(terrain);
  first.set_pipeline(o.pipeline);
  first.set_bind_group(0, o.bind_group);
  first.set_vertex_buffer(0, o.vertices);
  first.draw({0, 36}, {0, 1});
  // A pass must be ended before its encoder can begin another. The second pass loads the same
  // target view instead of clearing it, so the overlay is drawn over the terrain.
  first.end();
  const RenderPass second =
      encoder.begin_render_pass({"GUI overlay pass", {{.view = target, .load_op = LoadOp::Load}}, std::nullopt});
  second.set_pipeline(overlay);
  second.set_bind_group(0, overlay_group);
  second.draw({0, 6}, {0, 1});
  second.end();
  // Submissions are numbered from 1, and the set-up made none.
  EXPECT_EQ(gpu.queue.submit({encoder.finish()}), SubmissionIndex{1});
  frame.present();

  EXPECT_THAT(gpu.take_errors(), ElementsAre());
  EXPECT_THAT(gpu.backend.take_trace(),
              ElementsAreArray<std::string>({
                  "acquire Ready",
                  "create_view \"surface texture\" 2d bgra8unorm-srgb layers=0..1",
                  "create_command_encoder \"frame encoder\"",
                  "create_view \"depth buffer\" 2d depth32float layers=0..1",
                  "begin_render_pass \"terrain pass\" color=\"surface texture\" clear(0.35, 0.58, 0.85, 1) store "
                  "depth=\"depth buffer\" clear(1) store",
                  "set_pipeline \"terrain pipeline\"",
                  "set_bind_group 0 \"terrain bind group\"",
                  "set_vertex_buffer 0 \"block breaking vertices\"",
                  "draw 0..36 0..1",
                  "end_pass \"terrain pass\"",
                  "begin_render_pass \"GUI overlay pass\" color=\"surface texture\" load store",
                  "set_pipeline \"GUI overlay pipeline\"",
                  "set_bind_group 0 \"menu image\"",
                  "draw 0..6 0..1",
                  "end_pass \"GUI overlay pass\"",
                  "finish \"frame encoder\"",
                  "submit 1 \"frame encoder\"",
                  "present",
              }));
}

TEST(RecordingBackend, SetUpCallsAreTracedWithTheirArguments) {
  RecordingBackend backend;
  const Instance instance = backend.create_instance({.backend = Backend::Vulkan});
  loam::testing::FakeEventLoop loop;
  const Surface surface = instance.create_surface(fake_window(loop)).value();
  // The surface has to exist first, because the adapter is asked for one that can present to it;
  // the trace shows this as surface=yes.
  const Adapter adapter = instance.request_adapter({.compatible_surface = surface}).value();
  const Device device = adapter.request_device({.label = "Voxelmoor Loam device"}).value();
  const std::array<std::uint8_t, 16> scale{0, 0, 128, 63};
  device.create_buffer(BufferInitDescriptor{"GUI integer scale", scale, BufferUsage::Uniform | BufferUsage::CopyDst});
  // Five bytes of contents give a buffer of 8: the size is rounded up to the next multiple of
  // four. Neither CopyDst nor a queue write is needed to fill a buffer at creation.
  device.create_buffer(BufferInitDescriptor{"odd contents", std::span(scale).first(5), BufferUsage::Vertex});
  EXPECT_THAT(backend.take_trace(),
              ElementsAreArray<std::string>({
                  "create_instance Vulkan",
                  "create_surface",
                  "request_adapter power=high-performance fallback=allowed surface=yes -> \"recording adapter\"",
                  "request_device \"Voxelmoor Loam device\"",
                  "create_buffer \"GUI integer scale\" size=16 usage=copy-dst|uniform with contents",
                  "create_buffer \"odd contents\" size=8 usage=vertex with contents",
              }));
}

TEST(RecordingBackend, DeviceReportsTheLimitsItWasAskedFor) {
  Gpu gpu;
  EXPECT_EQ(gpu.device.limits(), Limits::webgpu_defaults());
  EXPECT_EQ(gpu.device.limits().max_texture_dimension_2d, 8192u);
  EXPECT_EQ(gpu.device.limits().max_buffer_size, 268435456u);
  EXPECT_EQ(gpu.device.limits().max_uniform_buffer_binding_size, 65536u);
  Limits small = Limits::webgpu_defaults();
  small.max_texture_dimension_2d = 16;
  const Device device = gpu.adapter.request_device({.label = "small device", .required_limits = small}).value();
  EXPECT_EQ(device.limits().max_texture_dimension_2d, 16u);
  // One texel over the limit of 16 this device was given, though far below the default 8192, so
  // the check must use the device's own limits.
  device.create_texture({.label = "too wide", .size = {17, 1, 1}, .usage = TextureUsage::CopyDst});
  EXPECT_THAT(gpu.take_errors(), ElementsAre("GPU validation error: texture \"too wide\": size 17x1 exceeds the "
                                             "device's largest 2D texture dimension 16"));
  // Limits above the defaults still meet the passes' slot counts.
  Limits large = Limits::webgpu_defaults();
  large.max_bind_groups = 8;
  const Device wide = gpu.adapter.request_device({.label = "wide device", .required_limits = large}).value();
  const BindGroupLayout empty = wide.create_bind_group_layout({"empty", {}});
  // Five layouts are fewer than the 8 asked for, yet the message names 4: for bind groups the
  // asked-for limit is capped by the number of slots a pass has.
  wide.create_pipeline_layout({"five groups", {empty, empty, empty, empty, empty}});
  EXPECT_THAT(gpu.take_errors(), ElementsAre("GPU validation error: pipeline layout \"five groups\": 5 bind group "
                                             "layouts exceed the limit 4"));
}

// Collects loss reports as "reason: message" lines. The callback keeps a pointer to this object,
// so the object must not move and must outlive any report still to come. The mutex lets a report
// arrive on another thread.
struct LostCalls {
  std::mutex mutex;
  std::vector<std::string> calls;
  DeviceLostCallback callback() {
    return [this](DeviceLostReason reason, std::string_view message) {
      std::lock_guard lock(mutex);
      calls.push_back(fmt::format("{}: {}", device_lost_reason_name(reason), message));
    };
  }
};

// Covers four cases, each with its own device: a loss followed by more losses, an explicit destroy
// called twice, a device merely dropped, and a loss that comes before a callback is set.
TEST(RecordingBackend, DeviceLossIsReportedOnceAndDroppingReportsNothing) {
  {
    Gpu gpu;
    LostCalls lost;
    gpu.device.set_device_lost_callback(lost.callback());
    gpu.backend.lose_device(DeviceLostReason::Unknown, "driver reset");
    gpu.backend.lose_device(DeviceLostReason::Unknown, "again");
    gpu.device.destroy();
    EXPECT_THAT(lost.calls, ElementsAre("Unknown: driver reset"));
    // A lost device fails the poll at once or within the wait; it must not look like work that
    // finished.
    EXPECT_FALSE(gpu.device.poll(std::nullopt, kWait).has_value());
  }
  {
    Gpu gpu;
    LostCalls lost;
    gpu.device.set_device_lost_callback(lost.callback());
    gpu.device.destroy();
    gpu.device.destroy();
    EXPECT_THAT(lost.calls, ElementsAre("Destroyed: device was destroyed"));
  }
  {
    // Declared outside the inner scope so that it is still there to receive a report while the
    // device is being dropped. The buffer goes first, then the fixture.
    LostCalls lost;
    {
      Gpu gpu;
      gpu.device.set_device_lost_callback(lost.callback());
      const Buffer kept = gpu.device.create_buffer({"kept", 16, BufferUsage::Vertex});
    }
    EXPECT_THAT(lost.calls, ElementsAre());
  }
  {
    // A loss before anyone listens is told to the first listener.
    Gpu gpu;
    LostCalls lost;
    gpu.backend.lose_device(DeviceLostReason::Unknown, "early");
    gpu.device.set_device_lost_callback(lost.callback());
    // The early loss was already handed to the callback set on the line before, so setting one
    // again must add no second line.
    gpu.device.set_device_lost_callback(lost.callback());
    EXPECT_THAT(lost.calls, ElementsAre("Unknown: early"));
  }
}

// Fills a 100 x 2 rgba8unorm texture with row-and-column bytes and copies it into a buffer with
// 512-byte rows, the layout of a screenshot readback.
struct Readback {
  explicit Readback(Gpu& gpu) {
    texture = gpu.device.create_texture({.label = "screenshot frame",
                                         .size = {100, 2, 1},
                                         .format = TextureFormat::Rgba8Unorm,
                                         .usage = TextureUsage::CopySrc | TextureUsage::CopyDst});
    // A row is 100 texels of 4 bytes, so 400 bytes, but copies from a texture to a buffer need
    // rows that are a multiple of 256 bytes apart. The next multiple is 512, and two such rows
    // make 1024. Row 0 is at bytes 0 to 399 and row 1 at 512 to 911, with padding after each.
    buffer = gpu.device.create_buffer({"screenshot readback", 1024, BufferUsage::MapRead | BufferUsage::CopyDst});
  }
  void write(Gpu& gpu, std::uint8_t base) const {
    std::vector<std::uint8_t> pixels(800);
    // Values wrap at 256: with base 0, byte 400, the first of the second row, holds 400 - 256 =
    // 144. The rows therefore start with different values and cannot be mistaken for one another.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(base + i);
    // Queue writes are free of the 256-byte row rule, so the source rows are packed 400 bytes
    // apart.
    gpu.queue.write_texture({texture}, pixels, {0, 400, 2}, {100, 2, 1});
  }
  // Only records the copy. The texture is read when the returned command buffer is submitted, so
  // writes made between the two are seen by the copy.
  CommandBuffer copy(Gpu& gpu) const {
    const CommandEncoder encoder = gpu.device.create_command_encoder("readback encoder");
    encoder.copy_texture_to_buffer({texture}, {buffer, {0, 512, 2}}, {100, 2, 1});
    return encoder.finish();
  }
  Texture texture;
  Buffer buffer;
};

TEST(RecordingBackend, BufferMappedOnAnotherThreadHoldsTheSubmittedBytes) {
  Gpu gpu;
  const Readback readback(gpu);
  readback.write(gpu, 0);
  const SubmissionIndex index = gpu.queue.submit({readback.copy(gpu)});
  ASSERT_TRUE(gpu.device.poll(index, kWait).has_value());

  std::vector<std::uint8_t> row0;
  std::vector<std::uint8_t> row1;
  // The mapping is asked for, polled and read all on this thread, while the submission was made on
  // the main one. An ASSERT in here leaves only the lambda, not the test, so the main thread
  // checks the size of row0 again after the join before it indexes the rows.
  std::thread writer([&] {
    // Room for one outcome is enough, as a mapping calls back once, and it means the callback can
    // send without a receiver already waiting.
    auto channel = bounded_channel<Result<void>>(1);
    auto& receiver = channel.second;
    readback.buffer.map_async(MapMode::Read,
                              [sender = channel.first](Result<void> outcome) mutable { sender.send(outcome); });
    // This poll runs the callback that fills the channel, so it has to come before the receive.
    ASSERT_TRUE(gpu.device.poll(index, std::chrono::seconds(30)).has_value());
    const auto outcome = receiver.recv_timeout(std::chrono::seconds(1));
    ASSERT_TRUE(outcome.has_value() && outcome->has_value());
    const std::span<const std::uint8_t> mapped = readback.buffer.get_mapped_range();
    ASSERT_EQ(mapped.size(), 1024u);
    // The rows are copied out because the mapped span may not be used after unmap.
    row0.assign(mapped.begin(), mapped.begin() + 400);
    row1.assign(mapped.begin() + 512, mapped.begin() + 912);
    readback.buffer.unmap();
  });
  writer.join();
  ASSERT_EQ(row0.size(), 400u);
  EXPECT_EQ(row0[0], 0);
  // The cast applies the same wrap as the fill: 399 becomes 143, 400 becomes 144 and 799 becomes
  // 31.
  EXPECT_EQ(row0[399], static_cast<std::uint8_t>(399));
  EXPECT_EQ(row1[0], static_cast<std::uint8_t>(400));
  EXPECT_EQ(row1[399], static_cast<std::uint8_t>(799));
  EXPECT_THAT(gpu.take_errors(), ElementsAre());
}

// The texture's two 400-byte rows, read back through the buffer.
std::vector<std::uint8_t> read_texture(Gpu& gpu, const Readback& readback) {
  // Submits a fresh copy, maps the buffer, and strips the row padding, so the result can be
  // compared with tightly packed texels. The buffer must be unmapped on entry and is unmapped
  // again before returning, which lets a test call this repeatedly.
  const SubmissionIndex index = gpu.queue.submit({readback.copy(gpu)});
  bool mapped = false;
  readback.buffer.map_async(MapMode::Read, [&](Result<void> outcome) { mapped = outcome.has_value(); });
  EXPECT_TRUE(gpu.device.poll(index, kWait).has_value());
  EXPECT_TRUE(mapped);
  const std::span<const std::uint8_t> bytes = readback.buffer.get_mapped_range();
  std::vector<std::uint8_t> rows(800);
  // The second row ends at 512 + 400 = 912. If the mapping failed the span may be shorter, so this
  // reports a failure and returns zeros instead of reading past the end. ASSERT macros cannot be
  // used here, as they need a function returning void.
  if (bytes.size() < 912) {
    ADD_FAILURE() << "the mapped range holds " << bytes.size() << " bytes";
  } else {
    std::copy_n(bytes.begin(), 400, rows.begin());
    std::copy_n(bytes.begin() + 512, 400, rows.begin() + 400);
  }
  readback.buffer.unmap();
  return rows;
}

TEST(RecordingBackend, FilledTextureWritesInPlaceAndThroughATemporary) {
  Gpu gpu;
  const Readback readback(gpu);
  // The whole texture, filled in its own memory.
  std::size_t handed = 0;
  // The callback is given the texels to fill rather than a finished array. For the whole texture
  // that is 100 x 2 texels of 4 bytes, or 800, with no padding between rows.
  gpu.queue.write_texture_with({readback.texture}, {100, 2, 1}, [&](std::span<std::uint8_t> texels) {
    handed = texels.size();
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint8_t>(7 * i);
  });
  EXPECT_EQ(handed, 800u);
  std::vector<std::uint8_t> expected(800);
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<std::uint8_t>(7 * i);
  EXPECT_EQ(read_texture(gpu, readback), expected);

  // Part of a row: the rows of the region are not back to back in the texture.
  gpu.queue.write_texture_with({.texture = readback.texture, .origin = {10, 1, 0}}, {3, 1, 1},
                               [&](std::span<std::uint8_t> texels) {
                                 handed = texels.size();
                                 std::fill(texels.begin(), texels.end(), 0xAB);
                               });
  // Three texels of 4 bytes: the callback sees only the region, not the rest of the row.
  EXPECT_EQ(handed, 12u);
  // The region starts at texel 10 of row 1, so at byte 400 + 10 * 4 = 440, and ends 12 bytes later
  // at 452. All other bytes must keep the earlier fill, which the comparison with the whole of
  // expected checks.
  std::fill(expected.begin() + 440, expected.begin() + 452, 0xAB);
  EXPECT_EQ(read_texture(gpu, readback), expected);
  EXPECT_THAT(gpu.take_errors(), ElementsAre());

  // A refused write never asks for its texels.
  const Texture unwritable = gpu.device.create_texture({.label = "sampled only",
                                                        .size = {4, 4, 1},
                                                        .format = TextureFormat::Rgba8Unorm,
                                                        .usage = TextureUsage::TextureBinding});
  // The texture has no CopyDst usage, so the write is a validation error and the flag must stay
  // false.
  bool asked = false;
  gpu.queue.write_texture_with({unwritable}, {4, 4, 1}, [&](std::span<std::uint8_t>) { asked = true; });
  EXPECT_FALSE(asked);
  EXPECT_EQ(gpu.take_errors().size(), 1u);
}

// Two threads create pipelines and buffers, a third polls without naming a submission, and the
// main thread copies, maps and unmaps one buffer over and over. Everything goes through the same
// device and queue.
TEST(RecordingBackend, ThreadsCreateMapAndPollWhileTheMainThreadSubmits) {
  Gpu gpu;
  const WorldObjects o = testing::make_world_objects(gpu.device);
  const Readback readback(gpu);
  readback.write(gpu, 3);
  constexpr int kFrames = 50;
  std::atomic<int> mapped{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kFrames; ++i) {
        gpu.device.create_render_pipeline(testing::world_pipeline_descriptor(o));
        gpu.device.create_buffer({"worker buffer", 64, BufferUsage::Vertex | BufferUsage::CopyDst});
      }
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < kFrames; ++i) {
      ASSERT_TRUE(gpu.device.poll(std::nullopt, kWait).has_value());
    }
  });
  for (int i = 0; i < kFrames; ++i) {
    const SubmissionIndex index = gpu.queue.submit({readback.copy(gpu)});
    // Atomic because the callback may run on the polling thread instead of this one. It is
    // captured by reference, so the loop below must see it set before the turn ends and the
    // variable goes away.
    std::atomic<bool> done{false};
    readback.buffer.map_async(MapMode::Read, [&](Result<void> r) {
      // Counted before done is set, so that the count is complete by the time the main thread
      // moves on.
      if (r) ++mapped;
      done = true;
    });
    while (!done) ASSERT_TRUE(gpu.device.poll(index, kWait).has_value());
    EXPECT_EQ(readback.buffer.get_mapped_range()[0], 3);
    // A buffer may not be mapped while a submission uses it, so it is released before the next
    // turn's copy.
    readback.buffer.unmap();
  }
  // Joined before the errors are taken, so that errors raised by any of the threads are included.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mapped, kFrames);
  EXPECT_THAT(gpu.take_errors(), ElementsAre());
}

TEST(RecordingBackend, QueueWritesLandBeforeTheNextSubmissionAndMapsWaitForPoll) {
  Gpu gpu;
  const Readback readback(gpu);
  readback.write(gpu, 0);
  // Recorded while the texture holds the bytes of base 0, but submitted only after the write of
  // base 7.
  const CommandBuffer copy = readback.copy(gpu);
  readback.write(gpu, 7);  // after recording, before submitting: the copy sees it
  gpu.queue.submit({copy});
  readback.write(gpu, 50);  // after submitting: it does not

  std::vector<std::string> outcomes;
  readback.buffer.map_async(MapMode::Read, [&](Result<void> r) { outcomes.push_back(loam::testing::error_of(r)); });
  // Asking for a mapping does not call back by itself, even though the copy was already submitted.
  EXPECT_THAT(outcomes, ElementsAre());
  ASSERT_TRUE(gpu.device.poll(std::nullopt, kWait).has_value());
  ASSERT_THAT(outcomes, ElementsAre("<success>"));
  // The value 7 tells the three writes apart: 0 would mean the copy read at recording time, 50
  // that it read after the submission.
  EXPECT_EQ(readback.buffer.get_mapped_range()[0], 7);
  readback.buffer.unmap();

  readback.buffer.map_async(MapMode::Read, [&](Result<void> r) { outcomes.push_back(loam::testing::error_of(r)); });
  // Unmapping before any poll cancels the request, and the callback is still called once, with an
  // error. A callback can thus count on hearing an outcome.
  readback.buffer.unmap();
  ASSERT_TRUE(gpu.device.poll(std::nullopt, kWait).has_value());
  EXPECT_THAT(outcomes, ElementsAre("<success>", "the mapping was aborted by unmap"));

  readback.buffer.map_async(MapMode::Read, [&](Result<void> r) { outcomes.push_back(loam::testing::error_of(r)); });
  // Destroying the device ends a pending mapping with an error straight away: no poll comes
  // between this and the check.
  gpu.device.destroy();
  EXPECT_THAT(outcomes, ElementsAre("<success>", "the mapping was aborted by unmap", "GPU device is lost"));
  // A new request on a destroyed device calls back during the call. It also records a validation
  // error, while the request that was pending at destroy records none, so exactly one error is
  // expected below.
  readback.buffer.map_async(MapMode::Read, [&](Result<void> r) { outcomes.push_back(loam::testing::error_of(r)); });
  EXPECT_EQ(outcomes.size(), 4u);
  EXPECT_EQ(outcomes.back(), "GPU device is lost");
  EXPECT_THAT(gpu.take_errors(),
              ElementsAre("GPU validation error: buffer \"screenshot readback\": device \"test device\" is destroyed"));
  EXPECT_THAT(gpu.take_errors(), ElementsAre());
}

TEST(RecordingBackend, QueueWrittenBufferReadsBackThroughAMap) {
  Gpu gpu;
  const Buffer buffer = gpu.device.create_buffer({"written", 8, BufferUsage::MapRead | BufferUsage::CopyDst});
  // The bytes come from a temporary that is gone after this statement, so the write has to take
  // its copy during the call. The first four bytes are never written and must read as zero.
  gpu.queue.write_buffer(buffer, 4, std::vector<std::uint8_t>{1, 2, 3, 4});
  bool mapped = false;
  buffer.map_async(MapMode::Read, [&](Result<void> r) { mapped = r.has_value(); });
  ASSERT_TRUE(gpu.device.poll(std::nullopt, kWait).has_value());
  ASSERT_TRUE(mapped);
  EXPECT_THAT(buffer.get_mapped_range(), ElementsAre(0, 0, 0, 0, 1, 2, 3, 4));
  buffer.unmap();
  EXPECT_THAT(gpu.take_errors(), ElementsAre());
}

// The back end puts a new buffer's zeros in only as far as a read or a write needs them: writes out of
// order leave every byte they skip, and every byte past the last, reading as zero.
TEST(RecordingBackend, BytesNoWriteReachedReadAsZeros) {
  // The writes cover bytes 8 to 11, 20 to 23, 0 to 3 and 12 to 15, in that order. Left untouched
  // are 4 to 7, 16 to 19 and 24 to 31, and these are the zeros the test looks for.
  Gpu gpu;
  const Buffer buffer = gpu.device.create_buffer({"gaps", 32, BufferUsage::MapRead | BufferUsage::CopyDst});
  const auto word = [](std::uint8_t v) { return std::vector<std::uint8_t>{v, v, v, v}; };
  gpu.queue.write_buffer(buffer, 8, word(1));
  gpu.queue.write_buffer(buffer, 20, word(2));
  gpu.queue.write_buffer(buffer, 0, word(3));   // before what is written
  gpu.queue.write_buffer(buffer, 12, word(4));  // inside the zeros put in for the write at 20
  bool mapped = false;
  buffer.map_async(MapMode::Read, [&](Result<void> r) { mapped = r.has_value(); });
  ASSERT_TRUE(gpu.device.poll(std::nullopt, kWait).has_value());
  ASSERT_TRUE(mapped);
  std::vector<std::uint8_t> expected(32, 0);
  for (const auto& [at, v] : {std::pair{8, 1}, {20, 2}, {0, 3}, {12, 4}})
    std::fill_n(expected.begin() + at, 4, static_cast<std::uint8_t>(v));
  EXPECT_THAT(buffer.get_mapped_range(), ElementsAreArray(expected));
  buffer.unmap();
  EXPECT_THAT(gpu.take_errors(), ElementsAre());
}

// Writes made together land as the same writes made one by one: in turn, each checked on its own, the
// later of two to one range winning, with bytes enough that the copies are shared out among threads.
TEST(RecordingBackend, BufferWritesMadeTogetherLandAsTheyDoOneByOne) {
  const auto pattern = [](std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    // The seed + i * 7 part repeats every 256 bytes. Adding i >> 12 changes the values from one
    // 4096-byte block to the next, so a piece copied to the wrong block shows up in the
    // comparison.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 12));
    return bytes;
  };
  const std::size_t large = std::size_t{9} << 20;
  const std::vector<std::uint8_t> a = pattern(large, 1), b = pattern(large + 12, 2), c = pattern(64, 3),
                                  d = pattern(32, 4);
  struct Written {
    std::vector<std::string> log;
    std::vector<std::string> errors;
    std::vector<std::vector<std::uint8_t>> bytes;
  };
  // Makes the same writes on a new device, either as batches or singly, and returns the trace, the
  // errors and the final bytes. Starting from nothing each time keeps the two logs comparable.
  const auto run = [&](bool together) {
    Gpu gpu;
    std::vector<Buffer> buffers;
    for (const std::uint64_t size : {large + 64, large + 64, std::uint64_t{128}})
      buffers.push_back(gpu.device.create_buffer({"written", size, BufferUsage::MapRead | BufferUsage::CopyDst}));
    // Each entry points at an element of buffers and views the patterns above, so the vector must
    // not grow and the patterns must stay alive until the writes are made.
    const std::vector<std::vector<Queue::BufferWrite>> batches{
        {
            {.buffer = &buffers[0], .offset = 16, .data = a},
            {.buffer = &buffers[1], .offset = 0, .data = b},
            {.buffer = &buffers[2], .offset = 200, .data = c},  // past the end: refused, the rest still made
            {.buffer = &buffers[2], .offset = 0, .data = d},
        },
        {
            {.buffer = &buffers[2], .offset = 40, .data = d},
            {.buffer = &buffers[2], .offset = 60, .data = c},  // over the end of the one before: the later wins
        },
    };
    gpu.backend.take_trace();
    for (const std::vector<Queue::BufferWrite>& writes : batches) {
      if (together) {
        gpu.queue.write_buffers(writes, 4);
      } else {
        for (const Queue::BufferWrite& w : writes) gpu.queue.write_buffer(*w.buffer, w.offset, w.data);
      }
    }
    Written out;
    // The trace and errors are taken before the buffers are mapped, so the read-back adds nothing
    // to either.
    out.log = gpu.backend.take_trace();
    out.errors = gpu.take_errors();
    for (const Buffer& buffer : buffers) {
      bool mapped = false;
      buffer.map_async(MapMode::Read, [&](Result<void> r) { mapped = r.has_value(); });
      EXPECT_TRUE(gpu.device.poll(std::nullopt, kWait).has_value());
      EXPECT_TRUE(mapped);
      const auto range = buffer.get_mapped_range();
      out.bytes.emplace_back(range.begin(), range.end());
      buffer.unmap();
    }
    return out;
  };
  const Written apart = run(false);
  const Written together = run(true);
  EXPECT_EQ(together.log, apart.log);
  EXPECT_EQ(together.errors, apart.errors);
  // Equal results could also be equally wrong. From here on the checks are against known values:
  // one refused write, and the source patterns at their offsets.
  ASSERT_EQ(apart.errors.size(), 1u);
  EXPECT_EQ(together.bytes, apart.bytes);
  ASSERT_EQ(together.bytes.size(), 3u);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), together.bytes[0].begin() + 16));
  EXPECT_TRUE(std::equal(b.begin(), b.end(), together.bytes[1].begin()));
  EXPECT_TRUE(std::equal(d.begin(), d.end(), together.bytes[2].begin()));
  // The second batch puts 32 bytes at 40 and then 64 bytes at 60. Only the first 60 - 40 = 20
  // bytes of the earlier write survive; from 60 on the later one is expected.
  EXPECT_TRUE(std::equal(d.begin(), d.begin() + 20, together.bytes[2].begin() + 40));
  EXPECT_TRUE(std::equal(c.begin(), c.end(), together.bytes[2].begin() + 60));
}

// The factory of the recording tests refuses Direct3D 12 as a build without it does, on every system.
TEST(RecordingBackend, FactoryFailsDirect3D12AtOnceAndTakesTheRecordingBackEndAsVulkan) {
  const InstanceFactory without = factory_without_direct3d12();
  EXPECT_EQ(loam::testing::error_of(without.create({.backend = Backend::Direct3D12})),
            "Direct3D 12 is not available in this build");

  RecordingBackend backend;
  InstanceFactory factory = factory_without_direct3d12();
  // The recording back end is registered under Vulkan, so an instance asked for as Vulkan comes
  // from it and reports that name.
  factory.set(Backend::Vulkan, backend.entry());
  std::vector<std::string> attempts;
  std::optional<Instance> chosen;
  // Tries the back ends in order of preference and stops at the first that works, noting every
  // attempt. The instance is copied into chosen because the result itself ends with the turn.
  for (Backend b : {Backend::Direct3D12, Backend::Vulkan}) {
    Result<Instance> instance = factory.create({.backend = b});
    attempts.push_back(fmt::format("{}: {}", backend_name(b), loam::testing::error_of(instance)));
    if (instance) {
      chosen = *instance;
      break;
    }
  }
  EXPECT_THAT(attempts, ElementsAre("Direct3D 12: Direct3D 12 is not available in this build", "Vulkan: <success>"));
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->backend(), Backend::Vulkan);
}

TEST(RecordingBackend, OptionsScriptAdaptersAndDeviceFailures) {
  RecordingOptions no_adapter;
  no_adapter.adapters.clear();
  // With no adapters listed, the instance is still created and the failure comes only from
  // request_adapter.
  EXPECT_FALSE(RecordingBackend(no_adapter).create_instance({}).request_adapter({}));

  RecordingOptions two;
  two.adapters = {{"discrete", DeviceType::DiscreteGpu, Backend::Vulkan},
                  {"llvmpipe", DeviceType::Cpu, Backend::Vulkan}};
  // The RecordingBackend is a temporary and is gone after this line, so the instance has to keep
  // alive whatever it needs.
  const Instance instance = RecordingBackend(two).create_instance({});
  EXPECT_EQ(instance.request_adapter({})->info().name, "discrete");
  // Asking for a fallback adapter passes over the discrete one and gives the Cpu entry.
  EXPECT_EQ(instance.request_adapter({.force_fallback_adapter = true})->info().device_type, DeviceType::Cpu);

  RecordingOptions refusing;
  // The adapter is still found; the scripted text comes back unchanged as the error of
  // request_device.
  refusing.device_failure = "out of device memory";
  const Adapter adapter = RecordingBackend(refusing).create_instance({}).request_adapter({}).value();
  EXPECT_EQ(loam::testing::error_of(adapter.request_device({.label = "Voxelmoor menu device"})),
            "out of device memory");

  RecordingOptions no_surface;
  no_surface.surface_failure = "window has no Vulkan surface";
  loam::testing::FakeEventLoop loop;
  EXPECT_EQ(loam::testing::error_of(RecordingBackend(no_surface).create_instance({}).create_surface(fake_window(loop))),
            "window has no Vulkan surface");
}

TEST(RecordingBackend, SurfaceCapabilitiesConfigurationAndAcquisitionOutcomes) {
  RecordingOptions options;
  options.surface.formats = {TextureFormat::Bgra8Unorm, TextureFormat::Bgra8UnormSrgb};
  options.surface.usages = TextureUsage::RenderAttachment;
  // Six scripted outcomes, given out one for each acquisition once the surface is configured. The
  // early call below, made before that, takes none of them.
  options.acquisitions = {SurfaceTextureStatus::Suboptimal, SurfaceTextureStatus::Timeout,
                          SurfaceTextureStatus::Occluded,   SurfaceTextureStatus::Outdated,
                          SurfaceTextureStatus::Lost,       SurfaceTextureStatus::Validation};
  Gpu gpu(options);
  loam::testing::FakeEventLoop loop;
  const Surface surface = gpu.instance.create_surface(fake_window(loop)).value();
  EXPECT_EQ(surface.get_current_texture().status, SurfaceTextureStatus::Validation);  // not configured yet

  const SurfaceCapabilities caps = surface.capabilities(gpu.adapter);
  EXPECT_THAT(caps.formats, ElementsAre(TextureFormat::Bgra8Unorm, TextureFormat::Bgra8UnormSrgb));
  const SurfaceConfiguration config = surface.default_configuration(gpu.adapter, 1, 1).value();
  // The format is the first in the surface's list.
  EXPECT_EQ(config.format, TextureFormat::Bgra8Unorm);
  EXPECT_EQ(config.present_mode, PresentMode::Fifo);
  EXPECT_EQ(config.usage, TextureUsage::RenderAttachment);
  EXPECT_EQ(config.desired_maximum_frame_latency, 2u);

  SurfaceConfiguration copying = config;
  // Two settings the surface does not offer are put in one configuration, to show that a single
  // call reports both and does not stop at the first.
  copying.usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc;
  copying.format = TextureFormat::Rgba8Unorm;
  surface.configure(gpu.device, copying);
  EXPECT_THAT(gpu.take_errors(),
              ElementsAre("GPU validation error: surface \"window surface\": format rgba8unorm is not offered by the "
                          "surface",
                          "GPU validation error: surface \"window surface\": usage copy-src|render-attachment is not "
                          "offered by the surface"));

  surface.configure(gpu.device, config);
  std::vector<SurfaceTextureStatus> statuses;
  // Seven acquisitions for six outcomes: the seventh is Ready because the script has run out. Each
  // texture is dropped at the end of its turn, which frees the surface for the next.
  for (int i = 0; i < 7; ++i) {
    SurfaceTexture t = surface.get_current_texture();
    statuses.push_back(t.status);
    EXPECT_EQ(static_cast<bool>(t.texture),
              t.status == SurfaceTextureStatus::Ready || t.status == SurfaceTextureStatus::Suboptimal);
    if (t.texture) {
      EXPECT_EQ(t.texture.size(), (Extent3d{1, 1, 1}));
      EXPECT_EQ(t.texture.format(), TextureFormat::Bgra8Unorm);
    }
  }
  EXPECT_THAT(statuses,
              ElementsAre(SurfaceTextureStatus::Suboptimal, SurfaceTextureStatus::Timeout,
                          SurfaceTextureStatus::Occluded, SurfaceTextureStatus::Outdated, SurfaceTextureStatus::Lost,
                          SurfaceTextureStatus::Validation, SurfaceTextureStatus::Ready));
  // A scripted Validation outcome is only a status and leaves no error behind.
  EXPECT_THAT(gpu.take_errors(), ElementsAre());
}

TEST(ShaderRegistry, FindsRegisteredTextsByContentOnly) {
  testing::register_test_shaders();
  // The text is copied into a new string, so the lookup can succeed only by comparing content, not
  // the address of the constant.
  const Shared<RegisteredShader> world = find_shader(std::string(testing::kWorldShader));
  ASSERT_TRUE(world);
  ASSERT_NE(world->reflection.find("world_vertex"), nullptr);
  EXPECT_EQ(world->reflection.find("world_vertex")->vertex_inputs.size(), 4u);
  EXPECT_EQ(world->reflection.find("missing"), nullptr);
  // Registering the same text again keeps the first record.
  register_shader(testing::kWorldShader, {});
  // The second registration came with an empty reflection. Finding the very same record as before
  // shows that it replaced nothing, so a record already handed out stays the current one.
  EXPECT_TRUE(Shared<RegisteredShader>::same(find_shader(testing::kWorldShader), world));
  EXPECT_FALSE(find_shader("@vertex fn unknown() {}"));
}

}  // namespace
}  // namespace loam::gpu
