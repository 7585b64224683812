/*
 * Builds worlds from a cheap block pattern and times reading and merging them. The random and the
 * coherent lookups read one world, built on first use, so they differ in the order of positions
 * and not in the data. The merge benchmark has a wider, shallower source with biomes and sky
 * light, and copies each of its chunks into a new target on every pass.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "world/loaded.h"

namespace loam {
namespace {

constexpr std::int32_t kLookupRadius = 16;  // 33x33 chunks
constexpr std::int8_t kLowestSection = -4;
constexpr std::int8_t kSectionCount = 16;
constexpr std::size_t kStateCount = 200;

// A world of `radius` chunks around the origin with `sections` sections each, filled with a cheap
// pattern over `kStateCount` states.
LoadedWorld make_world(std::int32_t radius, std::int8_t sections, bool with_biomes) {
  LoadedWorld world("voxelmoor:overworld");
  for (std::size_t i = 0; i < kStateCount; ++i) {
    // The id alone makes each state distinct; the variant repeats every seven.
    world.intern_state(BlockState{"voxelmoor:block_" + std::to_string(i), {{"variant", std::to_string(i % 7)}}});
  }
  const NameId plains = world.intern_name("voxelmoor:plains");
  world.intern_name("voxelmoor:desert");
  for (std::int32_t cx = -radius; cx <= radius; ++cx) {
    for (std::int32_t cz = -radius; cz <= radius; ++cz) {
      Chunk chunk{std::string("voxelmoor:full"), {cx, cz}, {}, true};
      for (std::int8_t s = 0; s < sections; ++s) {
        Section section;
        // The section index is not in the formula, so all sections of a chunk hold the same
        // pattern. A negative chunk term wraps when cast to unsigned, but the remainder still
        // lands in 0 to 199. With cx = 0, cz = 3 and i = 10 the value is 313 % 200 = 113.
        section.states = SharedArray<BlockStateId, kSectionBlocks>::build([&](auto& states) {
          for (std::size_t i = 0; i < kSectionBlocks; ++i)
            states[i] = static_cast<BlockStateId>((i * 31 + static_cast<std::size_t>(cx * 7 + cz)) % kStateCount);
        });
        if (with_biomes) {
          section.biomes = SharedArray<NameId, kSectionBiomeCells>::uniform(plains);
          section.sky_light = SharedArray<std::uint8_t, kSectionLightBytes>::uniform(0xFF);
        }
        chunk.sections[static_cast<std::int8_t>(kLowestSection + s)] = Shared<Section>::make(std::move(section));
      }
      world.chunks[{cx, cz}] = Shared<Chunk>::make(std::move(chunk));
    }
  }
  return world;
}

const LoadedWorld& lookup_world() {
  static const LoadedWorld world = make_world(kLookupRadius, kSectionCount, false);
  return world;
}

// Block bounds are inclusive and match the chunks built: -256 to 271 horizontally, which is 33 *
// 16 = 528 blocks, and -64 to 191 vertically. Changing the radius or section constants moves them
// along, so lookups stay inside the world.
constexpr std::int32_t kMinBlock = -kLookupRadius * 16;
constexpr std::int32_t kMaxBlock = kLookupRadius * 16 + 15;
constexpr std::int32_t kMinY = kLowestSection * 16;
constexpr std::int32_t kMaxY = (kLowestSection + kSectionCount) * 16 - 1;

void BM_BlockStateAtRandom(benchmark::State& bench) {
  const LoadedWorld& world = lookup_world();
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::int32_t> horizontal(kMinBlock, kMaxBlock);
  std::uniform_int_distribution<std::int32_t> vertical(kMinY, kMaxY);
  // The size must stay a power of two, because the loop wraps its index with a mask: 65536 & 65535
  // is 0 again. Drawing the positions beforehand keeps the generator out of the timing.
  std::vector<IVec3> positions(1 << 16);
  for (IVec3& p : positions) p = {horizontal(rng), vertical(rng), horizontal(rng)};
  std::size_t i = 0;
  for (auto _ : bench) {
    const IVec3& p = positions[i++ & (positions.size() - 1)];
    benchmark::DoNotOptimize(world.block_state_at(p.x, p.y, p.z));
  }
  bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_BlockStateAtRandom);

// Neighbouring blocks in storage order, the way meshers and light engines walk a section.
void BM_BlockStateAtCoherent(benchmark::State& bench) {
  const LoadedWorld& world = lookup_world();
  std::int32_t x = kMinBlock, y = kMinY, z = kMinBlock;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(world.block_state_at(x, y, z));
    // x runs fastest, then z, then y; past the top layer the walk starts over at the bottom.
    if (++x > kMaxBlock) {
      x = kMinBlock;
      if (++z > kMaxBlock) {
        z = kMinBlock;
        if (++y > kMaxY) y = kMinY;
      }
    }
  }
  bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_BlockStateAtCoherent);

// One chunk reader batch of 65x65 chunks merged chunk by chunk into a running world.
void BM_CopyOverlayBatch(benchmark::State& bench) {
  constexpr std::int32_t kBatchRadius = 32;
  static const LoadedWorld source = make_world(kBatchRadius, 2, true);
  for (auto _ : bench) {
    bench.PauseTiming();
    // A new target for each pass keeps the merge from meeting chunks left by the pass before.
    // Building it and freeing it both happen with the timer paused.
    auto target = std::make_unique<LoadedWorld>("voxelmoor:overworld");
    target->intern_state(BlockState{"voxelmoor:air", {}});
    bench.ResumeTiming();
    for (const auto& [pos, chunk] : source.chunks) {
      benchmark::DoNotOptimize(target->copy_overlay_chunk(source, pos.x, pos.z));
    }
    bench.PauseTiming();
    target.reset();
    bench.ResumeTiming();
  }
  bench.SetItemsProcessed(bench.iterations() * static_cast<std::int64_t>(source.chunks.size()));
}
BENCHMARK(BM_CopyOverlayBatch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loam
