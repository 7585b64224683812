/*
 * Runs draws, copies, queue writes and buffer maps on a device and compares the bytes that come
 * back with values worked out on the CPU. Most tests follow one path: build the input, submit it
 * through the fixture's device and queue, read the target back and check chosen pixels. The TEST_P
 * cases run once for each backend listed at the end, while the TEST_F cases, which bind textures,
 * stay outside that list. The last two tests add threads that share the device and queue with the
 * main one.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <tuple>
#include <vector>

#include "vk_fixture.h"

namespace loam::gpu::testing {
namespace {

// Texture bindings stay on Vulkan: Wine's Direct3D 12 refuses descriptor tables.
using VulkanCommands = VulkanTest;
using GpuCommands = GpuTest;

constexpr Color kBlack{0, 0, 0, 1};
// The time limit handed to poll, so that work which never completes fails a test instead of
// hanging it.
constexpr auto kWait = std::chrono::seconds(30);

TEST_P(GpuCommands, InstancesTakeTheirMatricesFromSlotOne) {
  // One small quad at the centre, moved by four column-major translations to x = -0.75 ... 0.75.
  const std::vector<float> small = quad(-0.2f, -0.5f, 0.2f, 0.5f, 0.5f, {1, 1, 0, 1});
  std::vector<float> matrices;
  for (float x : {-0.75f, -0.25f, 0.25f, 0.75f}) {
    // Column-major order puts the translation in the last four floats, so x is the thirteenth.
    matrices.insert(matrices.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1});
  }
  const Buffer instances =
      device.create_buffer(BufferInitDescriptor{"instance matrices", bytes_of(matrices), BufferUsage::Vertex});
  const RenderPipeline pipeline = colour_pipeline({.vertex = "instanced_vertex"});
  struct Case {
    Range instances;
    std::array<bool, 4> drawn;
  };
  // The second case starts at instance 2, so it must fetch the third and fourth matrices. If the
  // start were dropped, copies 0 and 1 would light up instead of 2 and 3.
  for (const Case& c : {Case{{0, 4}, {true, true, true, true}}, Case{{2, 4}, {false, false, true, true}}}) {
    const Texture t = target(TextureFormat::Rgba8Unorm, 64, 16);
    render(t, kBlack, std::vector<DrawCall>{{pipeline, vertices(small), {0, 6}, c.instances, instances}});
    const Readback r = read_back(t);
    for (std::uint32_t i = 0; i < 4; ++i) {
      const double on = c.drawn[i] ? 1.0 : 0.0;
      expect_near(r.at(8 + 16 * i, 8), {on, on, 0, 1},
                  fmt::format("instances {}..{}, copy {}", c.instances.start, c.instances.end, i));
    }
  }
}

TEST_P(GpuCommands, BundleDrawsMatchDirectDrawsAndLeaveThePassUnbound) {
  // Blending makes the order of the draws visible. Where all three quads overlap, source-over
  // blending gives red, then (0.5, 0.5, 0), then (0.375, 0.375, 0.25); another order gives another
  // colour.
  const RenderPipeline pipeline = colour_pipeline({.blend = BlendState::alpha_blending()});
  const std::vector<float> a = quad(-1, -1, 0.2f, 0.2f, 0.5f, {1, 0, 0, 1});
  const std::vector<float> b = quad(-0.2f, -0.2f, 1, 1, 0.5f, {0, 1, 0, 0.5f});
  const std::vector<float> c = quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, {0, 0, 1, 0.25f});
  const std::vector<DrawCall> draws{
      {pipeline, vertices(a), {0, 6}}, {pipeline, vertices(b), {0, 6}}, {pipeline, vertices(c), {0, 6}}};

  const Texture direct = target(TextureFormat::Rgba8Unorm, 32, 32);
  render(direct, kBlack, draws);

  // The bundle's colour formats have to agree with the attachments of the pass that executes it.
  const RenderBundleEncoder encoder =
      device.create_render_bundle_encoder({.label = "three quads", .color_formats = {TextureFormat::Rgba8Unorm}});
  for (const DrawCall& d : draws) record(encoder, d);
  const RenderBundle bundle = encoder.finish();
  const Texture bundled = target(TextureFormat::Rgba8Unorm, 32, 32);
  const CommandEncoder commands = device.create_command_encoder("bundle encoder");
  const RenderPass pass = commands.begin_render_pass(
      {"bundle pass", {{.view = bundled.create_view(), .clear_value = kBlack}}, std::nullopt});
  pass.execute_bundles(std::vector<RenderBundle>{bundle});
  // The pass holds nothing after the bundle; setting it all again draws as usual.
  const std::vector<float> corner = quad(0.75f, -1, 1, -0.75f, 0.5f, {1, 1, 1, 1});
  record(pass, {pipeline, vertices(corner), {0, 6}});
  // The pass must end before its encoder can be finished.
  pass.end();
  queue.submit({commands.finish()});

  const Readback x = read_back(direct);
  const Readback y = read_back(bundled);
  // With y up, row 28 is near the bottom: (4, 28) lies in quad a alone, (28, 4) in b alone, (16,
  // 16) in all three, (12, 12) and (20, 20) in c alone, and (2, 2) shows the clear colour. None of
  // them lies in the white corner, which only the bundled target has.
  for (auto [px, py] : {std::pair{4u, 28u}, std::pair{28u, 4u}, std::pair{16u, 16u}, std::pair{12u, 12u},
                        std::pair{20u, 20u}, std::pair{2u, 2u}}) {
    for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(x.at(px, py)[ch], y.at(px, py)[ch], 1) << px << "," << py;
  }
  // The corner quad covers pixels 28 to 31 both ways, on top of b's green, so white here shows
  // that the later draw took effect.
  expect_near(y.at(30, 30), {1, 1, 1, 1}, "draw after the bundle");
}

TEST_F(VulkanCommands, TextureLoadReadsRgba16UintTexelsWrittenWithUnalignedRows) {
  constexpr std::uint32_t kSize = 16;
  // 16 texels of 8 bytes are 128 bytes; the rows are written 136 bytes apart.
  constexpr std::uint32_t kRowPitch = 136;
  // The padding is filled with 0xEE so that an upload which took the rows as tightly packed would
  // bring it into the texels.
  std::vector<std::uint8_t> data(kRowPitch * kSize, 0xEE);
  // Texel (3, 2) holds 1203 in channel 1. Within a channel no two texels are equal, as x stays
  // below 100. The largest value is 60000 + 3000 + 1500 + 15 = 64515, which still fits 16 bits and
  // is too big for a signed reading.
  auto value = [](std::uint32_t x, std::uint32_t y, std::uint32_t c) {
    return static_cast<std::uint16_t>(1000 * c + 100 * y + x + (c == 3 ? 60000 : 0));
  };
  for (std::uint32_t y = 0; y < kSize; ++y) {
    for (std::uint32_t x = 0; x < kSize; ++x) {
      for (std::uint32_t c = 0; c < 4; ++c) {
        const std::uint16_t v = value(x, y, c);
        std::memcpy(data.data() + y * kRowPitch + x * 8 + c * 2, &v, 2);
      }
    }
  }
  const Texture values = device.create_texture({.label = "uint values",
                                                .size = {kSize, kSize, 1},
                                                .format = TextureFormat::Rgba16Uint,
                                                .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst});
  // A pitch of 136 is allowed here because write_texture, unlike a copy from a buffer, does not
  // ask for rows aligned to 256 bytes.
  queue.write_texture({.texture = values}, data, {0, kRowPitch, kSize}, {kSize, kSize, 1});
  const BindGroupLayout layout =
      device.create_bind_group_layout({"uint layout",
                                       {{.binding = 0,
                                         .visibility = ShaderStage::Fragment,
                                         .texture = TextureBindingLayout{.sample_type = TextureSampleType::Uint}}}});
  const BindGroup group = device.create_bind_group({"uint group", layout, {{0, values.create_view()}}});
  RenderPipelineDescriptor d;
  d.label = "load pipeline";
  d.layout = device.create_pipeline_layout({"load layout", {layout}});
  // No vertex buffers are declared, which is why the draw below passes an empty one and just three
  // vertices.
  d.vertex = {texture_shader, "fullscreen_vertex", {}};
  d.fragment = FragmentState{texture_shader, "load_fragment", {{TextureFormat::Rgba16Uint}}};
  const Texture t = target(TextureFormat::Rgba16Uint, kSize, kSize);
  render(t, {}, std::vector<DrawCall>{{device.create_render_pipeline(d), {}, {0, 3}, {0, 1}, {}, group}});
  const Readback r = read_back(t);
  for (std::uint32_t y = 0; y < kSize; ++y) {
    for (std::uint32_t x = 0; x < kSize; ++x) {
      for (std::uint32_t c = 0; c < 4; ++c) {
        std::uint16_t v;
        std::memcpy(&v, r.at(x, y) + c * 2, 2);
        // Integer texels are neither blended nor rounded, so the comparison is exact.
        EXPECT_EQ(v, value(x, y, c)) << x << "," << y << " channel " << c;
      }
    }
  }
}

TEST_F(VulkanCommands, EachCubeFaceIsSampledInItsDirection) {
  // Face i is filled with (40 i, 255 - 40 i, 7 i, 255).
  const Texture cube = device.create_texture({.label = "cube faces",
                                              .size = {2, 2, 6},
                                              .format = TextureFormat::Rgba8Unorm,
                                              .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst});
  std::vector<std::uint8_t> faces;
  // The faces follow one another as array layers, each of two rows of 8 bytes, as the layout {0,
  // 8, 2} says. Face 5 is (200, 55, 35, 255), so nothing overflows a byte. One colour fills a
  // whole face, so the place sampled within it does not matter.
  for (std::uint8_t i = 0; i < 6; ++i) {
    for (int texel = 0; texel < 4; ++texel)
      faces.insert(faces.end(), {std::uint8_t(40 * i), std::uint8_t(255 - 40 * i), std::uint8_t(7 * i), 255});
  }
  queue.write_texture({.texture = cube}, faces, {0, 8, 2}, {2, 2, 6});
  const BindGroupLayout layout = device.create_bind_group_layout(
      {"cube layout",
       {{.binding = 0,
         .visibility = ShaderStage::Fragment,
         .texture = TextureBindingLayout{.view_dimension = TextureViewDimension::Cube}},
        {.binding = 1, .visibility = ShaderStage::Fragment, .sampler = SamplerBindingLayout{}}}});
  // The view is asked for as a cube to match the layout's view dimension; the texture itself is a
  // 2D one with six layers.
  const BindGroup group = device.create_bind_group({"cube group",
                                                    layout,
                                                    {{0, cube.create_view({.dimension = TextureViewDimension::Cube})},
                                                     {1, device.create_sampler({.label = "cube sampler"})}}});
  RenderPipelineDescriptor d;
  d.label = "cube pipeline";
  d.layout = device.create_pipeline_layout({"cube pipeline layout", {layout}});
  d.vertex = {texture_shader, "fullscreen_vertex", {}};
  d.fragment = FragmentState{texture_shader, "cube_fragment", {{TextureFormat::Rgba8Unorm}}};
  const Texture t = target(TextureFormat::Rgba8Unorm, 16, 16);
  render(t, kBlack, std::vector<DrawCall>{{device.create_render_pipeline(d), {}, {0, 3}, {0, 1}, {}, group}});
  const Readback r = read_back(t);
  // Pixels 6 to 11 of row 9 are compared with faces 0 to 5 in turn.
  for (std::uint32_t i = 0; i < 6; ++i) {
    expect_near(r.at(i + 6, 9), {40.0 * i / 255, (255.0 - 40 * i) / 255, 7.0 * i / 255, 1}, fmt::format("face {}", i));
  }
}

TEST_P(GpuCommands, QueueWritesLandInOrderBeforeTheNextSubmission) {
  // Two writes to one range: the later wins, and both precede the copy that reads them.
  const Texture t = device.create_texture({.label = "written",
                                           .size = {64, 1, 1},
                                           .format = TextureFormat::Rgba8Unorm,
                                           .usage = TextureUsage::CopyDst | TextureUsage::CopySrc});
  std::vector<std::uint8_t> first(256, 1);
  std::vector<std::uint8_t> second(128, 2);
  queue.write_texture({.texture = t}, first, {0, 256, 1}, {64, 1, 1});
  queue.write_texture({.texture = t, .origin = {16, 0, 0}}, second, {0, 128, 1}, {32, 1, 1});
  const Readback r = read_back(t);
  // The second write covers texels 16 to 47, so the checks sit on both sides of each edge, and the
  // one at 47 reads the last byte written.
  EXPECT_EQ(r.at(15, 0)[0], 1);
  EXPECT_EQ(r.at(16, 0)[0], 2);
  EXPECT_EQ(r.at(47, 0)[3], 2);
  EXPECT_EQ(r.at(48, 0)[0], 1);
}

TEST_P(GpuCommands, ABufferMappedBeforeAnySubmissionHoldsItsQueueWrites) {
  // No submission carries the write, yet the mapping must see it, as it would after one.
  const Buffer buffer = device.create_buffer({"written readback", 16, BufferUsage::MapRead | BufferUsage::CopyDst});
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8};
  queue.write_buffer(buffer, 8, bytes);
  bool mapped = false;
  // The callback only records the outcome, and it must have run by the time the poll below
  // returns.
  buffer.map_async(MapMode::Read, [&](Result<void> outcome) { mapped = outcome.has_value(); });
  ASSERT_TRUE(device.poll(std::nullopt, kWait));
  // An assertion, not an expectation, because the range can be read only while the buffer is
  // mapped.
  ASSERT_TRUE(mapped);
  const auto range = buffer.get_mapped_range();
  // Only the second half is compared, as nothing was written to the first 8 bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(range.begin() + 8, range.end()), bytes);
  buffer.unmap();
}

TEST_P(GpuCommands, BufferWritesMadeTogetherLandInTurn) {
  // Megabytes, so that their copies are shared out among threads; the last two overlap.
  const std::size_t large = std::size_t{9} << 20;
  const auto pattern = [](std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    // The term i >> 12 tells one 4096-byte block from the next: 7 * 4096 is a multiple of 256, so
    // without it a block that landed 4096 bytes off would look right.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 12));
    return bytes;
  };
  const std::vector<std::uint8_t> a = pattern(large, 1), b = pattern(large, 2), c = pattern(64, 3);
  std::vector<Buffer> buffers;
  // The first buffer is 256 bytes longer because its write starts at offset 256.
  for (const std::uint64_t size : {large + 256, large, std::uint64_t{256}})
    buffers.push_back(device.create_buffer({"written together", size, BufferUsage::MapRead | BufferUsage::CopyDst}));
  // A write holds a pointer and a span, not the data, so the buffers and patterns must outlive the
  // call. The pointers are taken once the vector is full, since growing it would move its
  // elements.
  const auto write = [](const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data) {
    return Queue::BufferWrite{.buffer = &buffer, .offset = offset, .data = data};
  };
  const std::vector<Queue::BufferWrite> writes{write(buffers[0], 256, a), write(buffers[1], 0, b),
                                               write(buffers[2], 0, c), write(buffers[2], 32, c)};
  queue.write_buffers(writes, 4);
  // Only the written bytes: Wine's Direct3D 12 leaves a new read-back buffer as its memory was.
  std::vector<std::uint8_t> small(96);
  std::copy(c.begin(), c.end(), small.begin());
  // Built in the same order as the writes: bytes 32 to 95 end up as the whole of c. Were the two
  // writes swapped, bytes 32 to 63 would hold the second half of c instead of its first.
  std::copy(c.begin(), c.end(), small.begin() + 32);
  for (const auto& [buffer, at, expected] :
       {std::tuple{&buffers[0], 256, &a}, {&buffers[1], 0, &b}, {&buffers[2], 0, &small}}) {
    bool mapped = false;
    buffer->map_async(MapMode::Read, [&](Result<void> outcome) { mapped = outcome.has_value(); });
    ASSERT_TRUE(device.poll(std::nullopt, kWait));
    ASSERT_TRUE(mapped);
    const auto range = buffer->get_mapped_range();
    EXPECT_TRUE(std::equal(expected->begin(), expected->end(), range.begin() + at)) << buffer->size();
    buffer->unmap();
  }
}

TEST_P(GpuCommands, WritesIntoANewVertexBufferAndIntoOneAFrameDrewLandInQueueOrder) {
  // The first writes meet a buffer no submission has used, the last one a buffer the frame before
  // drew from: each frame draws what the writes queued before it left, and only that.
  const std::vector<float> left = quad(-1, -1, 0, 1, 0.5f, {1, 0, 0, 1});
  const std::vector<float> right = quad(0, -1, 1, 1, 0.5f, {0, 1, 0, 1});
  const std::vector<float> everywhere = quad(-1, -1, 1, 1, 0.5f, {0, 0, 1, 1});
  // Sized for one quad; the three have the same vertex count, so each write replaces the whole
  // contents.
  const Buffer vertices =
      device.create_buffer({"rewritten vertices", bytes_of(left).size(), BufferUsage::Vertex | BufferUsage::CopyDst});
  // Blue is meant never to be seen: it would show in the first frame if this write landed after
  // the next one.
  queue.write_buffer(vertices, 0, bytes_of(everywhere));
  queue.write_buffer(vertices, 0, bytes_of(left));
  const RenderPipeline pipeline = colour_pipeline({});
  const std::vector<DrawCall> draws{{pipeline, vertices, {0, 6}}};
  const Texture frames[] = {target(TextureFormat::Rgba8Unorm, 16, 8), target(TextureFormat::Rgba8Unorm, 16, 8)};
  render(frames[0], kBlack, draws);
  // The first frame is already submitted but not read back. If this write reached the buffer ahead
  // of that draw, the first frame would come out green on the right instead of red on the left.
  queue.write_buffer(vertices, 0, bytes_of(right));
  render(frames[1], kBlack, draws);
  const Readback first = read_back(frames[0]), second = read_back(frames[1]);
  expect_near(first.at(4, 4), {1, 0, 0, 1}, "first frame, left");
  expect_near(first.at(12, 4), {0, 0, 0, 1}, "first frame, right");
  expect_near(second.at(4, 4), {0, 0, 0, 1}, "second frame, left");
  expect_near(second.at(12, 4), {0, 1, 0, 1}, "second frame, right");
}

TEST_P(GpuCommands, AReadbackMappedOnASecondThreadWhileFramesAreSubmitted) {
  const Texture source = target(TextureFormat::Rgba8Unorm, 16, 16);
  const Texture scratch = target(TextureFormat::Rgba8Unorm, 16, 16);
  // There are no draws, so the clear colour alone fills the source with green.
  render(source, {0.0, 1.0, 0.0, 1.0}, {});
  // A row of 16 texels is only 64 bytes, but texture-to-buffer copies need rows aligned to 256,
  // hence 256 * 16.
  const Buffer readback =
      device.create_buffer({"screenshot readback", 256 * 16, BufferUsage::MapRead | BufferUsage::CopyDst});
  const CommandEncoder encoder = device.create_command_encoder("screenshot encoder");
  encoder.copy_texture_to_buffer({.texture = source}, {readback, {0, 256, 16}}, {16, 16, 1});
  // The writer polls for this index, so it waits for the copy and not for the frames submitted
  // after it.
  const SubmissionIndex copied = queue.submit({encoder.finish()});

  std::atomic<bool> done = false;
  // Not atomic: the main thread reads it only after joining the writer.
  std::vector<std::uint8_t> pixel;
  std::jthread writer([&] {
    bool mapped = false;
    readback.map_async(MapMode::Read, [&](Result<void> outcome) { mapped = outcome.has_value(); });
    while (!mapped) {
      const Result<void> polled = device.poll(copied, kWait);
      EXPECT_TRUE(polled);
      // Leaves the loop instead of trying again without end. The pixel then stays empty and the
      // final comparison fails as well.
      if (!polled) break;
    }
    if (mapped) {
      const auto bytes = readback.get_mapped_range();
      // Takes the four bytes of texel (7, 5), at offsets 1308 to 1311, and copies them out before
      // unmap ends the mapping.
      pixel.assign(bytes.begin() + 5 * 256 + 4 * 7, bytes.begin() + 5 * 256 + 4 * 8);
      readback.unmap();
    }
    done = true;
  });
  // Keeps submitting until the writer is done, with 200 frames as the upper bound.
  for (int frame = 0; frame < 200 && !done; ++frame) {
    render(scratch, {frame / 200.0, 0, 0, 1}, {});
    EXPECT_TRUE(device.poll(std::nullopt, kWait));
  }
  writer.join();
  EXPECT_EQ(pixel, (std::vector<std::uint8_t>{0, 255, 0, 255}));
}

TEST_P(GpuCommands, PipelinesBuiltOnTwoThreadsWhileAThirdSubmits) {
  // Declared before the submitter, so it outlives the thread that reads it.
  std::atomic<bool> stop = false;
  std::jthread submitter([&] {
    const Texture scratch = target(TextureFormat::Rgba8Unorm, 16, 16);
    while (!stop) {
      const SubmissionIndex index = render(scratch, kBlack, {});
      // Waiting for each frame keeps submissions from piling up while the pipelines are built.
      EXPECT_TRUE(device.poll(index, kWait));
    }
  });
  {
    // The inner scope joins both builders as the vector is destroyed, so the submitter runs until
    // the last pipeline is built.
    std::vector<std::jthread> builders;
    for (int thread = 0; thread < 2; ++thread) {
      // The index is captured by value, as the loop changes it while the thread runs.
      builders.emplace_back([&, thread] {
        for (int i = 0; i < 4; ++i) {
          // Thread 0 blends and thread 1 does not, and each alternates between two formats. So
          // each builds two different pipelines twice, and the repeats also run against the other
          // thread.
          const RenderPipeline p =
              colour_pipeline({.format = i % 2 == 0 ? TextureFormat::Rgba8Unorm : TextureFormat::Bgra8UnormSrgb,
                               .blend = thread == 0 ? std::optional(BlendState::alpha_blending()) : std::nullopt});
          EXPECT_TRUE(p);
        }
      });
    }
  }
  // The submitter's lambda takes no stop token, so the stop request from jthread's destructor
  // would not end it. Without this line the join at the end of the test would never return.
  stop = true;
}

// The empty prefix leaves the suite name as plain GpuCommands, with the backend's name after the
// test's.
INSTANTIATE_TEST_SUITE_P(, GpuCommands, ::testing::ValuesIn(test_backends()), backend_test_name);

}  // namespace
}  // namespace loam::gpu::testing
