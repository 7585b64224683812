// How close the saved-world frame comes to what the software Vulkan driver can draw of its terrain. The
// saved-world viewer plays a world of rolling hills at render distance 12 on lavapipe at 1280x720
// through an off-screen surface. Once the world stands whole, blocks of real frames (the program's
// own: the game's step, the frame update, every pass) alternate with blocks of bare frames on the same
// device: the terrain draws the real frame's cached bundle holds, the same vertex and index buffers and
// ranges, with the same camera, in one render pass into the surface's next texture with the same depth
// buffer, through a shader that only places each vertex and paints its tint. Both kinds of frame wait
// for the GPU before the next begins, so a frame's wall time is what a player's frame rate sees; the
// CPU time is the submitting thread's own, the driver's rasterising threads left out, and the process's
// CPU time (the driver's work among it) shifts less with the machine's load than the wall time does.
// The ratio is the median over the blocks of a real block's frame time over the bare block's after it.
// It runs on Vulkan, and on Direct3D 12 where the build has it (the Windows build under Wine, whose
// Direct3D 12 draws on the same lavapipe; scripts/bench-windows runs both).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bare_terrain_shader_wgsl.h"
#include "bench/viewer_bench.h"
#include "platform/thread.h"
#include "render/world/pass_support.h"
#include "render/world/terrain_pipelines.h"
#include "testing/play_installation.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

constexpr std::uint32_t kRenderDistance = 12;
// Frames allowed for the world to stream and mesh before the run gives up.
constexpr int kSettleLimit = 20'000;
// Frames in a row with the mesh caught up with the game before timing starts.
constexpr int kSettledFrames = 20;
// Blocks of each kind, alternated, and the frames of a block.
constexpr int kBlocks = 7;
constexpr int kBlockFrames = 40;
constexpr gpu::Timeout kGpuWait = std::chrono::seconds(30);

// Per frame, one entry a block.
struct Block {
  double wall_ms = 0;
  double cpu_ms = 0;          // the submitting thread's
  double process_cpu_ms = 0;  // every thread's, the driver's among them
};

struct Figures {
  std::vector<Block> real;
  std::vector<Block> bare;
  double chunks_drawn = 0;
  double draws = 0;
  double shaded_vertices = 0;
  // Of those, the ones the real frame draws without the cutout test, and its terrain draw calls.
  double solid_vertices = 0;
  double unfogged_vertices = 0;  // of those, in chunks short of the fog
  double real_terrain_draws = 0;
};

// The clocks a block reads at its start and end.
struct Stopwatch {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  std::chrono::nanoseconds cpu = platform::current_thread_cpu_time();
  std::chrono::nanoseconds process_cpu = platform::process_cpu_time();

  Block per_frame(int frames) const {
    const std::chrono::duration<double, std::milli> wall_spent = std::chrono::steady_clock::now() - wall;
    const std::chrono::duration<double, std::milli> cpu_spent = platform::current_thread_cpu_time() - cpu;
    const std::chrono::duration<double, std::milli> process_spent = platform::process_cpu_time() - process_cpu;
    return {wall_spent.count() / frames, cpu_spent.count() / frames, process_spent.count() / frames};
  }
};

// Waits until everything submitted so far has run: an empty submission completes after all before it.
bool wait_for_gpu(const Renderer& renderer) {
  const gpu::SubmissionIndex fence = renderer.queue.submit({});
  return renderer.device.poll(fence, kGpuWait).has_value();
}

// The pass-through pipeline over the renderer's camera uniform.
struct BareDraw {
  gpu::BindGroupLayout layout;
  gpu::BindGroup camera;
  gpu::PipelineLayout pipeline_layout;
  gpu::ShaderModule shader;
  gpu::RenderPipeline pipeline;

  explicit BareDraw(const Renderer& r) {
    const gpu::Device& device = r.device;
    layout = device.create_bind_group_layout(
        {"bare camera bindings", {pass_support::uniform_entry(0, gpu::ShaderStage::Vertex)}});
    camera = device.create_bind_group({"bare camera", layout, {{0, r.camera_buffer}}});
    pipeline_layout = device.create_pipeline_layout({"bare terrain pipeline layout", {layout}});
    shader = device.create_shader_module("bare terrain shader", shaders::bare_terrain_shader_wgsl());
    gpu::RenderPipelineDescriptor d;
    d.label = "bare terrain pipeline";
    d.layout = pipeline_layout;
    d.vertex = {shader, "bare_vertex", {}};
    d.vertex.buffers.push_back({kChunkVertexStride,
                                gpu::VertexStepMode::Vertex,
                                {{gpu::VertexFormat::Float32x3, 0, 0}, {gpu::VertexFormat::Float32x3, 24, 3}}});
    gpu::DepthStencilState depth;
    depth.format = gpu::TextureFormat::Depth32Float;
    depth.depth_write_enabled = true;
    depth.depth_compare = gpu::CompareFunction::LessEqual;
    d.depth_stencil = depth;
    d.fragment =
        gpu::FragmentState{shader, "bare_fragment", {{r.surface_config.format, std::nullopt, gpu::ColorWrite::All}}};
    pipeline = device.create_render_pipeline(d);
  }

