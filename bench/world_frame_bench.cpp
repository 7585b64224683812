// The world renderer's own work for one frame: the saved-world viewer at render distance 12 over a
// world of rolling hills 26 chunks wide, drawn on the recording GPU back end, so what is timed is the
// CPU side of a frame (the game's step, the frame update, the recording of every draw) and never a
// driver. The world is first streamed, meshed and adopted whole; only then are frames timed, each a
// tick of game time, the player standing still. The counters give the wall and the process CPU time a
// frame takes; the same frames with no chunk resident are the floor the world's share is read against.
// The last run draws the same world at 1280x720 on the software Vulkan driver through an off-screen
// surface, for the frame rate a player without a GPU gets. The chunks and vertices the terrain's draws
// hold after culling to the view tell how much of the world a frame hands the GPU, and the shaded
// vertices how many of those the GPU's vertex stage runs on. The back ends' run draws the same world on
// Vulkan and on Direct3D 12 in turn, three times each, for their ratio under the same load (the Windows
// build under Wine, where both draw on lavapipe; scripts/bench-windows runs it).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bench/viewer_bench.h"
#include "platform/thread.h"
#include "testing/play_installation.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

constexpr std::uint32_t kRenderDistance = 12;
// Frames allowed for the world to stream and mesh before the run gives up.
constexpr int kSettleLimit = 20'000;
// Frames in a row with the mesh caught up with the game before timing starts.
constexpr int kSettledFrames = 20;

struct FrameCost {
  int frames_to_settle = 0;
  double wall_ms = 0;               // per timed frame
  double cpu_ms = 0;                // per timed frame, every thread of the process
  double thread_cpu_ms = 0;         // per timed frame, the thread that runs the frame's step and recording
  double presents = 0;              // per timed frame
  double draws = 0;                 // per timed frame
  double chunks_drawn = 0;          // per timed frame, of the chunks with opaque vertices
  double opaque_vertices = 0;       // per timed frame, six a quad as the mesher lists them
  double shaded_vertices = 0;       // per timed frame, of those: what the GPU runs its vertex stage on
  double translucent_vertices = 0;  // per timed frame
};

// What the terrain's draws of this frame hold.
void count_terrain(const FrameUpdateState& frame, FrameCost& cost) {
  const terrain_cache::TerrainGpuCache& cache = frame.terrain;
  cost.chunks_drawn += static_cast<double>(cache.drawn.size());
  for (const terrain_cache::ChunkDraw& draw : cache.draws) {
    const terrain_cache::ChunkGpuEntry& entry = cache.entries.at(draw.pos);
    const std::uint32_t count = draw.vertices.end - draw.vertices.start;
    cost.opaque_vertices += count;
    // A chunk drawn through the quad indices sends each quad's four corners once.
    cost.shaded_vertices += entry.indexed ? count / 6 * 4 : count;
  }
  cost.translucent_vertices += cache.translucent_vertex_count;
}

// Plays `timed` frames once the world has settled; empty when the world did not open or never settled.
// With `chunks_around` 0 the world holds only the chunk the player stands in.
// With `lavapipe` the GPU is the software Vulkan driver (through `backend` alone when given), else the
// recording back end.
std::optional<FrameCost> play_frames(const testing::TempDir& dir, std::int32_t chunks_around, bool lavapipe, int timed,
                                     std::optional<gpu::Backend> backend = std::nullopt) {
  testing::PlayWorldOptions options;
  options.first_chunk = -chunks_around - 1;
  options.last_chunk = chunks_around;
  if (chunks_around == 0) options.first_chunk = options.last_chunk = 0;
  testing::TempDir gui_dir;
  std::unique_ptr<PreparedPlaySession> session = bench::prepare_play_world(dir, options, kRenderDistance, gui_dir);
  if (!session) return std::nullopt;

  bench::ViewerBench viewer(lavapipe, kSettleLimit + timed, backend);
  FrameCost cost;
  bool settled = false;
  int frames = 0, in_a_row = 0, measured = 0;
  std::chrono::steady_clock::time_point wall_start;
  std::chrono::nanoseconds cpu_start{};
  std::chrono::nanoseconds thread_cpu_start{};
  viewer.services.after_frame_step = [&](WorldViewer& played, platform::ActiveEventLoop& loop) {
    // The trace tells the frames presented and their draws.
    for (const std::string& line : viewer.take_doubles()) {
      if (!settled) break;
      if (line == "present") ++cost.presents;
      if (line.starts_with("draw ")) ++cost.draws;
    }
    ++frames;
    if (!settled) {
      in_a_row = bench::caught_up(played) ? in_a_row + 1 : 0;
      if (in_a_row >= kSettledFrames) {
        settled = true;
        cost.frames_to_settle = frames;
        wall_start = std::chrono::steady_clock::now();
        cpu_start = platform::process_cpu_time();
        thread_cpu_start = platform::current_thread_cpu_time();
      } else if (frames >= kSettleLimit) {
        loop.exit();
      }
      return;
    }
    count_terrain(played.render.frame, cost);
    if (++measured < timed) return;
    const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - wall_start;
    cost.wall_ms = wall.count() / timed;
    cost.cpu_ms = std::chrono::duration<double, std::milli>(platform::process_cpu_time() - cpu_start).count() / timed;
    const std::chrono::duration<double, std::milli> thread_cpu = platform::current_thread_cpu_time() - thread_cpu_start;
    cost.thread_cpu_ms = thread_cpu.count() / timed;
    cost.presents /= timed;
    cost.draws /= timed;
    cost.chunks_drawn /= timed;
    cost.opaque_vertices /= timed;
    cost.shaded_vertices /= timed;
    cost.translucent_vertices /= timed;
    loop.exit();
  };
  viewer.run(std::move(session));
  if (!settled || measured < timed) return std::nullopt;
  return cost;
}

