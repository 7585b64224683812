// The weighted model choice of the block mesher over 1,000,000 positions, for a variants entry of four
// weighted models and for a multipart entry of five groups, each beside the bare generator steps the
// choice takes at the same positions (seeding, the multipart reseeds, one bounded draw per group), so
// the cost of the choice reads as a ratio of the steps it cannot avoid. Allocations are counted in the
// timed loops: the choice writes into the caller's buffer and should make none. Then one quarter-turned
// full cube with uvlock, as baking does it once per variant.

#include <benchmark/benchmark.h>

#include "bench/counting_allocator.h"
#include "core/random.h"
#include "models/block_model.h"
#include "models/blockstates.h"

using loam::bench::allocations;

namespace loam {
namespace {

constexpr std::int32_t kSide = 100;  // 100 x 100 x 100 = 1,000,000 positions
constexpr std::int64_t kPositions = std::int64_t{kSide} * kSide * kSide;

std::vector<BlockstateVariant> group(std::initializer_list<std::uint32_t> weights) {
  std::vector<BlockstateVariant> variants;
  for (std::uint32_t weight : weights) variants.push_back({{"voxelmoor", "block/stone"}, weight, 0, 0, false});
  return variants;
}

const BlockstateModels& variants_entry() {
  static const BlockstateModels models{{group({10, 5, 3, 1})}, false};
  return models;
}

const BlockstateModels& multipart_entry() {
  static const BlockstateModels models{
      {group({1}), group({1, 1}), group({3, 1}), group({1, 1, 1, 1}), group({2, 7, 1})}, true};
  return models;
}

template <typename Visit>
void for_each_position(Visit&& visit) {
  for (std::int32_t x = 0; x < kSide; ++x) {
    for (std::int32_t y = 0; y < kSide; ++y) {
      for (std::int32_t z = 0; z < kSide; ++z) visit(blockstates::position_seed(x - 50, y - 64, z - 50));
    }
  }
}

void pick_all(benchmark::State& state, const BlockstateModels& models) {
  std::vector<std::size_t> chosen;
  chosen.reserve(models.groups().size());
  std::int64_t allocated = 0;
  for (auto _ : state) {
    const std::int64_t before = allocations.load();
    std::size_t sum = 0;
    bool ok = true;
    for_each_position([&](std::int64_t seed) {
      ok = models.pick_weighted(seed, chosen).has_value() && ok;
      sum += chosen.front();
    });
    allocated += allocations.load() - before;
    if (!ok) {
      state.SkipWithError("pick failed");
      break;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPositions);
  state.counters["allocs_per_pick"] =
      static_cast<double>(allocated) / static_cast<double>(std::max<std::int64_t>(1, state.iterations() * kPositions));
}

// The generator work of one pick alone: seeding, for multipart the joined draw and a reseed per group,
// and one bounded draw per group of the group's total weight.
void raw_steps(benchmark::State& state, const BlockstateModels& models) {
  std::vector<std::int32_t> totals;
  for (const auto& variants : models.groups()) {
    std::int32_t total = 0;
    for (const auto& variant : variants) total += static_cast<std::int32_t>(variant.weight);
    totals.push_back(total);
  }
  for (auto _ : state) {
    std::int64_t sum = 0;
    for_each_position([&](std::int64_t seed) {
      Lcg48Random random(static_cast<std::uint64_t>(seed));
      const std::uint64_t part_seed = models.multipart() ? static_cast<std::uint64_t>(random.next_long()) : 0;
      for (std::int32_t total : totals) {
        if (models.multipart()) random.set_seed(part_seed);
        sum += random.next_int(total);
      }
    });
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPositions);
  state.counters["lcg_steps_per_pick"] = static_cast<double>((models.multipart() ? 2 : 0) + totals.size());
}

void BM_PickVariants(benchmark::State& state) { pick_all(state, variants_entry()); }
void BM_RawStepsVariants(benchmark::State& state) { raw_steps(state, variants_entry()); }
void BM_PickMultipart(benchmark::State& state) { pick_all(state, multipart_entry()); }
void BM_RawStepsMultipart(benchmark::State& state) { raw_steps(state, multipart_entry()); }
BENCHMARK(BM_PickVariants)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawStepsVariants)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickMultipart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawStepsMultipart)->Unit(benchmark::kMillisecond);

void BM_LoadRotatedCubeWithUvlock(benchmark::State& state) {
  const nlohmann::json& cube = block_model::missing_model_document();
  const BlockstateVariant variant{{"voxelmoor", "block/stone"}, 1, 90, 270, true};
  std::int64_t allocated = 0;
  for (auto _ : state) {
    const std::int64_t before = allocations.load();
    auto model = BlockModel::load_rotated(cube, variant);
    allocated += allocations.load() - before;
    if (!model) {
      state.SkipWithError(model.error().to_string().c_str());
      break;
    }
    benchmark::DoNotOptimize(model->quads.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["allocs_per_load"] =
      static_cast<double>(allocated) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_LoadRotatedCubeWithUvlock);

}  // namespace
}  // namespace loam
