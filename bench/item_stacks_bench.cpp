// Checking and merging item stacks: `ComponentPatch::validate` plus `can_stack_with` over 100,000
// stacks of a realistic mix, beside a plain `NbtTag::clone` of the same patches in the same run, so
// the figure is a ratio. Every stack is compared with an equal twin, the case a merge must confirm.
// A counting allocator gives the allocations per stack; plain blocks and tools whose patches hold
// only damage and the listed enchantments must allocate nothing. Mixes: 0 all, 1 plain blocks, 2 damaged
// enchanted tools, 3 potions, 4 banners with six patterns, 5 unresolved foreign patches.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "persistence/snbt.h"
#include "session/items/component_patch.h"
#include "session/items/item_stack.h"

#include "bench/counting_allocator.h"

namespace loam {
namespace {

constexpr std::size_t kStacks = 100'000;

enum Mix : int { kAll = 0, kPlainBlocks, kTools, kPotions, kBanners, kForeign };

struct Sample {
  std::string id;
  NbtTag components;
};

NbtTag snbt(const std::string& text) { return snbt::parse_root(tarn::from_str(text)).value(); }

// The kinds of stacks a survival inventory and its chests hold, varied by `i`.
Sample sample(Mix kind, std::size_t i) {
  static const char* const kBlockIds[] = {"voxelmoor:stone",
                                          "voxelmoor:dirt",
                                          "voxelmoor:oak_planks",
                                          "voxelmoor:cobblestone",
                                          "voxelmoor:stone_brick_stairs",
                                          "voxelmoor:spruce_log",
                                          "voxelmoor:torch",
                                          "voxelmoor:bread"};
  static const char* const kToolIds[] = {"voxelmoor:diamond_pickaxe", "voxelmoor:iron_shovel",
                                         "voxelmoor:netherite_axe", "voxelmoor:stone_sword"};
  static const char* const kPotionNames[] = {"swiftness",     "strong_poison", "long_night_vision",
                                             "turtle_master", "water",         "regeneration"};
  static const char* const kColors[] = {"red", "white", "black", "light_blue", "lime", "purple"};
  switch (kind) {
    case kPlainBlocks: return {kBlockIds[i % std::size(kBlockIds)], NbtCompound{}};
    case kTools: {
      const std::string patch =
          "{'voxelmoor:damage':" + std::to_string(i % 500) +
          ",'voxelmoor:enchantments':{'voxelmoor:efficiency':" + std::to_string(1 + i % 5) +
          ",'voxelmoor:unbreaking':3,'voxelmoor:silk_touch':1,'voxelmoor:fortune':" + std::to_string(1 + i % 3) + "}}";
      return {kToolIds[i % std::size(kToolIds)], snbt(patch)};
    }
    case kPotions: {
      const std::string patch =
          "{'voxelmoor:potion_contents':{potion:'voxelmoor:" + std::string(kPotionNames[i % std::size(kPotionNames)]) +
          "'}}";
      return {i % 2 ? "voxelmoor:potion" : "voxelmoor:tipped_arrow", snbt(patch)};
    }
    case kBanners: {
      std::string patterns;
      static const char* const kPatterns[] = {"stripe_top", "cross", "border", "gradient", "creeper", "flower"};
      for (std::size_t p = 0; p < 6; ++p) {
        if (p) patterns += ',';
        patterns += "{pattern:'voxelmoor:" + std::string(kPatterns[(i + p) % 6]) + "',color:'" +
                    kColors[(i + 2 * p) % 6] + "'}";
      }
      return {std::string("voxelmoor:") + kColors[i % 6] + "_banner",
              snbt("{'voxelmoor:banner_patterns':[" + patterns + "]}")};
    }
    case kForeign:
      return {"voxelmoor:diamond_sword",
              snbt("{'voxelmoor:damage':" + std::to_string(i % 100) +
                   ",'othermod:soulbound':{level:2b,owner:[I;1,2,3,4]},'voxelmoor:lore':['a','b']}")};
    case kAll: break;
  }
  return {};
}

// 100,000 stacks: of one kind, or the mix (half plain blocks, a fifth tools, the rest split evenly).
std::vector<ItemStack> stacks(Mix mix) {
  std::vector<ItemStack> out;
  out.reserve(kStacks);
  for (std::size_t i = 0; i < kStacks; ++i) {
    Mix kind = mix;
    if (mix == kAll) {
      const std::size_t slot = i % 20;
      kind = slot < 10 ? kPlainBlocks : slot < 14 ? kTools : slot < 16 ? kPotions : slot < 18 ? kBanners : kForeign;
    }
    Sample s = sample(kind, i);
    const PatchCheck check = ComponentPatch::validate(s.id, s.components);
    auto stack = check.accepted ? ItemStack::make(s.id, 1, check.max_stack_size, std::move(s.components))
                                : ItemStack::new_unresolved(s.id, 1, std::move(s.components));
    out.push_back(std::move(*stack));
  }
  return out;
}

const std::vector<ItemStack>& fixture(Mix mix) {
  static std::vector<ItemStack> cache[kForeign + 1];
  if (cache[mix].empty()) cache[mix] = stacks(mix);
  return cache[mix];
}

void report(benchmark::State& state, std::uint64_t allocations) {
  const double n = static_cast<double>(state.iterations() * kStacks);
  state.counters["stacks_per_second"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
  state.counters["allocations_per_stack"] = static_cast<double>(allocations) / n;
}

void BM_ValidateAndStack(benchmark::State& state) {
  const auto mix = static_cast<Mix>(state.range(0));
  const auto& list = fixture(mix);
  const std::vector<ItemStack> twins = list;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = loam::bench::allocations.load(std::memory_order_relaxed);
    std::size_t merged = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const PatchCheck check = ComponentPatch::validate(list[i].id, list[i].components);
      benchmark::DoNotOptimize(check);
      merged += list[i].can_stack_with(twins[i]) ? 1 : 0;
    }
    benchmark::DoNotOptimize(merged);
    allocations += loam::bench::allocations.load(std::memory_order_relaxed) - before;
  }
  report(state, allocations);
}

// The baseline: a deep copy of the same patches.
void BM_ClonePatches(benchmark::State& state) {
  const auto& list = fixture(static_cast<Mix>(state.range(0)));
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = loam::bench::allocations.load(std::memory_order_relaxed);
    for (const ItemStack& stack : list) {
      NbtTag copy = stack.components.clone();
      benchmark::DoNotOptimize(copy);
    }
    allocations += loam::bench::allocations.load(std::memory_order_relaxed) - before;
  }
  report(state, allocations);
}

#define LOAM_PER_MIX(bm) BENCHMARK(bm)->ArgName("mix")->DenseRange(kAll, kForeign)->Unit(benchmark::kMillisecond)
LOAM_PER_MIX(BM_ValidateAndStack);
LOAM_PER_MIX(BM_ClonePatches);

}  // namespace
}  // namespace loam