// Arguments: the chunks written on each side of the player's chunk (12 fills the render distance), and
// 1 for the software Vulkan driver.
void BM_SavedWorldFrameCpu(benchmark::State& state) {
  const bool lavapipe = state.range(1) != 0;
  std::optional<testing::ScopedEnv> driver;
  if (lavapipe && !bench::use_software_vulkan(state, driver)) return;
  const int timed = lavapipe ? 120 : 300;
  std::optional<FrameCost> cost;
  for (auto _ : state) {
    testing::TempDir dir;
    cost = play_frames(dir, static_cast<std::int32_t>(state.range(0)), lavapipe, timed);
  }
  if (!cost) {
    state.SkipWithError("the saved world did not open or never settled");
    return;
  }
  state.counters["frames_to_settle"] = cost->frames_to_settle;
  state.counters["wall_ms_per_frame"] = cost->wall_ms;
  state.counters["cpu_ms_per_frame"] = cost->cpu_ms;
  state.counters["presents_per_frame"] = cost->presents;
  state.counters["fps"] = cost->wall_ms > 0 ? 1000.0 / cost->wall_ms : 0.0;
  state.counters["chunks_drawn"] = cost->chunks_drawn;
  state.counters["opaque_vertices"] = cost->opaque_vertices;
  state.counters["shaded_vertices"] = cost->shaded_vertices;
  state.counters["translucent_vertices"] = cost->translucent_vertices;
  if (lavapipe) return;
  state.counters["draws_per_frame"] = cost->draws;
}
BENCHMARK(BM_SavedWorldFrameCpu)
    ->Args({12, 0})
    ->Args({0, 0})
    ->Args({12, 1})
    ->Args({0, 1})
    ->ArgNames({"chunks_around", "lavapipe"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Argument: the chunks written on each side of the player's chunk.
void BM_SavedWorldFrameOnEachBackEnd(benchmark::State& state) {
  std::optional<testing::ScopedEnv> driver;
  if (!bench::use_software_vulkan(state, driver)) return;
  constexpr int kRounds = 3;
  constexpr int kTimed = 120;
  std::map<std::string, double> sums;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      for (const bench::GpuBackendRun& run : bench::kGpuBackends) {
        testing::TempDir dir;
        const std::optional<FrameCost> cost =
            play_frames(dir, static_cast<std::int32_t>(state.range(0)), true, kTimed, run.backend);
        if (!cost) {
          state.SkipWithError(fmt::format("{}: the saved world did not open or never settled", run.prefix).c_str());
          return;
        }
        sums[fmt::format("{}wall_ms_per_frame", run.prefix)] += cost->wall_ms / kRounds;
        // Every thread's (the driver's and Wine's among them) beside the frame's own thread.
        sums[fmt::format("{}cpu_ms_per_frame", run.prefix)] += cost->cpu_ms / kRounds;
        sums[fmt::format("{}thread_cpu_ms_per_frame", run.prefix)] += cost->thread_cpu_ms / kRounds;
        sums[fmt::format("{}frames_to_settle", run.prefix)] += static_cast<double>(cost->frames_to_settle) / kRounds;
      }
    }
  }
  for (const auto& [name, value] : sums) state.counters[name] = value;
  for (const bench::GpuBackendRun& run : bench::kGpuBackends) {
    state.counters[fmt::format("{}fps", run.prefix)] = 1000.0 / sums[fmt::format("{}wall_ms_per_frame", run.prefix)];
  }
  state.counters["d3d12_over_vulkan_cpu"] = sums["d3d12_cpu_ms_per_frame"] / sums["vulkan_cpu_ms_per_frame"];
  state.counters["d3d12_over_vulkan_thread_cpu"] =
      sums["d3d12_thread_cpu_ms_per_frame"] / sums["vulkan_thread_cpu_ms_per_frame"];
  state.counters["d3d12_over_vulkan_wall"] = sums["d3d12_wall_ms_per_frame"] / sums["vulkan_wall_ms_per_frame"];
}
BENCHMARK(BM_SavedWorldFrameOnEachBackEnd)
    ->Arg(12)
    ->ArgName("chunks_around")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace loam
