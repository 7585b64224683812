#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "persistence/chunk_batch.h"
#include "persistence/storage.h"
#include "persistence/world.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

// Heap accounting for the peak-memory counter: every allocation carries its size in a header.
namespace {

constexpr std::size_t kHeader = alignof(std::max_align_t);
std::atomic<std::size_t> g_live_bytes{0};
std::atomic<std::size_t> g_peak_bytes{0};

void* counted_alloc(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  const std::size_t live = g_live_bytes.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t peak = g_peak_bytes.load(std::memory_order_relaxed);
  while (live > peak && !g_peak_bytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return block + kHeader;
}

void counted_free(void* pointer) {
  if (pointer == nullptr) return;
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  g_live_bytes.fetch_sub(*reinterpret_cast<std::size_t*>(block), std::memory_order_relaxed);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void operator delete(void* pointer) noexcept { counted_free(pointer); }
void operator delete[](void* pointer) noexcept { counted_free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { counted_free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { counted_free(pointer); }

namespace loam {
namespace {

constexpr std::int32_t kWorldRadius = 32;
constexpr std::int8_t kSectionsPerChunk = 8;
constexpr std::size_t kPaletteSize = 6;

// A chunk of `kSectionsPerChunk` sections, each with a six-state palette, varied indices, biomes and
// both light arrays: the shape of a saved surface chunk.
NbtTag bench_chunk(std::int32_t x, std::int32_t z) {
  std::vector<NbtTag> sections;
  for (std::int8_t s = 0; s < kSectionsPerChunk; ++s) {
    testing::SectionSpec spec;
    spec.y = static_cast<std::int8_t>(s - 4);
    for (std::size_t p = 0; p < kPaletteSize; ++p)
      spec.block_palette.push_back(
          testing::block_entry("voxelmoor:block_" + std::to_string(p), {{"variant", std::to_string(p % 3)}}));
    spec.block_indices.resize(4096);
    for (std::size_t i = 0; i < spec.block_indices.size(); ++i)
      spec.block_indices[i] =
          static_cast<std::uint32_t>((i * 7 + static_cast<std::size_t>(x * 3 + z + s)) % kPaletteSize);
    spec.biome_palette = {"voxelmoor:plains", "voxelmoor:forest"};
    spec.biome_indices.resize(64);
    for (std::size_t i = 0; i < spec.biome_indices.size(); ++i)
      spec.biome_indices[i] = static_cast<std::uint32_t>(i & 1);
    spec.block_light = std::vector<std::int8_t>(2048, 0);
    spec.sky_light = std::vector<std::int8_t>(2048, -1);
    sections.push_back(testing::section(spec));
  }
  return testing::WorldBuilder::chunk_compound(x, z, std::move(sections));
}

// One synthetic world for every run: 65 by 65 chunks around the origin in 3 by 3 region files.
const std::filesystem::path& bench_world() {
  static testing::TempDir dir;
  static const bool written = [] {
    testing::WorldBuilder builder(dir.path());
    builder.level(testing::WorldBuilder::level_data());
    for (std::int32_t z = -kWorldRadius; z <= kWorldRadius; ++z)
      for (std::int32_t x = -kWorldRadius; x <= kWorldRadius; ++x) builder.chunk(x, z, bench_chunk(x, z));
    builder.write();
    return true;
  }();
  (void)written;
  return dir.path();
}

void BM_SpawnArea(benchmark::State& state) {
  const auto radius = static_cast<std::uint32_t>(state.range(0));
  const std::filesystem::path& folder = bench_world();
  auto handle = WorldHandle::open(folder, DimensionId{"voxelmoor", "overworld"}, false);
  if (!handle) {
    state.SkipWithError(handle.error().to_string().c_str());
    return;
  }
  const BlockStateDefaults defaults;
  std::size_t peak_above_start = 0;
  for (auto _ : state) {
    state.PauseTiming();
    handle->set_dimension(DimensionId{"voxelmoor", "the_nether"});  // start every run with closed region files
    handle->set_dimension(DimensionId{"voxelmoor", "overworld"});
    const std::size_t start = g_live_bytes.load();
    g_peak_bytes.store(start);
    state.ResumeTiming();

    auto batch = storage::chunk_range(*handle, 0, 0, radius);
    if (!batch) {
      state.SkipWithError(batch.error().to_string().c_str());
      return;
    }
    auto world = chunk_nbt::decode_chunk(*batch, *handle, defaults);
    if (!world) {
      state.SkipWithError(world.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(world->chunks.size());
    peak_above_start = std::max(peak_above_start, g_peak_bytes.load() - start);
  }
  const double chunks = static_cast<double>((2 * radius + 1) * (2 * radius + 1));
  state.counters["chunks_per_second"] =
      benchmark::Counter(chunks * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_heap_MiB"] = static_cast<double>(peak_above_start) / (1024.0 * 1024.0);
}

// The decoding alone, over a batch read once: how much of the area's cost is the conversion into
// the loaded world rather than the region reads.
void BM_DecodeArea(benchmark::State& state) {
  const auto radius = static_cast<std::uint32_t>(state.range(0));
  auto handle = WorldHandle::open(bench_world(), DimensionId{"voxelmoor", "overworld"}, false);
  auto batch = handle ? storage::chunk_range(*handle, 0, 0, radius) : std::unexpected(handle.error());
  if (!batch) {
    state.SkipWithError(batch.error().to_string().c_str());
    return;
  }
  const BlockStateDefaults defaults;
  for (auto _ : state) {
    auto world = chunk_nbt::decode_chunk(*batch, *handle, defaults);
    benchmark::DoNotOptimize(world);
  }
  state.counters["chunks_per_second"] = benchmark::Counter(
      static_cast<double>(batch->documents.size() * state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SpawnArea)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeArea)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loam
