#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "persistence/chunk_batch.h"
#include "persistence/storage.h"
#include "persistence/world.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

#include "bench/peak_heap.h"

namespace loam {
namespace {

constexpr std::int32_t kWorldRadius = 32;
constexpr std::size_t kPaletteSize = 6;

// What one section costs when it owns every array: states, biome cells and both light arrays.
constexpr double kOwnedSectionBytes = 4096 * 4 + 64 * 4 + 2 * 2048;

enum Fixture : std::int64_t {
  // Every chunk 8 sections with six-state palettes, varied indices, two biomes and both light
  // arrays: the shape of a saved surface chunk.
  kSurface = 0,
  // Every chunk 24 sections like a saved overworld chunk: the lower 8 varied in states and light,
  // the upper 16 air under full sky light without block light, written with one-entry palettes.
  kSaved = 1,
};

testing::SectionSpec varied_section(std::int32_t x, std::int32_t z, std::int8_t y) {
  testing::SectionSpec spec;
  spec.y = y;
  for (std::size_t p = 0; p < kPaletteSize; ++p)
    spec.block_palette.push_back(
        testing::block_entry("voxelmoor:block_" + std::to_string(p), {{"variant", std::to_string(p % 3)}}));
  spec.block_indices.resize(4096);
  for (std::size_t i = 0; i < spec.block_indices.size(); ++i)
    spec.block_indices[i] =
        static_cast<std::uint32_t>((i * 7 + static_cast<std::size_t>(x * 3 + z + y + 4)) % kPaletteSize);
  spec.biome_palette = {"voxelmoor:plains", "voxelmoor:forest"};
  spec.biome_indices.resize(64);
  for (std::size_t i = 0; i < spec.biome_indices.size(); ++i) spec.biome_indices[i] = static_cast<std::uint32_t>(i & 1);
  return spec;
}

NbtTag surface_chunk(std::int32_t x, std::int32_t z) {
  std::vector<NbtTag> sections;
  for (std::int8_t y = -4; y < 4; ++y) {
    testing::SectionSpec spec = varied_section(x, z, y);
    spec.block_light = std::vector<std::int8_t>(2048, 0);
    spec.sky_light = std::vector<std::int8_t>(2048, -1);
    sections.push_back(testing::section(spec));
  }
  return testing::WorldBuilder::chunk_compound(x, z, std::move(sections));
}

NbtTag saved_chunk(std::int32_t x, std::int32_t z) {
  std::vector<NbtTag> sections;
  for (std::int8_t y = -4; y < 4; ++y) {
    testing::SectionSpec spec = varied_section(x, z, y);
    spec.block_light = std::vector<std::int8_t>(2048, 0);
    spec.sky_light = std::vector<std::int8_t>(2048);
    for (std::size_t i = 0; i < 2048; ++i) {
      // Sky light fading with depth, a lamp now and then.
      (*spec.sky_light)[i] = static_cast<std::int8_t>(((i >> 7) + static_cast<std::size_t>(y + 4) * 2) & 0x0F) * 0x11;
      if ((i * 31 + static_cast<std::size_t>(x + z)) % 97 == 0) (*spec.block_light)[i] = 0x7E;
    }
    sections.push_back(testing::section(spec));
  }
  for (std::int8_t y = 4; y < 20; ++y) {
    testing::SectionSpec spec;
    spec.y = y;
    spec.block_palette = {testing::block_entry("voxelmoor:air")};
    spec.biome_palette = {"voxelmoor:plains"};
    spec.block_light = std::vector<std::int8_t>(2048, 0);
    spec.sky_light = std::vector<std::int8_t>(2048, -1);
    sections.push_back(testing::section(spec));
  }
  return testing::WorldBuilder::chunk_compound(x, z, std::move(sections));
}

// One synthetic world per fixture for every run: 65 by 65 chunks around the origin in 3 by 3 region
// files.
const std::filesystem::path& bench_world(Fixture fixture) {
  static testing::TempDir dirs[2];
  static bool written[2] = {false, false};
  testing::TempDir& dir = dirs[fixture];
  if (!written[fixture]) {
    testing::WorldBuilder builder(dir.path());
    builder.level(testing::WorldBuilder::level_data());
    for (std::int32_t z = -kWorldRadius; z <= kWorldRadius; ++z)
      for (std::int32_t x = -kWorldRadius; x <= kWorldRadius; ++x)
        builder.chunk(x, z, fixture == kSaved ? saved_chunk(x, z) : surface_chunk(x, z));
    builder.write();
    written[fixture] = true;
  }
  return dir.path();
}

std::size_t sections_per_chunk(Fixture fixture) { return fixture == kSaved ? 24 : 8; }

// Reading the area and decoding it as the world's opening does. Heap figures are above the heap at
// the start of a run: the peak while reading and decoding, and what the finished world holds once the
// batch is gone; owned_share compares the latter with sections that each own all their arrays.
void BM_SpawnArea(benchmark::State& state) {
  const auto fixture = static_cast<Fixture>(state.range(0));
  const auto radius = static_cast<std::uint32_t>(state.range(1));
  const std::filesystem::path& folder = bench_world(fixture);
  auto handle = WorldHandle::open(folder, DimensionId{"voxelmoor", "overworld"}, false);
  if (!handle) {
    state.SkipWithError(handle.error().to_string().c_str());
    return;
  }
  const BlockStateDefaults defaults;
  std::int64_t peak_above_start = 0;
  std::int64_t final_above_start = 0;
  for (auto _ : state) {
    state.PauseTiming();
    handle->set_dimension(DimensionId{"voxelmoor", "the_nether"});  // start every run with closed region files
    handle->set_dimension(DimensionId{"voxelmoor", "overworld"});
    const std::int64_t start = bench::restart_peak();
    state.ResumeTiming();

    Result<LoadedWorld> world = [&]() -> Result<LoadedWorld> {
      auto batch = LOAM_TRY(storage::chunk_range(*handle, 0, 0, radius));
      return chunk_nbt::decode_chunk(std::move(batch), *handle, defaults);
    }();
    if (!world) {
      state.SkipWithError(world.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(world->chunks.size());
    state.PauseTiming();
    peak_above_start = std::max(peak_above_start, bench::peak_bytes.load() - start);
    final_above_start = std::max(final_above_start, bench::live_bytes.load() - start);
    world = LoadedWorld();
    state.ResumeTiming();
  }
  const double chunks = static_cast<double>((2 * radius + 1) * (2 * radius + 1));
  const double owned = chunks * static_cast<double>(sections_per_chunk(fixture)) * kOwnedSectionBytes;
  constexpr double kMiB = 1024.0 * 1024.0;
  state.counters["chunks_per_second"] =
      benchmark::Counter(chunks * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_heap_MiB"] = static_cast<double>(peak_above_start) / kMiB;
  state.counters["final_heap_MiB"] = static_cast<double>(final_above_start) / kMiB;
  state.counters["peak_over_final"] = static_cast<double>(peak_above_start) / static_cast<double>(final_above_start);
  state.counters["owned_share"] = static_cast<double>(final_above_start) / owned;
}

// The decoding alone, over a batch read once: how much of the area's cost is the conversion into
// the loaded world rather than the region reads.
void BM_DecodeArea(benchmark::State& state) {
  const auto fixture = static_cast<Fixture>(state.range(0));
  const auto radius = static_cast<std::uint32_t>(state.range(1));
  auto handle = WorldHandle::open(bench_world(fixture), DimensionId{"voxelmoor", "overworld"}, false);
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

BENCHMARK(BM_SpawnArea)
    ->ArgNames({"fixture", "radius"})
    ->Args({kSurface, 8})
    ->Args({kSurface, 32})
    ->Args({kSaved, 8})
    ->Args({kSaved, 32})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeArea)
    ->ArgNames({"fixture", "radius"})
    ->Args({kSurface, 8})
    ->Args({kSaved, 8})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loam