  // One frame: the terrain's draws of this view, presented.
  bool frame(const Renderer& r, const terrain_cache::TerrainGpuCache& cache) const {
    gpu::SurfaceTexture target = r.surface.get_current_texture();
    if (!target.texture) return false;
    const gpu::CommandEncoder encoder = r.device.create_command_encoder("bare frame encoder");
    gpu::RenderPassDescriptor d;
    d.label = "bare terrain pass";
    d.color_attachments = {{.view = target.texture.create_view(),
                            .load_op = gpu::LoadOp::Clear,
                            .store_op = gpu::StoreOp::Store,
                            .clear_value = {r.clear_color[0], r.clear_color[1], r.clear_color[2], 1.0}}};
    d.depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = r.depth_buffer.view};
    const gpu::RenderPass pass = encoder.begin_render_pass(d);
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, camera);
    bool indices_bound = false;
    std::optional<ChunkPos> bound;
    for (const terrain_cache::ChunkDraw& draw : cache.draws) {
      const terrain_cache::ChunkGpuEntry& entry = cache.entries.at(draw.pos);
      if (bound != draw.pos) {
        pass.set_vertex_buffer(0, *entry.vertex_buffer);
        bound = draw.pos;
      }
      if (entry.indexed && cache.quad_indices) {
        if (!indices_bound) pass.set_index_buffer(*cache.quad_indices, gpu::IndexFormat::Uint32);
        indices_bound = true;
        pass.draw_indexed(draw.vertices, 0, {0, 1});
      } else {
        pass.draw(draw.vertices, {0, 1});
      }
    }
    pass.end();
    r.queue.submit({encoder.finish()});
    target.present();
    return true;
  }
};

