// The demo window meshes its whole world again on every block change: the simple section mesher over
// the flat start world (a 64 x 64 square of stone, dirt and grass with a small wall).

#include <benchmark/benchmark.h>

#include "render/chunks/mesh.h"
#include "world/block_world.h"

namespace loam {
namespace {

void BM_MeshFlatStartWorld(benchmark::State& state) {
  const BlockWorld world = BlockWorld::flat_start_world();
  std::size_t vertices = 0;
  for (auto _ : state) {
    const auto mesh = mesh::mesh_section_simple(world);
    vertices = mesh.size();
    benchmark::DoNotOptimize(mesh.data());
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_MeshFlatStartWorld)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loam
