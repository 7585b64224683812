// The Vulkan back end's per-frame costs on whatever device the loader offers (lavapipe in CI: run
// with VK_ICD_FILENAMES naming lvp_icd.x86_64.json). Each figure sits beside a baseline of the same
// run, so the ratio is what to read.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/vk_backend.h"
#include "vk_test_shaders.h"

namespace loam::gpu {
namespace {

// Times two per-frame jobs on a real Vulkan device: handing over a whole texture atlas, set beside
// a plain memcpy of the same size, and recording and submitting many small draws, either one by
// one or through a bundle recorded beforehand. One device is opened on first use and shared by the
// GPU benchmarks, which skip themselves when there is none. Each timed iteration submits at most
// one frame of work and waits for it with the clock stopped, so work does not pile up between
// iterations.
constexpr std::uint32_t kAtlasSize = 2048;
// 2048 x 2048 texels of 4 bytes are 16,777,216 bytes, or 16 MiB. The first factor is widened so
// that the whole product is worked out in size_t.
constexpr std::size_t kAtlasBytes = std::size_t{kAtlasSize} * kAtlasSize * 4;
constexpr int kChunkDraws = 2000;
constexpr auto kWait = std::chrono::seconds(60);

// Opens the device in steps, each depending on the one before. A failed step raises no error and
// leaves device empty, so callers must test device before they use it or the queue.
struct Gpu {
  Gpu() {
    testing::register_vulkan_test_shaders();
    auto created = create_vulkan_instance({.backend = Backend::Vulkan});
    if (!created) return;
    instance = *created;
    if (auto a = instance.request_adapter({})) {
      if (auto d = a->request_device({.label = "bench device"})) device = *d;
    }
    if (device) queue = device.queue();
  }
  Instance instance;
  Device device;
  Queue queue;
};

// Built on the first call and kept until the program ends, so the cost of opening the device falls
// outside the timed loops, and a failed opening is not tried again.
Gpu& gpu() {
  static Gpu instance;
  return instance;
}

void BM_MemcpyAtlas(benchmark::State& state) {
  std::vector<std::uint8_t> source(kAtlasBytes, 7);
  std::vector<std::uint8_t> target(kAtlasBytes);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), kAtlasBytes);
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kAtlasBytes));
}
BENCHMARK(BM_MemcpyAtlas);

// The call a frame pays for the animation upload; the copy itself runs in the next submission.
void BM_WriteTextureAtlas(benchmark::State& state) {
  Gpu& g = gpu();
  if (!g.device) return state.SkipWithError("no Vulkan device");
  const Texture atlas = g.device.create_texture({.label = "block atlas",
                                                 .size = {kAtlasSize, kAtlasSize, 1},
                                                 .format = TextureFormat::Rgba8UnormSrgb,
                                                 .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst});
  const std::vector<std::uint8_t> pixels(kAtlasBytes, 7);
  for (auto _ : state) {
    // The layout is offset 0, 2048 * 4 = 8,192 bytes per row and 2,048 rows, so the rows are
    // tightly packed and match the pixel vector exactly.
    g.queue.write_texture({.texture = atlas}, pixels, {0, kAtlasSize * 4, kAtlasSize}, {kAtlasSize, kAtlasSize, 1});
    state.PauseTiming();
    // An empty submission is enough to carry out the write made above. Without it and the wait,
    // each iteration would leave another 16 MiB pending.
    const SubmissionIndex index = g.queue.submit(std::span<const CommandBuffer>{});
    if (!g.device.poll(index, kWait)) state.SkipWithError("poll failed");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kAtlasBytes));
}
BENCHMARK(BM_WriteTextureAtlas);

// 2,000 chunk draws of 36 vertices from a handful of buffers, as a terrain pass records them.
struct ChunkScene {
  explicit ChunkScene(const Gpu& g) {
    const ShaderModule shader = g.device.create_shader_module("colour shader", testing::kColourShader);
    RenderPipelineDescriptor d;
    d.label = "terrain pipeline";
    d.layout = g.device.create_pipeline_layout({"terrain pipeline layout", {}});
    // One vertex is 28 bytes: three floats at offset 0 take 12, and four floats at offset 12 take
    // 16. The buffers below hold 36 such vertices, 1,008 bytes each, which is what one draw reads.
    d.vertex = {shader,
                "vertex",
                {{28, VertexStepMode::Vertex, {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x4, 12, 1}}}}};
    d.fragment = FragmentState{shader, "fragment_unorm", {{TextureFormat::Rgba8Unorm}}};
    pipeline = g.device.create_render_pipeline(d);
    for (int i = 0; i < 8; ++i) {
      chunks.push_back(g.device.create_buffer({"chunk vertices", 36 * 28, BufferUsage::Vertex | BufferUsage::CopyDst}));
    }
    // The format has to agree with the pipeline's colour target above and with the bundle's colour
    // format in chunk_draws.
    target = g.device.create_texture({.label = "frame target",
                                      .size = {320, 180, 1},
                                      .format = TextureFormat::Rgba8Unorm,
                                      .usage = TextureUsage::RenderAttachment});
    view = target.create_view();
  }
  // A template so that the same calls go to a render pass or to a bundle encoder, which keeps the
  // two benchmarks comparable.
  template <typename Commands>
  void record(const Commands& pass) const {
    pass.set_pipeline(pipeline);
    for (int i = 0; i < kChunkDraws; ++i) {
      // Draws 0 to 7 take buffers 0 to 7 and draw 8 starts again at 0, so no two neighbouring
      // draws use the same buffer and each one needs its own binding.
      pass.set_vertex_buffer(0, chunks[static_cast<std::size_t>(i) % chunks.size()]);
      pass.draw({0, 36}, {0, 1});
    }
  }
  RenderPipeline pipeline;
  std::vector<Buffer> chunks;
  Texture target;
  TextureView view;
};

template <bool kBundle>
void chunk_draws(benchmark::State& state) {
  Gpu& g = gpu();
  if (!g.device) return state.SkipWithError("no Vulkan device");
  const ChunkScene scene(g);
  RenderBundle bundle;
  // The bundle is recorded once, before the clock starts. The bundled figure therefore holds only
  // its execution, while the direct one pays for all 2,000 draws in each iteration.
  if (kBundle) {
    const RenderBundleEncoder encoder =
        g.device.create_render_bundle_encoder({.label = "chunk bundle", .color_formats = {TextureFormat::Rgba8Unorm}});
    scene.record(encoder);
    bundle = encoder.finish();
  }
  for (auto _ : state) {
    const CommandEncoder encoder = g.device.create_command_encoder("frame encoder");
    const RenderPass pass =
        encoder.begin_render_pass({"terrain pass", {{.view = scene.view, .load_op = LoadOp::Clear}}, std::nullopt});
    if (kBundle) {
      pass.execute_bundles(std::span<const RenderBundle>(&bundle, 1));
    } else {
      scene.record(pass);
    }
    // The pass must end before the encoder is finished for the submission below.
    pass.end();
    const SubmissionIndex index = g.queue.submit({encoder.finish()});
    state.PauseTiming();
    if (!g.device.poll(index, kWait)) state.SkipWithError("poll failed");
    state.ResumeTiming();
  }
}

void BM_ChunkDrawsDirect(benchmark::State& state) { chunk_draws<false>(state); }
void BM_ChunkDrawsFromBundle(benchmark::State& state) { chunk_draws<true>(state); }
BENCHMARK(BM_ChunkDrawsDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunkDrawsFromBundle)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loam::gpu