// Plays a world of `chunks_around` chunks on each side of the player's (and one more on the low side)
// on `backend` until it stands, then the alternated blocks; empty when the world did not open, never
// settled or the GPU failed.
std::optional<Figures> play_blocks(const testing::TempDir& dir, std::int32_t chunks_around, gpu::Backend backend) {
  testing::PlayWorldOptions options;
  options.first_chunk = -chunks_around - 1;
  options.last_chunk = chunks_around;
  testing::TempDir gui_dir;
  std::unique_ptr<PreparedPlaySession> session = bench::prepare_play_world(dir, options, kRenderDistance, gui_dir);
  if (!session) return std::nullopt;

  bench::ViewerBench viewer(true, kSettleLimit + kBlocks * (kBlockFrames + 1), backend);
  Figures figures;
  std::optional<BareDraw> bare;
  bool failed = false, settled = false;
  int frames = 0, in_a_row = 0, block_frames = 0;
  Stopwatch watch;
  viewer.services.after_frame_step = [&](WorldViewer& played, platform::ActiveEventLoop& loop) {
    (void)viewer.take_doubles();
    ++frames;
    if (!settled) {
      in_a_row = bench::caught_up(played) ? in_a_row + 1 : 0;
      if (frames >= kSettleLimit) loop.exit();
      if (in_a_row < kSettledFrames) return;
      settled = true;
      if (!played.render.renderer) return loop.exit();
      bare.emplace(*played.render.renderer);
      failed = !wait_for_gpu(*played.render.renderer);
      if (failed) return loop.exit();
      watch = Stopwatch{};
      return;
    }
    const Renderer& renderer = *played.render.renderer;
    // Each real frame ends once the GPU has drawn it, as each bare frame does.
    if (!wait_for_gpu(renderer)) {
      failed = true;
      return loop.exit();
    }
    if (++block_frames < kBlockFrames) return;
    figures.real.push_back(watch.per_frame(kBlockFrames));
    block_frames = 0;

    const terrain_cache::TerrainGpuCache& cache = played.render.frame.terrain;
    figures.chunks_drawn = static_cast<double>(cache.drawn.size());
    figures.draws = static_cast<double>(cache.draws.size());
    figures.shaded_vertices = figures.solid_vertices = figures.unfogged_vertices = figures.real_terrain_draws = 0;
    for (const terrain_cache::ChunkDraw& draw : cache.draws) {
      const terrain_cache::ChunkGpuEntry& entry = cache.entries.at(draw.pos);
      const auto shaded = [&](gpu::Range range) {
        const std::uint32_t count = range.end - range.start;
        return entry.indexed ? count / 6 * 4 : count;
      };
      figures.shaded_vertices += shaded(draw.vertices);
      if (!entry.solid_runs) {
        ++figures.real_terrain_draws;
        continue;
      }
      for (const terrain_alpha::DrawPiece& piece :
           terrain_alpha::split_draw(draw.vertices, *entry.solid_runs, 6 * terrain_cache::kMinSolidQuads)) {
        ++figures.real_terrain_draws;
        if (piece.solid) figures.solid_vertices += shaded(piece.vertices);
        if (piece.solid && draw.unfogged) figures.unfogged_vertices += shaded(piece.vertices);
      }
    }
    watch = Stopwatch{};
    for (int i = 0; i < kBlockFrames; ++i) {
      if (!bare->frame(renderer, cache) || !wait_for_gpu(renderer)) {
        failed = true;
        return loop.exit();
      }
    }
    figures.bare.push_back(watch.per_frame(kBlockFrames));
    if (static_cast<int>(figures.bare.size()) == kBlocks) return loop.exit();
    watch = Stopwatch{};
  };
  viewer.run(std::move(session));
  if (failed || static_cast<int>(figures.bare.size()) < kBlocks) return std::nullopt;
  return figures;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void report(benchmark::State& state, const std::string& kind, const std::vector<Block>& blocks) {
  std::vector<double> wall, cpu, process_cpu;
  for (const Block& b : blocks) {
    wall.push_back(b.wall_ms);
    cpu.push_back(b.cpu_ms);
    process_cpu.push_back(b.process_cpu_ms);
  }
  state.counters[kind + "_wall_ms_min"] = *std::min_element(wall.begin(), wall.end());
  state.counters[kind + "_wall_ms_median"] = median(wall);
  state.counters[kind + "_fps"] = 1000.0 / median(wall);
  state.counters[kind + "_cpu_ms_min"] = *std::min_element(cpu.begin(), cpu.end());
  state.counters[kind + "_cpu_ms_median"] = median(cpu);
  state.counters[kind + "_process_cpu_ms_median"] = median(process_cpu);
}

void frame_beside_bare_draw(benchmark::State& state, gpu::Backend backend) {
  std::optional<testing::ScopedEnv> driver;
  if (!bench::use_software_vulkan(state, driver)) return;
  std::optional<Figures> figures;
  for (auto _ : state) {
    testing::TempDir dir;
    figures = play_blocks(dir, static_cast<std::int32_t>(state.range(0)), backend);
  }
  if (!figures) {
    state.SkipWithError("the saved world did not open, never settled or the GPU failed");
    return;
  }
  report(state, "real", figures->real);
  report(state, "bare", figures->bare);
  // Each real block against the bare block right after it, which ran under the same load of the
  // machine; the median of those.
  std::vector<double> wall_ratios, process_ratios;
  for (std::size_t i = 0; i < figures->real.size(); ++i) {
    wall_ratios.push_back(figures->real[i].wall_ms / figures->bare[i].wall_ms);
    process_ratios.push_back(figures->real[i].process_cpu_ms / figures->bare[i].process_cpu_ms);
  }
  state.counters["ratio"] = median(wall_ratios);
  state.counters["ratio_min"] = *std::min_element(wall_ratios.begin(), wall_ratios.end());
  state.counters["process_cpu_ratio"] = median(process_ratios);
  state.counters["chunks_drawn"] = figures->chunks_drawn;
  state.counters["terrain_draws"] = figures->draws;
  state.counters["shaded_vertices"] = figures->shaded_vertices;
  state.counters["solid_vertices"] = figures->solid_vertices;
  state.counters["unfogged_vertices"] = figures->unfogged_vertices;
  state.counters["real_terrain_draws"] = figures->real_terrain_draws;
}
void BM_FrameBesideBareDraw(benchmark::State& state) { frame_beside_bare_draw(state, gpu::Backend::Vulkan); }
void BM_FrameBesideBareDrawOnDirect3D12(benchmark::State& state) {
  frame_beside_bare_draw(state, gpu::Backend::Direct3D12);
}
// Arguments: the chunks written on each side of the player's (12 fills the render distance; 2 is a world
// six chunks wide).
void world_sizes(benchmark::internal::Benchmark* b) {
  b->Arg(12)->Arg(2)->ArgName("chunks_around")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}
BENCHMARK(BM_FrameBesideBareDraw)->Apply(world_sizes);
BENCHMARK(BM_FrameBesideBareDrawOnDirect3D12)->Apply(world_sizes);

}  // namespace
}  // namespace loam
